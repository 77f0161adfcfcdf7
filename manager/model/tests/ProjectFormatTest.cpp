/*
 * Checks the project file format in both directions: WriteProjectXml output is compared byte for
 * byte with golden files and read back, and ReadProjectXml is fed variants from other writers,
 * broken or hostile input and oversized texts. Models are built with AddModel, AddGroup and
 * AddSite, where the last two take the indexes of what was added before. The last test hands the
 * written file to Python's ElementTree through a shell pipe, so python3 must be on the path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/tests/TempFolder.h"
#include "manager/model/NoteText.h"
#include "manager/model/ProjectReader.h"
#include "manager/model/ProjectWriter.h"
#include "manager/model/SiteModel.h"

using namespace talvo;

namespace {

std::string Golden(const std::string& name) {
    return TempFolder::read(std::string(TALVO_MODEL_TEST_DIR) + "/golden/" + name);
}

// Hands the parsed models to AddLoadedModels only on success, so a refused document adds nothing;
// an accepted document that still leaves zero models shows that the reader itself produced none.
bool Read(const std::string& xml, CSiteModel& model) {
    std::vector<MODELINFO> models;
    if (!ReadProjectXml(xml.data(), xml.size(), models)) return false;
    model.AddLoadedModels(std::move(models));
    return true;
}

CSiteModel ModelWithNote(const std::string& typedNote) {
    CSiteModel model;
    model.AddModel("M");
    model.AddGroup(0, "G");
    model.AddSite(0, 0, "S", "10.0.0.5", "", EscapeNoteLineBreaks(typedNote));
    return model;
}

// An ASCII text as UTF-16LE with a byte order mark.
std::string Utf16LeWithBom(const std::string& ascii) {
    // Writes the FF FE little-endian byte order mark, then follows each byte with a zero high
    // byte, e.g. "<r" becomes FF FE 3C 00 72 00; this is UTF-16 only for ASCII input.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The script and file are wrapped in single quotes for the shell, so the script must contain none.
// 2>&1 puts a Python traceback into the compared text, and PYTHONIOENCODING makes non-ASCII names
// print as UTF-8. A failed popen gives an empty string.
std::string RunPython(const std::string& script, const std::string& file) {
    std::string command = "PYTHONIOENCODING=utf-8 python3 -c '" + script + "' '" + file + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace

TEST(ProjectWriter, WritesTheGoldenBytes) {
    CSiteModel empty;
    EXPECT_EQ(WriteProjectXml(empty), Golden("empty_model.xml")) << "declaration, root, one line feed, end tag";

    CSiteModel emptyGroup;
    emptyGroup.AddModel("M");
    emptyGroup.AddGroup(0, "G");
    EXPECT_EQ(WriteProjectXml(emptyGroup), Golden("empty_group.xml"))
        << "an empty group holds a line feed and four spaces";

    EXPECT_EQ(WriteProjectXml(ModelWithNote("first line\r\nsecond line\r\nthird line")), Golden("three_line_note.xml"));
}

TEST(ProjectWriter, EscapesMarkupInAttributeValues) {
    CSiteModel model;
    model.AddModel("A & B <\"x\">");
    const std::string xml = WriteProjectXml(model);
    // Worked example: A & B <"x"> is written as A &amp; B &lt;&quot;x&quot;>, so &, < and " are
    // escaped and > is not; reading it back must restore the original name.
    EXPECT_NE(xml.find("name=\"A &amp; B &lt;&quot;x&quot;>\""), std::string::npos) << xml;
    CSiteModel back;
    ASSERT_TRUE(Read(xml, back));
    EXPECT_EQ(back.Models()[0].name, "A & B <\"x\">");
}

TEST(ProjectReader, ThreeLineNoteRoundTripsToTheSameLines) {
    const std::string typed = "first line\r\nsecond line\r\nthird line";
    CSiteModel back;
    ASSERT_TRUE(Read(WriteProjectXml(ModelWithNote(typed)), back));
    SITEINFO site;
    // The note comes back in its escaped form, so it is unescaped before being compared with the
    // typed CR LF text.
    ASSERT_EQ(back.GetSite(0, 0, 0, site), 1);
    EXPECT_EQ(UnescapeNoteLineBreaks(site.desc), typed);
}

TEST(ProjectReader, AcceptsTheVariationsOtherWritersProduce) {
    struct Row {
        const char* what;
        std::string xml;
        std::vector<std::string> sites; // "model/group/site/addr" of every site read, in order
    };
    // Each row is a document and the sites expected from it, in reader order; an empty list means
    // accepted but without sites. A model, group or site without a name is dropped together with
    // everything inside it.
    const Row rows[] = {
        {"CR LF line ends and no declaration",
         "<root>\r\n  <model id=\"KELDRA\" name=\"M\">\r\n    <group name=\"G\">\r\n      <site name=\"S\" addr=\"a\" "
         "link=\"\" desc=\"\"/>\r\n    </group>\r\n  </model>\r\n</root>\r\n",
         {"M/G/S/a"}},
        {"the id keldra in lower case and element names in any case",
         "<root><MODEL id=\"keldra\" name=\"M\"><Group name=\"G\"><SITE name=\"S\" addr=\"a\"/></Group></MODEL></root>",
         {"M/G/S/a"}},
        {"a model with another id is skipped with its groups",
         "<root><model id=\"OTHER\" name=\"X\"><group name=\"G\"><site name=\"S\"/></group></model>"
         "<model id=\"KELDRA\" name=\"M\"/></root>",
         {}},
        {"a site without addr, link and desc reads them as empty",
         "<root><model id=\"KELDRA\" name=\"M\"><group name=\"G\"><site name=\"S\"/></group></model></root>",
         {"M/G/S/"}},
        {"attribute names are matched exactly",
         "<root><model id=\"KELDRA\" name=\"M\"><group name=\"G\"><site name=\"S\" ADDR=\"a\"/></group></model></root>",
         {"M/G/S/"}},
        {"records without a name are skipped with their content",
         "<root><model id=\"KELDRA\" name=\"\"><group name=\"G\"><site name=\"S\"/></group></model>"
         "<model id=\"KELDRA\" name=\"M\"><group><site name=\"T\"/></group><group name=\"G\"><site addr=\"x\"/>"
         "<site name=\"U\"/></group></model></root>",
         {"M/G/U/"}},
        {"a model without an id is skipped",
         "<root><model name=\"M\"><group name=\"G\"><site name=\"S\"/></group></model></root>",
         {}},
        {"comments, text and unknown elements are ignored",
         "<!-- c --><root>text<!-- c --><other/><model id=\"KELDRA\" name=\"M\">x<group name=\"G\"><?pi x?><site "
         "name=\"S\"><inner/></site></group></model></root>",
         {"M/G/S/"}},
        {"duplicates are kept",
         "<root><model id=\"KELDRA\" name=\"M\"><group name=\"G\"><site name=\"S\" addr=\"1\"/><site name=\"S\" "
         "addr=\"2\"/></group><group name=\"G\"/></model><model id=\"KELDRA\" name=\"M\"/></root>",
         {"M/G/S/1", "M/G/S/2"}},
        {"sites are put in order by name",
         "<root><model id=\"KELDRA\" name=\"M\"><group name=\"G\"><site name=\"b\"/><site name=\"B\"/><site "
         "name=\"a\"/></group></model></root>",
         {"M/G/B/", "M/G/a/", "M/G/b/"}},
        {"a UTF-16 file with a byte order mark", Utf16LeWithBom("<root><model id=\"KELDRA\" name=\"M\"/></root>"), {}},
    };
    // One string per site lets a single comparison check both content and order; the sorting row
    // gives B, a, b because uppercase bytes sort before lowercase ones.
    for (const Row& row : rows) {
        CSiteModel model;
        ASSERT_TRUE(Read(row.xml, model)) << row.what;
        std::vector<std::string> sites;
        for (const MODELINFO& m : model.Models())
            for (const GROUPINFO& g : m.groups)
                for (const SITEINFO& s : g.sites)
                    sites.push_back(m.name + "/" + g.name + "/" + s.name + "/" + s.addr);
        EXPECT_EQ(sites, row.sites) << row.what;
    }
    // Row 8 keeps both models named M; the first holds group G twice and the second holds none, so
    // the two group counts sum to 2.
    CSiteModel counted;
    ASSERT_TRUE(Read(rows[8].xml, counted));
    EXPECT_EQ(counted.GetModelCount(), 2);
    EXPECT_EQ(counted.GetGroupCount(0) + counted.GetGroupCount(1), 2);
    // Row 10 has no sites, so only the model count shows that the UTF-16 text was decoded.
    CSiteModel wide;
    ASSERT_TRUE(Read(rows[10].xml, wide));
    EXPECT_EQ(wide.GetModelCount(), 1);
}

TEST(ProjectReader, RefusesWhatIsNoProjectWithoutCrashing) {
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    std::string deep;
    // The document is 200000 levels deep. Left open, the reader must refuse it; closed inside
    // root, the reader must accept it; in neither case may it crash.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    std::string deepInRoot = "<root>" + deep;
    for (int i = 0; i < 200000; ++i)
        deepInRoot += "</a>";
    deepInRoot += "</root>";
    struct Row {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Even the accepted rows must leave the model empty, and the external entity is not read.
    const Row rows[] = {
        {"an empty file", "", false},
        {"malformed XML", "<root><model id=\"KELDRA\" name=\"M\"></root>", false},
        {"a document element other than root", "<project><model id=\"KELDRA\" name=\"M\"/></project>", false},
        {"a binary file", binary, false},
        {"an unclosed deep nesting", deep, false},
        {"a deep nesting inside root", deepInRoot, true},
        {"an external entity is never read", "<!DOCTYPE root [<!ENTITY e SYSTEM \"/etc/passwd\">]><root>&e;</root>",
         true},
    };
    for (const Row& row : rows) {
        CSiteModel model;
        EXPECT_EQ(Read(row.bytes, model), row.accepted) << row.what;
        EXPECT_EQ(model.GetModelCount(), 0) << row.what;
    }
}

TEST(ProjectReader, InvalidUtf8IsRepairedAndOverLongTextsAreCut) {
    // A lone 0xFF in the name is repaired to M plus the three-byte replacement character, and the
    // 5000-byte description is cut to 1023 bytes; every byte is 'd', so bytes and characters
    // agree.
    const std::string xml = "<root><model id=\"KELDRA\" name=\"M\xFF\"><group name=\"G\"><site name=\"S\" desc=\"" +
                            std::string(5000, 'd') + "\"/></group></model></root>";
    CSiteModel model;
    ASSERT_TRUE(Read(xml, model));
    EXPECT_EQ(model.Models()[0].name, "M\xEF\xBF\xBD");
    SITEINFO site;
    model.GetSite(0, 0, 0, site);
    EXPECT_EQ(site.desc.size(), 1023u);
    const std::string written = WriteProjectXml(model);
    EXPECT_EQ(written.find('\xFF'), std::string::npos) << "what is written is valid UTF-8";
}

TEST(ProjectReader, RefusesAFileAboveTheSizeLimit) {
    std::string huge = "<root>";
    // Pads with spaces to exactly one byte over kMaxProjectFileSize.
    huge.resize(kMaxProjectFileSize + 1, ' ');
    std::vector<MODELINFO> models;
    EXPECT_FALSE(ReadProjectXml(huge.data(), huge.size(), models));
}

TEST(ProjectWriter, AnIndependentXmlReaderSeesTheSameTree) {
    CSiteModel model;
    // AddModel returns the new model's index in name order: the multi-byte name starts at 0, then
    // B&B takes 0 and pushes it to 1, hence korean + 1 below.
    const int korean = model.AddModel("\xED\x95\x9C\xEA\xB8\x80 tab");
    ASSERT_EQ(model.AddModel("B&B"), 0);
    model.AddGroup(korean + 1, "G");
    model.AddGroup(0, "G2");
    model.AddSite(0, 0, "S'1", "10.0.0.5:65535", "l", "a\\r\\nb");
    TempFolder dir;
    const std::string path = dir.write("p.xml", WriteProjectXml(model));
    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "r = E.parse(sys.argv[1]).getroot()\n"
                               "print(r.tag)\n"
                               "for m in r:\n"
                               "  print(m.tag, m.get(\"id\"), m.get(\"name\"))\n"
                               "  for g in m:\n"
                               "    print(\" \", g.tag, g.get(\"name\"))\n"
                               "    for s in g:\n"
                               "      print(\"   \", s.tag, list(s.attrib.items()))\n";
    // The expected text fixes the order: models by name, and site attributes as name, addr, link,
    // desc. Python's repr doubles the backslashes in desc.
    EXPECT_EQ(RunPython(script, path),
              "root\nmodel KELDRA B&B\n  group G2\n    site [('name', \"S'1\"), ('addr', '10.0.0.5:65535'), ('link', "
              "'l'), ('desc', 'a\\\\r\\\\nb')]\nmodel KELDRA \xED\x95\x9C\xEA\xB8\x80 tab\n  group G\n");
}
