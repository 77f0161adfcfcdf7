/*
 * Checks language-text lookup against language files written into a temporary program folder. It
 * covers per-key fallback, names and keys matched ignoring case, splitting two-part texts at the
 * last line feed, argument-checked formatting, and rereading an edited file. It also covers
 * damaged or missing files, storing the chosen name, and listing the language files. Each test
 * sets the global language source again, and RecordingNameStore keeps the name the language switch
 * stores so the tests can inspect it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/BinResource.h"
#include "common/LanguageText.h"
#include "common/tests/TempFolder.h"

using namespace talvo;

namespace {

// Records what the language switch stores, as the settings file would.
class RecordingNameStore : public ILanguageNameStore {
public:
    std::string GetLanguageName() const override { return name; }
    bool StoreLanguageName(const std::string& n) override {
        name = n;
        ++stores;
        // Returning writable lets a test make storing fail.
        return writable;
    }
    std::string name;
    // Counts the calls so a test can see that the name was stored exactly once.
    int stores = 0;
    bool writable = true;
};

// A program folder with language files for the manager.
class LanguageTextTest : public ::testing::Test {
protected:
    // Every file goes under language/manager, the subfolder that useManager selects.
    void writeLanguage(const std::string& fileName, const std::string& body) {
        dir.write("language/manager/" + fileName, body);
    }
    void useManager(const std::string& name) {
        store.name = name;
        // The source is the manager subfolder, Korean as the fallback file, this store and the
        // temporary folder. SetLanguage without a name takes the name from the store, which is why
        // store.name is set first.
        SetLanguageSource({"manager", "Korean", &store, dir.path()});
        SetLanguage();
    }
    TempFolder dir;
    RecordingNameStore store;
};

}  // namespace

TEST_F(LanguageTextTest, AKeyMissingOrEmptyInTheLanguageFallsBackToKoreanKeyByKey) {
    // English.ini uses CRLF line ends and Korean.ini begins with a UTF-8 byte order mark; both
    // must parse.
    writeLanguage("English.ini", "[STRING]\r\nIDOK=OK\r\nIDS_EMPTY=\r\n");
    writeLanguage("Korean.ini",
                  "\xEF\xBB\xBF[STRING]\r\nIDOK=\xED\x99\x95\xEC\x9D\xB8\r\nIDCANCEL=\xEC\xB7\xA8\xEC\x86\x8C\r\n"
                  "IDS_EMPTY=\xEB\xB9\x88\r\n");
    useManager("English");
    const struct {
        const char* name;
        const char* key;
        std::string expected;
    } rows[] = {
        {"a key of the language is taken from it", "IDOK", "OK"},
        {"a key only in Korean gives the Korean text", "IDCANCEL", "\xEC\xB7\xA8\xEC\x86\x8C"},
        {"an empty text in the language gives the Korean text", "IDS_EMPTY", "\xEB\xB9\x88"},
        {"a key missing from both files gives the empty text", "IDS_NOWHERE", ""},
        {"keys match ignoring case", "idok", "OK"},
    };
    // LoadText is called fresh for each row, so the fallback is decided key by key rather than per
    // file.
    for (const auto& row : rows) EXPECT_EQ(LoadText(row.key), row.expected) << row.name;
}

TEST_F(LanguageTextTest, AKeyMissingFromALanguageShowsTheEnglishTextBeforeKoreanAndNeverNothing) {
    // The manager's order: the language, its English file, the English built into the
    // program, then Korean.
    static const char kBuiltIn[] = "[STRING]\nID_BUILT_IN=Built-in\\nEnglish\nID_IN_FILE=built-in loses\n";
    // Registered under 9911, the id given to builtInTextsId below; subtracting one from sizeof
    // leaves out the terminating NUL. The two-character \n in these texts becomes a real line
    // feed, as the expected "Built-in\nEnglish" shows.
    RegisterBinResource(9911, reinterpret_cast<const unsigned char*>(kBuiltIn), sizeof(kBuiltIn) - 1);
    writeLanguage("Klingon.ini", "[STRING]\nIDOK=Qapla\n");
    writeLanguage("English.ini", "[STRING]\nIDOK=OK\nIDCANCEL=Cancel\nID_IN_FILE=from the file\n");
    writeLanguage("Korean.ini",
                  "[STRING]\nIDOK=\xED\x99\x95\xEC\x9D\xB8\nIDCANCEL=\xEC\xB7\xA8\xEC\x86\x8C\n"
                  "ID_KOREAN_ONLY=\xED\x95\x9C\nID_BUILT_IN=\xED\x95\x9C\n");
    // The language comes from the store; English is the preferred fallback file and Korean the
    // last resort.
    store.name = "Klingon";
    LanguageSource source{"manager", "Korean", &store, dir.path()};
    source.preferredFallbackName = "English";
    source.builtInTextsId = 9911;
    SetLanguageSource(source);
    SetLanguage();
    const struct {
        const char* name;
        const char* key;
        std::string expected;
    } rows[] = {
        {"the language's own text", "IDOK", "Qapla"},
        {"missing: the English file's text", "IDCANCEL", "Cancel"},
        {"the English file before the built-in texts", "ID_IN_FILE", "from the file"},
        {"missing from the files: the built-in English, not Korean", "ID_BUILT_IN", "Built-in\nEnglish"},
        {"only Korean has it: Korean rather than nothing", "ID_KOREAN_ONLY", "\xED\x95\x9C"},
        {"nowhere: empty, never the key", "ID_NOWHERE", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(LoadText(row.key), row.expected) << row.name;

    // A Korean window missing a key shows English too.
    SetLanguage("Korean");
    EXPECT_EQ(LoadText("IDOK"), "\xED\x99\x95\xEC\x9D\xB8");
    // Korean.ini is rewritten without IDCANCEL and ID_BUILT_IN. With Korean as the language, the
    // lookup must still go on to English.ini and then to the built-in texts.
    writeLanguage("Korean.ini", "[STRING]\nIDOK=\xED\x99\x95\xEC\x9D\xB8\n");
    EXPECT_EQ(LoadText("IDCANCEL"), "Cancel");
    EXPECT_EQ(LoadText("ID_BUILT_IN"), "Built-in\nEnglish");
    // Restores a source without a preferred fallback or built-in texts, so later lookups follow
    // the plain order.
    SetLanguageSource({"manager", "Korean", &store, dir.path()});
}

TEST_F(LanguageTextTest, LowerCaseKoreanIsTheFallbackFileItselfSoNoSecondLookupIsMade) {
    // Both spellings exist on a case-sensitive file system: the exact one is read, and as the
    // paths are equal ignoring case the other file is never consulted.
    writeLanguage("korean.ini", "[STRING]\nIDOK=lower\n");
    writeLanguage("Korean.ini", "[STRING]\nIDOK=upper\nIDCANCEL=only in Korean.ini\n");
    useManager("korean");
    EXPECT_EQ(LoadText("IDOK"), "lower");
    // IDCANCEL exists only in Korean.ini. An empty result shows that the fallback was skipped
    // because the two paths are equal ignoring case.
    EXPECT_EQ(LoadText("IDCANCEL"), "");
}

TEST_F(LanguageTextTest, ALanguageNameFindsItsFileIgnoringCase) {
    writeLanguage("Korean.ini", "[STRING]\nIDOK=upper\n");
    writeLanguage("English.ini", "[STRING]\nIDOK=OK\n");
    // The upper-case name still finds English.ini.
    useManager("ENGLISH");
    EXPECT_EQ(LoadText("IDOK"), "OK");
    useManager("korean");
    EXPECT_EQ(LoadText("IDOK"), "upper");
}

TEST_F(LanguageTextTest, TwoPartTextsSplitAtTheLastLineFeedAfterTheFirstCharacter) {
    writeLanguage("English.ini",
                  "[STRING]\n"
                  "IDS_MSG_LANGUAGE_CHANGE=Restart to apply the language.\\nLanguage\n"
                  "IDS_FILTER=Projects (*.xml)|*.xml||\\n.xml\n"
                  "IDS_MANY=one\\ntwo\\nthree\n"
                  "IDS_SINGLE=Only a message\n"
                  "IDS_LEADING=\\nCaption\n"
                  "IDS_CR=a\\r\\nb\n"
                  "IDS_BACKSLASH=C:\\\\LOG\\x\n");
    useManager("English");
    const struct {
        const char* name;
        const char* key;
        std::string before, after;
    } rows[] = {
        {"message and caption", "IDS_MSG_LANGUAGE_CHANGE", "Restart to apply the language.", "Language"},
        {"filter and default extension", "IDS_FILTER", "Projects (*.xml)|*.xml||", ".xml"},
        {"only the last line feed splits", "IDS_MANY", "one\ntwo", "three"},
        {"a text without line feed is all message", "IDS_SINGLE", "Only a message", ""},
        {"a line feed as first character does not split", "IDS_LEADING", "\nCaption", ""},
        {"carriage return escape is kept before the split", "IDS_CR", "a\r", "b"},
        {"other backslashes stay", "IDS_BACKSLASH", "C:\\\\LOG\\x", ""},
        {"a missing key gives two empty parts", "IDS_MISSING", "", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextBeforeLastBreak(row.key), row.before) << row.name;
        EXPECT_EQ(TextAfterLastBreak(row.key), row.after) << row.name;
    }
}

TEST_F(LanguageTextTest, FormatTextUsesTheFileTextAndRefusesMismatchedConversions) {
    writeLanguage("English.ini",
                  "[STRING]\n"
                  "IDS_LOG_CONNECTION=%s connected (%d)\n"
                  "IDS_LOG_BROKEN=%s connected %n\n"
                  "IDS_LOG_POSITIONAL=%1$s\n");
    useManager("English");
    // Arguments must match the conversions in number, type and order. On any mismatch, or with %n
    // or positional conversions, the file's text comes back unformatted; a missing key gives an
    // empty string.
    EXPECT_EQ(FormatText("IDS_LOG_CONNECTION", "Room 101", 3), "Room 101 connected (3)");
    EXPECT_EQ(FormatText("IDS_LOG_CONNECTION", 3, "Room 101"), "%s connected (%d)");
    EXPECT_EQ(FormatText("IDS_LOG_CONNECTION", "Room 101"), "%s connected (%d)");
    EXPECT_EQ(FormatText("IDS_LOG_BROKEN", "Room 101", 1), "%s connected %n");
    EXPECT_EQ(FormatText("IDS_LOG_POSITIONAL", "x"), "%1$s");
    EXPECT_EQ(FormatText("IDS_MISSING", 1), "");
}

TEST_F(LanguageTextTest, AnEditedLanguageFileShowsItsNewTextsAtTheNextLookup) {
    writeLanguage("English.ini", "[STRING]\r\nIDOK=OK\r\nIDCANCEL=Cancel\r\n");
    useManager("English");
    const std::string path = dir.file("language/manager/English.ini");
    struct Edit {
        const char* name;
        std::string body;
        bool settled; // the file's time set well in the past, as a file not touched for a while
        std::string ok;
    } edits[] = {
        {"a longer text", "[STRING]\r\nIDOK=Okay\r\nIDCANCEL=Cancel\r\n", false, "Okay"},
        {"a text of the same length at once", "[STRING]\r\nIDOK=Fine\r\nIDCANCEL=Cancel\r\n", false, "Fine"},
        {"an old file", "[STRING]\r\nIDOK=Sure\r\nIDCANCEL=Cancel\r\n", true, "Sure"},
        {"the old file changed again", "[STRING]\r\nIDOK=Good\r\nIDCANCEL=Cancel\r\n", false, "Good"},
        {"a key removed", "[STRING]\r\nIDCANCEL=Cancel\r\n", false, ""},
    };
    // The first lookup reads the file, so each later edit must be noticed as a change.
    EXPECT_EQ(LoadText("IDOK"), "OK");
    for (const Edit& edit : edits) {
        writeLanguage("English.ini", edit.body);
        if (edit.settled) {
            // "Sure" has the same length as the previous "Fine", and the file's time is set an
            // hour back. The new text must show anyway, so the change cannot be judged by size or
            // recent time alone.
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
            EXPECT_EQ(LoadText("IDOK"), edit.ok) << edit.name;
        }
        EXPECT_EQ(LoadText("IDOK"), edit.ok) << edit.name;
        EXPECT_EQ(LoadText("IDCANCEL"), "Cancel") << edit.name;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(LoadText("IDCANCEL"), "") << "a removed file gives no texts";
}

TEST_F(LanguageTextTest, BadOrMissingFilesGiveEmptyTextsAndLongLinesAreCut) {
    // The explicit length of 22 keeps the embedded NUL bytes that would end a C string.
    writeLanguage("Binary.ini", std::string("\x00\xFF\xFE[STRING]\x00IDOK=\x01\x02\n\x80\x81=", 22));
    // The value is 50000 characters plus an escape. Lines are cut, so 8191 characters come back,
    // and the IDOK on the next line is still read.
    writeLanguage("Long.ini", "[STRING]\nIDS_LONG=" + std::string(50000, 'w') + "\\n\nIDOK=after\n");
    // Neither Missing.ini nor Korean.ini exists.
    useManager("Missing");
    EXPECT_EQ(LoadText("IDOK"), "") << "no language file and no Korean file";
    useManager("Binary");
    EXPECT_EQ(LoadText("IDOK"), "");
    useManager("Long");
    EXPECT_EQ(LoadText("IDS_LONG"), std::string(8191, 'w'));
    EXPECT_EQ(LoadText("IDOK"), "after");
    // A base folder that does not exist gives empty texts and an empty language list.
    SetLanguageSource({"manager", "Korean", &store, dir.file("no-such-folder")});
    SetLanguage();
    EXPECT_EQ(LoadText("IDOK"), "");
    EXPECT_TRUE(ListLanguageNames().empty());
}

TEST_F(LanguageTextTest, ChoosingALanguageStoresItAtOnceAndRebuildsThePaths) {
    writeLanguage("English.ini", "[STRING]\nIDOK=OK\n");
    useManager("Korean");
    EXPECT_TRUE(SetLanguage("English"));
    EXPECT_EQ(store.name, "English");
    EXPECT_EQ(store.stores, 1);
    EXPECT_EQ(GetLanguageName(), "English");
    EXPECT_EQ(GetLanguageFilePath(), dir.file("language/manager/English.ini"));
    EXPECT_EQ(GetFallbackFilePath(), dir.file("language/manager/Korean.ini"));
    EXPECT_EQ(LoadText("IDOK"), "OK");

    // A 300-character name is accepted but stored cut to kMaxLanguageNameLength.
    EXPECT_TRUE(SetLanguage(std::string(300, 'n')));
    EXPECT_EQ(store.name.size(), kMaxLanguageNameLength);
    store.writable = false;
    // The store now reports failure, so SetLanguage must return false.
    EXPECT_FALSE(SetLanguage("English")) << "a settings file that cannot be written is reported";
}

TEST_F(LanguageTextTest, TheUtilityReadsItsOwnFolderWithoutFallback) {
    dir.write("language/utility/English.ini", "[STRING]\nIDOK=OK\n");
    dir.write("language/utility/Korean.ini", "[STRING]\nIDCANCEL=\xEC\xB7\xA8\xEC\x86\x8C\n");
    // An empty fallback name turns the fallback file off, and GetFallbackFilePath then gives an
    // empty path.
    SetLanguageSource({"utility", "", &store, dir.path()});
    EXPECT_TRUE(SetLanguage("English"));
    EXPECT_EQ(LoadText("IDOK"), "OK");
    EXPECT_EQ(LoadText("IDCANCEL"), "") << "the utility has no fallback file";
    EXPECT_EQ(GetFallbackFilePath(), "");
}

TEST_F(LanguageTextTest, TheLanguageListIsSortedAndDropsOnlyTheLastExtension) {
    // Only files ending in .ini (matched ignoring case) and having a name before it are listed,
    // and only the last extension is dropped. readme.txt, the bare .ini and the folder named
    // folder.ini are left out.
    for (const char* name : {"Korean.ini", "English.ini", "Chinese.Traditional.ini", "SHOUT.INI", "readme.txt", ".ini"})
        writeLanguage(name, "[STRING]\n");
    std::filesystem::create_directories(dir.file("language/manager/folder.ini"));
    useManager("English");
    EXPECT_EQ(ListLanguageNames(), (std::vector<std::string>{"Chinese.Traditional", "English", "Korean", "SHOUT"}));
    // A folder that does not exist gives an empty list.
    EXPECT_EQ(ListLanguageNames(dir.file("language/utility")), std::vector<std::string>{});
}
