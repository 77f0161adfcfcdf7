// Any bytes as a projector protocol file imported on the projector page: the import never
// crashes, each command the record takes is the bytes of the text the page shows, and the file
// the page exports then imports again into another controller with the same command texts and
// the line settings the exported text gives.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "utility/config/CommandText.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/ProjectorForm.h"

namespace {

// One folder for the whole run; libFuzzer runs inputs one after another in one thread.
struct Scratch {
    std::string folder;
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/talvo-fuzz-protocol-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();
        folder = made;
    }
    ~Scratch() {
        ::unlink((folder + "/projector.ini").c_str());
        ::unlink((folder + "/exported.ini").c_str());
        ::rmdir(folder.c_str());
    }
};

const std::string& Folder() {
    static const Scratch scratch;
    return scratch.folder;
}

// A page on a controller that is not connected: every edit stays in the session's record.
struct Page {
    talvo::CDunvelProc session;
    talvo::CProjectorForm form{session};
    Page() {
        form.ShowRecord();
        form.controlType = 0;
    }
};

void CheckRecordMatchesTexts(Page& page) {
    talvo::CProjectorFields fields(page.session.Record());
    for (int row = 0; row < talvo::CProjectorFields::kCommandCount; ++row) {
        const std::vector<uint8_t> expected = talvo::ParseCommandText(page.form.rs.rows[static_cast<size_t>(row)].text);
        if (fields.Command(static_cast<talvo::ProjectorCommand>(row)).bytes != expected) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/projector.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Page page;
    const talvo::ProtocolImport plan = page.form.PlanProtocolImport(path);
    if (plan.Refusal()) return 0;
    page.form.ImportProtocol(plan, true);
    CheckRecordMatchesTexts(page);

    const std::string exported = Folder() + "/exported.ini";
    ::unlink(exported.c_str());
    if (!page.form.ExportProtocol(exported)) std::abort();
    Page other;
    // Boxes left without a selection are written as "9600,8,1,0" would have them.
    const talvo::LineSelection expected =
        talvo::ApplySerialInfo(talvo::SerialInfoText(page.form.rs.line), other.form.rs.line);
    const talvo::ProtocolImport again = other.form.PlanProtocolImport(exported);
    if (again.Refusal() || again.NeedsConfirmation()) std::abort();
    other.form.ImportProtocol(again, true);
    CheckRecordMatchesTexts(other);
    if (!(other.form.rs.line == expected)) std::abort();
    for (size_t row = 0; row < page.form.rs.rows.size(); ++row)
        if (other.form.rs.rows[row].text != page.form.rs.rows[row].text) std::abort();
    return 0;
}
