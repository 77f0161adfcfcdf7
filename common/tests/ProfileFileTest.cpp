/*
 * Tests CProfileFile, which reads INI-style text in UTF-8 (with or without a byte order mark) or
 * in UTF-16LE with a byte order mark, finds sections and keys ignoring case, and edits the text in
 * place. Most cases feed in-memory bytes to Parse and check GetString, GetInt or the name lists.
 * Serialize after an unedited Parse is expected to give back the input byte for byte, and edits
 * are expected to touch only the lines they change. Save and Load go through a TempFolder on disk,
 * and a failed Load is expected to leave the object empty.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/ProfileFile.h"
#include "common/Utf.h"
#include "common/tests/TempFolder.h"

using talvo::CProfileFile;

namespace {

// One lookup case: the raw file bytes, the section and key asked for, whether GetString should
// report a hit, and the value it should leave in its output.
struct LookupRow {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    bool found;
    std::string value;
};

// Builds UTF-16LE file bytes: the FF FE byte order mark, then each code unit low byte first, so
// '[' (0x005B) becomes 5B 00 and U+D55C becomes 5C D5.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

}  // namespace

TEST(ProfileFile, LooksUpValuesInEveryFileShape) {
    const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";  // "Korean" in Hangul
    const std::vector<LookupRow> rows = {
        {"UTF-8 with BOM and CR LF line ends", "\xEF\xBB\xBF[STRING]\r\nIDOK=OK\r\n", "STRING", "IDOK", true, "OK"},
        {"LF line ends without BOM", "[STRING]\nIDOK=OK\n", "STRING", "IDOK", true, "OK"},
        {"last line without line end", "[STRING]\nIDOK=OK", "STRING", "IDOK", true, "OK"},
        {"blanks around names and values are ignored", "  [ DEFAULT ]  \n\tLANGUAGE   =  English \t\n", "DEFAULT",
         "LANGUAGE", true, "English"},
        {"section and key names match ignoring case", "[Default]\nLanguage=Korean\n", "DEFAULT", "LANGUAGE", true,
         "Korean"},
        {"UTF-8 texts pass unchanged", "[STRING]\nIDS_X=" + korean + "\n", "STRING", "IDS_X", true, korean},
        {"UTF-16LE file with BOM", Utf16Le(u"[STRING]\r\nIDS_X=\uD55C\uAD6D\uC5B4\r\n"), "STRING", "IDS_X", true,
         korean},
        {"an equals sign inside the value stays", "[S]\nK=a=b\n", "S", "K", true, "a=b"},
        {"empty value is found and empty", "[S]\nK=\n", "S", "K", true, ""},
        {"first of two equal keys wins", "[S]\nK=1\nk=2\n", "S", "K", true, "1"},
        {"first of two equal sections wins", "[S]\nA=1\n[s]\nK=2\n", "S", "K", false, ""},
        {"key before any section belongs to none", "K=1\n[S]\n", "S", "K", false, ""},
        {"comment line is not a key", "[S]\n;K=1\n", "S", "K", false, ""},
        {"key of the next section is not found", "[S]\n[T]\nK=1\n", "S", "K", false, ""},
        {"line without closing bracket is not a section", "[S\nK=1\n", "S", "K", false, ""},
        {"a NUL byte ends what is read of a line", std::string("[S]\nK=ab\0cd\n", 12), "S", "K", true, "ab"},
        {"missing section", "[S]\nK=1\n", "T", "K", false, ""},
        {"empty file", "", "S", "K", false, ""},
    };
    for (const auto& row : rows) {
        CProfileFile file;
        file.Parse(row.bytes);
        // The output is preset to "stale" so that rows which expect no hit also show that
        // GetString clears it to "".
        std::string value = "stale";
        EXPECT_EQ(file.GetString(row.section, row.key, value), row.found) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }
}

TEST(ProfileFile, OverLongValuesAreCutCleanlyAtWholeCharacters) {
    CProfileFile file;
    // 20000 ASCII bytes and 9000 three-byte syllables both pass the limit. Each value is expected
    // to be cut to 8191 characters, which is 24573 bytes for the syllables, never inside one. NEXT
    // is still expected to be read, so only the rest of the long line is dropped.
    file.Parse("[S]\nASCII=" + std::string(20000, 'x') + "\nHANGUL=" + [] {
        std::string s;
        for (int i = 0; i < 9000; ++i) s += "\xED\x95\x9C";
        return s;
    }() + "\nNEXT=still read\n");
    EXPECT_EQ(file.GetString("S", "ASCII"), std::string(8191, 'x'));
    std::string hangul = file.GetString("S", "HANGUL");
    EXPECT_EQ(hangul.size(), 8191u * 3);
    EXPECT_TRUE(talvo::IsValidUtf8(hangul));
    EXPECT_EQ(file.GetString("S", "NEXT"), "still read");
}

TEST(ProfileFile, ReadsIntegersAsThePlatformDoes) {
    const struct {
        const char* name;
        const char* value;
        int expected;
    } rows[] = {
        {"plain number", "12", 12},
        {"negative number with blanks", "  -7 ", -7},
        {"digits followed by text stop at the text", "60sec", 60},
        {"text without digits reads 0", "abc", 0},
        {"empty text reads 0", "", 0},
        {"number above the 32-bit range saturates", "99999999999", INT_MAX},
        {"number below the 32-bit range saturates", "-99999999999", INT_MIN},
    };
    // The rows expect atoi-like reading: blanks skipped, digits end at the first other character,
    // no digits give 0, and out-of-range numbers clamp to INT_MIN or INT_MAX. The fallback 42 is
    // used only for a missing key, so "abc" gives 0, not 42.
    for (const auto& row : rows) {
        CProfileFile file;
        file.Parse(std::string("[S]\nN=") + row.value + "\n");
        EXPECT_EQ(file.GetInt("S", "N", 42), row.expected) << row.name;
    }
    CProfileFile file;
    EXPECT_EQ(file.GetInt("S", "MISSING", 42), 42) << "a missing key gives the fallback";
}

TEST(ProfileFile, ListsSectionsAndKeysInFileOrderOnce) {
    CProfileFile file;
    // b=3 repeats key B and [default] repeats DEFAULT. Neither is listed again, and C from the
    // repeated section is not listed under "default", because only the first of two equal sections
    // counts.
    file.Parse("[DEFAULT]\nB=1\nA=2\nb=3\n[LOG]\nUSED=0\n[default]\nC=4\n");
    EXPECT_EQ(file.GetSectionNames(), (std::vector<std::string>{"DEFAULT", "LOG"}));
    EXPECT_EQ(file.GetKeyNames("default"), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(file.HasSection("log"));
    EXPECT_TRUE(file.HasKey("LOG", "used"));
    EXPECT_FALSE(file.HasKey("LOG", "PATH"));
}

TEST(ProfileFile, EditsKeepCommentsUnknownKeysOrderEncodingAndLineEnds) {
    const std::string original =
        "\xEF\xBB\xBF; settings of this machine\r\n"
        "[DEFAULT]\r\n"
        "LANGUAGE    = Korean\r\n"
        "UNKNOWN_KEY = kept\r\n"
        "\r\n"
        "[EXTRA]\r\n"
        "X=1\r\n";
    CProfileFile file;
    file.Parse(original);
    // The exact round trip covers the BOM, the comment, the CR LF line ends, the padding around
    // '=' and the blank line.
    EXPECT_EQ(file.Serialize(), original) << "an untouched file saves byte for byte";

    // The expected text shows a replaced line rewritten as name=value with the caller's spelling
    // and no padding. A new key goes after the section's last key, ahead of the blank line, and a
    // new section goes at the end of the file. A removed key leaves its section header in place.
    // The second RemoveKey fails because X is already gone.
    ASSERT_TRUE(file.SetString("default", "language", "English"));
    ASSERT_TRUE(file.SetString("DEFAULT", "OPENFILE", ""));
    ASSERT_TRUE(file.SetInt("SHUTDOWN", "TERM", 60));
    ASSERT_TRUE(file.RemoveKey("EXTRA", "X"));
    EXPECT_FALSE(file.RemoveKey("EXTRA", "X"));
    EXPECT_EQ(file.Serialize(),
              "\xEF\xBB\xBF; settings of this machine\r\n"
              "[DEFAULT]\r\n"
              "language=English\r\n"
              "UNKNOWN_KEY = kept\r\n"
              "OPENFILE=\r\n"
              "\r\n"
              "[EXTRA]\r\n"
              "[SHUTDOWN]\r\n"
              "TERM=60\r\n");
}

TEST(ProfileFile, UnicodeFilesAreWrittenBackAsUnicode) {
    CProfileFile file;
    // A file parsed as UTF-16LE is expected to serialize as UTF-16LE, with the UTF-8 value given
    // to SetString converted, e.g. EC 96 B4 becomes U+C5B4.
    file.Parse(Utf16Le(u"[S]\r\nK=\uD55C\r\n"));
    ASSERT_TRUE(file.SetString("S", "L", "\xEC\x96\xB4"));
    EXPECT_EQ(file.Serialize(), Utf16Le(u"[S]\r\nK=\uD55C\r\nL=\uC5B4\r\n"));
}

TEST(ProfileFile, RefusesWhatTheFormatCannotHold) {
    const struct {
        const char* name;
        std::string section, key, value;
    } rows[] = {
        {"empty section", "", "K", "v"},
        {"blank key", "S", "  ", "v"},
        {"key with an equals sign", "S", "A=B", "v"},
        {"key that would read as a section", "S", "[K]", "v"},
        {"key that would read as a comment", "S", ";K", "v"},
        {"section with a closing bracket", "S]", "K", "v"},
        {"value with a line feed", "S", "K", "a\nb"},
        {"value with a carriage return", "S", "K", "a\rb"},
        {"value with a NUL byte", "S", "K", std::string("a\0b", 3)},
    };
    // Each refusal must leave Serialize unchanged. A line break or NUL in a value would split or
    // cut the line when it is read back, and a key starting with '[' or ';' would read back as a
    // section or a comment.
    for (const auto& row : rows) {
        CProfileFile file;
        file.Parse("[S]\nK=old\n");
        EXPECT_FALSE(file.SetString(row.section, row.key, row.value)) << row.name;
        EXPECT_EQ(file.Serialize(), "[S]\nK=old\n") << row.name;
    }
}

TEST(ProfileFile, SavesAtomicallyAndLoadsBack) {
    TempFolder dir;
    CProfileFile file;
    ASSERT_TRUE(file.SetString("CLOUD", "HOST", "localhost/talvo"));
    // A file built only by SetString is expected to save with LF line ends and no BOM. Saving into
    // a missing folder is expected to fail rather than create the folder.
    ASSERT_TRUE(file.Save(dir.file("Talvomon.ini")));
    EXPECT_EQ(TempFolder::read(dir.file("Talvomon.ini")), "[CLOUD]\nHOST=localhost/talvo\n");
    CProfileFile again;
    ASSERT_TRUE(again.Load(dir.file("Talvomon.ini")));
    EXPECT_EQ(again.GetString("cloud", "host"), "localhost/talvo");
    EXPECT_FALSE(file.Save(dir.file("no-such-folder/Talvomon.ini")));
}

TEST(ProfileFile, MissingFoldersAndHugeFilesLoadAsCleanFailures) {
    TempFolder dir;
    CProfileFile file;
    // The object holds [S] before the failed Load, so the HasSection check shows that a failed
    // Load clears what was parsed earlier.
    file.Parse("[S]\nK=1\n");
    EXPECT_FALSE(file.Load(dir.file("missing.ini")));
    EXPECT_FALSE(file.HasSection("S")) << "a failed load leaves the object empty";
    EXPECT_FALSE(file.Load(dir.path())) << "a folder is not a file";
    // The header plus kMaxFileSize semicolons is longer than kMaxFileSize, so Load must refuse the
    // file. Bytes with NUL, 0xFF and 0x80 are within the limit and still load.
    std::string huge = "[S]\nK=1\n" + std::string(CProfileFile::kMaxFileSize, ';');
    EXPECT_FALSE(file.Load(dir.write("huge.ini", huge)));
    EXPECT_TRUE(file.GetSectionNames().empty());
    EXPECT_TRUE(file.Load(dir.write("binary.ini", std::string("\x00\xFF[\x01]=\x7F\n\n\x80", 10))));
}
