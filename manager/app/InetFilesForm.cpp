#include "manager/app/InetFilesForm.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/LanguageText.h"
#include "manager/alerts/CompanionFile.h"
#include "common/StartupUtils.h"
#include "manager/frame/FileChoice.h"
#include "manager/frame/FrameCommands.h"
#include "manager/model/ProjectPaths.h"

namespace talvo {

namespace {

// Entry index of the key's "|"-separated text, or the fallback when it has none.
std::string Entry(const char* key, std::size_t index, const char* fallback) {
    std::vector<std::string> entries;
    SplitText(LoadText(key), "|", false, entries);
    return index < entries.size() && !entries[index].empty() ? entries[index] : std::string(fallback);
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// A name the manager can show and ask for again: the shared server never makes names with
// control characters or folders, so a list that has them comes from something else, and a
// line feed, escape or backspace would garble the dialog.
bool ListableName(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

std::string GroupDigits(long long value) {
    const bool negative = value < 0;
    // Through unsigned, so the smallest value has a magnitude too.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::vector<InetFileRow> InetFileRows(const std::vector<std::string>& items) {
    std::vector<InetFileRow> rows;
    for (const std::string& item : items) {
        std::vector<std::string> fields;
        if (SplitText(item, "|", true, fields) != 3 || !ListableName(fields[0])) continue;
        // A project's companion file (acknowledgements, maintenance) is no project to open.
        if (alerts::IsCompanionName(fields[0])) continue;
        // The size as a decimal integer; what is no number reads as 0.
        const long long size = std::strtoll(fields[2].c_str(), nullptr, 10);
        rows.push_back(InetFileRow{fields[0], fields[1], GroupDigits(size)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const InetFileRow& a, const InetFileRow& b) { return LessIgnoringCase(a.name, b.name); });
    return rows;
}

std::vector<std::string> InetFileColumnTitles() {
    return {Entry("IDC_INETFILES_LIST_FILES", 0, "Name"), Entry("IDC_INETFILES_LIST_FILES", 1, "Date"),
            Entry("IDC_INETFILES_LIST_FILES", 2, "Size")};
}

std::string InetFilesButtonText(int mode) {
    switch (mode) {
        case frame::kCmdInetNew:
            return Entry("IDC_INETFILES_BUTTON_OK", 1, "New");
        case frame::kCmdInetOpen:
            return Entry("IDC_INETFILES_BUTTON_OK", 2, "Open");
        case frame::kCmdInetSaveAs:
            return Entry("IDC_INETFILES_BUTTON_OK", 3, "Save");
        case frame::kCmdInetDelete:
            return Entry("IDC_INETFILES_BUTTON_OK", 4, "Delete");
        default:
            return std::string();
    }
}

CInetFilesForm::CInetFilesForm(CManagerCore& core, IInetFilesView& view, int mode)
    : m_core(core), m_view(view), m_mode(mode) {}

CInetFilesForm::~CInetFilesForm() { *m_alive = false; }

void CInetFilesForm::FillList() {
    m_core.ListSharedFiles([this, alive = m_alive](int status, std::vector<std::string> items) {
        if (!*alive || status != 1) return;
        m_view.ShowRows(InetFileRows(items));
    });
}

std::string CInetFilesForm::ServerPath(const std::string& name) const {
    // A name with a folder in it would not be a server name ("/a/b" is a local path here).
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return std::string();
    if (m_mode == frame::kCmdInetNew || m_mode == frame::kCmdInetSaveAs)
        return "/" + frame::WithDefaultExtension(name, TextAfterLastBreak("IDS_FILTER"));
    return "/" + name;
}

void CInetFilesForm::SetBusy(bool busy) {
    m_busy = busy;
    m_view.SetBusy(busy);
}

void CInetFilesForm::Confirm(const std::string& name) {
    const std::string path = ServerPath(name);
    if (path.empty() || m_busy) return;
    switch (m_mode) {
        case frame::kCmdInetNew:
            AskIfTaken(path, [this, path] { New(path); });
            return;
        case frame::kCmdInetOpen:
            Open(path);
            return;
        case frame::kCmdInetSaveAs:
            AskIfTaken(path, [this, path] { SaveAs(path); });
            return;
        case frame::kCmdInetDelete:
            Delete(path);
            return;
        default:
            return;
    }
}

void CInetFilesForm::AskIfTaken(const std::string& path, std::function<void()> then) {
    SetBusy(true);
    const bool asked = m_core.SharedStore().CheckExists(path, [this, alive = m_alive, path, then](int status) {
        if (!*alive) return;
        SetBusy(false);
        if (status == kInetRefused) {
            then();
        } else if (status == kInetOk) {
            // A colleague's file: replaced only when the operator says so.
            const std::string text = FormatText("IDS_MSG_INET_REPLACE", SharedProjectName(path));
            m_view.Ask("IDS_MSG_INET_REPLACE", text, [alive, then](bool yes) {
                if (*alive && yes) then();
            });
        } else {
            m_view.ShowErrorBox("IDS_MSG_INET_SAVEFAILED");
        }
    });
    if (asked) return;
    SetBusy(false);
    m_view.ShowErrorBox("IDS_MSG_INET_SAVEFAILED");
}

void CInetFilesForm::New(const std::string& path) {
    if (m_core.Project().NewProject(path) == 1) m_view.CloseDialog();
}

void CInetFilesForm::Open(const std::string& path) {
    SetBusy(true);
    const bool asked = m_core.SharedStore().OpenWhenFetched(path, m_alive, [this, alive = m_alive](bool opened) {
        if (!*alive) return;
        SetBusy(false);
        if (opened)
            m_view.CloseDialog();
        else
            m_view.ShowErrorBox("IDS_MSG_INET_DOWNFAILED");
    });
    if (asked) return;
    // Not connected (any more), or another download runs: nothing was asked of the server.
    SetBusy(false);
    m_view.ShowErrorBox("IDS_MSG_INET_DOWNFAILED");
}

void CInetFilesForm::SaveAs(const std::string& path) {
    SetBusy(true);
    const bool asked = m_core.SharedStore().SaveAsAndTell(path, [this, alive = m_alive](bool saved) {
        if (!*alive) return false;  // the dialog went: the store tells
        SetBusy(false);
        if (saved)
            m_view.CloseDialog();
        else
            m_view.ShowErrorBox("IDS_MSG_INET_SAVEFAILED");
        return true;
    });
    if (asked) return;
    SetBusy(false);
    m_view.ShowErrorBox("IDS_MSG_INET_SAVEFAILED");
}

void CInetFilesForm::Delete(const std::string& path) {
    auto remove = [this, alive = m_alive, path] {
        m_core.DeleteSharedProject(path, [this, alive](bool deleted) {
            if (!*alive || !deleted) return;
            m_view.SetFileName(std::string());
            FillList();
        });
    };
    if (!m_core.Project().IsOpenProject(path)) {
        remove();
        return;
    }
    m_view.Ask("IDS_MSG_INET_DELETE0", LoadText("IDS_MSG_INET_DELETE0"), [alive = m_alive, remove](bool yes) {
        if (*alive && yes) remove();
    });
}

}  // namespace talvo
