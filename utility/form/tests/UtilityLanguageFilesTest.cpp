// Talvoset's language files: every key the utility looks up has a text in both languages,
// formats take exactly the arguments the utility passes, and two-part texts split as used.
#include <gtest/gtest.h>

#include <vector>

#include "common/SafeFormat.h"
#include "common/tests/LanguageFileChecks.h"

using namespace talvo;
using talvo::langcheck::LanguageFileTest;
using talvo::langcheck::TextFormats;

namespace {

// Every test below reads the language files from the folder named by TALVO_RESOURCES_DIR, which
// this file uses but does not define.
const std::string kResources = TALVO_RESOURCES_DIR;

// Builds the keys of one table of command rows. For each of the eight rows it adds a STATIC label
// key and then a BUTTON key, so one prefix yields sixteen keys. For example, prefix IDC_PROJRS_
// and row PON give IDC_PROJRS_STATIC_PON and then IDC_PROJRS_BUTTON_PON.
std::vector<std::string> RowKeys(const std::string& prefix) {
    std::vector<std::string> keys;
    // The row names are joined to the prefix exactly as written. A row added to the utility must
    // also be added here, or its keys go unchecked.
    for (const char* row : {"PON", "POFF", "IN1", "IN2", "IN3", "IN4", "CUT", "SHOW"}) {
        keys.push_back(prefix + "STATIC_" + row);
        keys.push_back(prefix + "BUTTON_" + row);
    }
    return keys;
}

// Every key the utility looks up, grouped by where it is used.
std::vector<std::string> Keys() {
    // The literal list holds the keys that are named once. The repeated row keys of the two
    // projector sub-pages are generated and added after it.
    std::vector<std::string> keys = {
        // main form
        "IDC_BUTTON_CONNECT", "IDC_BUTTON_FACTORYRESET", "IDC_BUTTON_SAVE", "IDC_BUTTON_LOAD", "IDD_PAGEDEF",
        "IDD_PAGEPROJ", "IDD_PAGENETWORK", "IDD_PAGEEXT485", "IDD_PAGEUPDATE", "IDS_MSG_SEARCH", "IDS_MSG_TCPSEARCH",
        "IDS_MSG_DISCONNECT", "IDC_MSG_FACTORYRESET", "IDS_MSG_SERIALACCESS",
        // basic page
        "IDC_PAGEDEF_HEADER", "IDC_PAD_STATIC_SETTING", "IDC_PAD_CHECK_BEEP", "IDC_PWRMACRO_STATIC_SETTING",
        "IDC_PWRMACRO_STATIC_PON", "IDC_PWRMACRO_CHECK_PONPD", "IDC_PWRMACRO_CHECK_PONPROJ", "IDC_PWRMACRO_STATIC_POFF",
        "IDC_PWRMACRO_CHECK_POFFPD", "IDC_PWRMACRO_CHECK_POFFPROJ", "IDC_MOTOR_STATIC_PROJON1",
        "IDC_MOTOR_STATIC_PROJON2", "IDC_MOTOR_CHECK_PROJONM1", "IDC_MOTOR_STATIC_PROJONDELAYM1",
        "IDC_MOTOR_STATIC_PROJONTIMEM1", "IDC_MOTOR_CHECK_PROJONM2", "IDC_MOTOR_STATIC_PROJONDELAYM2",
        "IDC_MOTOR_STATIC_PROJONTIMEM2", "IDC_MOTOR_STATIC_PROJOFF1", "IDC_MOTOR_STATIC_PROJOFF2",
        "IDC_MOTOR_CHECK_PROJOFFM1", "IDC_MOTOR_STATIC_PROJOFFDELAYM1", "IDC_MOTOR_STATIC_PROJOFFTIMEM1",
        "IDC_MOTOR_CHECK_PROJOFFM2", "IDC_MOTOR_STATIC_PROJOFFDELAYM2", "IDC_MOTOR_STATIC_PROJOFFTIMEM2",
        // network page
        "IDC_PAGENETWORK_HEADER", "IDC_SYSETH_STATIC_CTRL", "IDC_SYSETH_STATIC_MAC", "IDC_SYSETH_STATIC_CTRLPORT",
        "IDC_IPCONF_STATIC_NETWORK", "IDC_IPCONF_RADIO_DHCP1", "IDC_IPCONF_RADIO_DHCP0", "IDC_IPCONF_STATIC_IPADDR",
        "IDC_IPCONF_STATIC_SUBNET", "IDC_IPCONF_STATIC_GATEWAY", "IDC_IPCONF_RADIO_AUTODNS1",
        "IDC_IPCONF_RADIO_AUTODNS0", "IDC_IPCONF_STATIC_DNS1", "IDC_IPCONF_STATIC_DNS2", "IDC_IPCONF_BUTTON_OK",
        "IDC_IPCONF_BUTTON_CANCEL", "IDC_WEBMAN_STATIC_SETTING", "IDC_WEBMAN_CHECK_ENABLE", "IDC_WEBMAN_STATIC_HOST",
        "IDC_WEBMAN_STATIC_URL", "IDC_WEBMAN_STATIC_INDEX", "IDC_WEBMAN_BUTTON_OK", "IDC_WEBMAN_BUTTON_CANCEL",
        // projector page and its two sub-pages
        "IDC_PAGEPROJ_HEADER", "IDC_PROJ_STATIC_NAME", "IDC_PROJ_STATIC_TYPE", "IDC_PROJ_BUTTON_FILEIMPORT",
        "IDC_PROJ_BUTTON_FILEEXPORT", "IDS_FILTER_PROJ232", "IDC_PROJRS_STATIC_COMM", "IDC_PROJRS_STATIC_PROTOCOL",
        "IDC_PROJRS_CHECK_CHARMODE", "IDC_PROJRS_STATIC_SENDCNT", "IDC_PROJRS_STATIC_TERMTIME",
        "IDC_PROJPL_STATIC_NETWORK", "IDC_PROJPL_STATIC_IPADDR", "IDC_PROJPL_STATIC_CTRLPORT",
        "IDC_PROJPL_BUTTON_IPSET", "IDC_PROJPL_STATIC_PROTOCOL", "IDC_PROJPL_CHECK_CUTV", "IDC_PROJPL_CHECK_CUTA",
        "IDC_PROJPL_STATIC_NOTE_IN1", "IDC_PROJPL_STATIC_NOTE_IN2", "IDC_PROJPL_STATIC_NOTE_IN3",
        "IDC_PROJPL_STATIC_NOTE_IN4", "IDC_PROJPL_STATIC_NOTE_CUT1", "IDC_PROJPL_STATIC_NOTE_CUT2",
        // RS-485 extension page
        "IDC_PAGEEXT485_HEADER",
        // firmware page
        "IDC_PAGEUPDATE_HEADER", "IDC_FIRMWARE_STATIC_INFO1", "IDC_FIRMWARE_STATIC_INFO2",
        "IDC_FIRMWARE_STATIC_UPDATE1", "IDC_FIRMWARE_STATIC_UPDATE2", "IDC_FIRMWARE_STATIC_UPDATE3",
        "IDC_FIRMWARE_BUTTON_BROWSE", "IDC_FIRMWARE_BUTTON_START", "IDC_PROGRESS_FWPROC1", "IDC_PROGRESS_FWPROC2",
        "IDC_PROGRESS_FWPROC3", "IDS_FILTER_FWFILE", "IDS_FWMSG_FILE_ERROR", "IDS_FWMSG_UPLOAD_COMPLETED",
        "IDS_FWMSG_UPLOAD_FAILED", "IDS_FWMSG_REASON_REPEATS", "IDS_FWMSG_REASON_SILENT", "IDS_FWMSG_REASON_NOSTART",
        "IDS_FWMSG_CLOSE_UPLOADING",
        // whole settings in a file: the import preview and its messages
        "IDS_FILTER_SETTINGS", "IDD_SETTINGS_IMPORT", "IDC_IMPORT_STATIC_INFO", "IDC_IMPORT_STATIC_OTHER",
        "IDC_IMPORT_STATIC_FIRMWARE", "IDC_IMPORT_STATIC_NOCHANGE", "IDC_IMPORT_CHECK_COPYIP",
        "IDC_IMPORT_COLUMN_FIELD", "IDC_IMPORT_COLUMN_NOW", "IDC_IMPORT_COLUMN_FILE", "IDS_MSG_SETTINGS_UNREADABLE",
        "IDS_MSG_SETTINGS_FOREIGN", "IDS_MSG_SETTINGS_DAMAGED", "IDS_MSG_SETTINGS_NOTSAVED", "IDS_MSG_SETTINGS_SAVED",
        "IDS_MSG_SETTINGS_IMPORTED", "IDS_MSG_SETTINGS_SAME",
        // what the form says about the link, the search, the reset and edits not applied
        "IDS_MSG_SERIALACCESS_ADMIN", "IDS_MSG_SEARCH_NOTHING", "IDS_MSG_SEARCH_NOPORT", "IDS_MSG_PORTS_BUSY",
        "IDS_MSG_PORTS_DENIED", "IDS_MSG_TCPNOANSWER", "IDS_MSG_TCPNOANSWER_ASK", "IDS_MSG_TCPREFUSED",
        "IDS_MSG_CONNECTED", "IDS_MSG_NOTANSWERING", "IDS_MSG_NOTANSWERING_WARN", "IDS_MSG_FACTORYRESET_NOBACKUP",
        "IDS_MSG_FACTORYRESET_DONE", "IDS_MSG_FACTORYRESET_NOACK", "IDS_MSG_UNAPPLIED", "IDS_MSG_SECTION_ADDRESSES",
        "IDS_MSG_SECTION_WEB",
        // typed values the controller cannot hold as typed, and the protocol files
        "IDS_MSG_TEXT_TOOLONG", "IDS_MSG_COMMAND_INVALID", "IDS_MSG_COMMAND_TOOLONG", "IDS_MSG_ADDRESS_INVALID",
        "IDS_MSG_MAC_INVALID", "IDS_MSG_PORT_INVALID", "IDS_MSG_INPUTCODE_INVALID", "IDS_MSG_PROTOCOL_UNREADABLE",
        "IDS_MSG_PROTOCOL_NOSECTION", "IDS_MSG_PROTOCOL_PROBLEMS", "IDS_MSG_PROTOCOL_MISSING",
        "IDS_MSG_PROTOCOL_INVALID", "IDS_MSG_PROTOCOL_TOOLONG", "IDS_MSG_PROTOCOL_NAME", "IDS_MSG_PROTOCOL_IMPORTED",
        "IDS_MSG_PROTOCOL_EXPORTED", "IDS_MSG_PROTOCOL_NOTSAVED"};
    // Adds the row keys for both projector sub-pages, thirty-two in all. The vector RowKeys
    // returns lives only until its loop ends and is not read again, so its strings are moved
    // rather than copied.
    for (const std::string& prefix : {std::string("IDC_PROJRS_"), std::string("IDC_PROJPL_")})
        for (std::string& key : RowKeys(prefix))
            keys.push_back(std::move(key));
    // Duplicates are not removed, so a key that appears both in the literal list and among the
    // generated row keys is checked twice.
    return keys;
}

// Each format with the arguments its caller passes; a mismatch returns the format unchanged.
TextFormats Formats() {
    // Pairs each key whose text takes arguments with a SafeFormat call that passes the same number
    // and kinds of arguments, in the same order, as the utility's caller. Per the comment above, a
    // text whose conversions do not fit these arguments comes back unchanged.
    return {
        {"IDC_FIRMWARE_STATIC_INFO2",
         [](const std::string& f) { return SafeFormat(f, "DUNVEL CONTROLLER", 2u, 4u, 1u, 5u); }},
        {"IDS_FWMSG_UPLOAD_FAILED",
         [](const std::string& f) { return SafeFormat(f, 7u, 512u, "the controller stopped answering"); }},
        {"IDC_IMPORT_STATIC_INFO",
         [](const std::string& f) {
             // Three strings (a file path, a time stamp and a version text) followed by an int.
             // The text's conversions must take them in this order.
             return SafeFormat(f, "/home/tech/room.ini", "2026-12-13 09:30:00", "V2.4. 1 5", 3);
         }},
        {"IDS_MSG_SERIALACCESS",
         [](const std::string& f) {
             // Four strings: a list of ports with their groups, two group names and a user name.
             // The filled-in text must contain the whole usermod command that the test below
             // searches for.
             return SafeFormat(f, "/dev/ttyUSB0 (dialout), /dev/ttyS0 (dialout)", "dialout", "dialout", "tech");
         }},
        {"IDS_MSG_SERIALACCESS_ADMIN", [](const std::string& f) { return SafeFormat(f, "/dev/ttyACM0 (root)"); }},
        {"IDS_MSG_SEARCH_NOTHING", [](const std::string& f) { return SafeFormat(f, 3); }},
        {"IDS_MSG_PORTS_BUSY", [](const std::string& f) { return SafeFormat(f, "COM3 (/dev/ttyUSB0)"); }},
        {"IDS_MSG_PORTS_DENIED", [](const std::string& f) { return SafeFormat(f, "COM1 (/dev/ttyS0)"); }},
        {"IDS_MSG_TCPNOANSWER", [](const std::string& f) { return SafeFormat(f, "192.0.2.7:5000"); }},
        {"IDS_MSG_TCPNOANSWER_ASK", [](const std::string& f) { return SafeFormat(f, "192.0.2.7:5000"); }},
        {"IDS_MSG_TCPREFUSED", [](const std::string& f) { return SafeFormat(f, "192.0.2.7:5000", 10); }},
        {"IDS_MSG_CONNECTED",
         [](const std::string& f) { return SafeFormat(f, "COM2 (/dev/ttyUSB0)", 2u, 4u, 1u, 5u); }},
        {"IDS_MSG_NOTANSWERING", [](const std::string& f) { return SafeFormat(f, "COM2 (/dev/ttyUSB0)"); }},
        {"IDS_MSG_NOTANSWERING_WARN", [](const std::string& f) { return SafeFormat(f, "COM2 (/dev/ttyUSB0)"); }},
        {"IDS_MSG_FACTORYRESET_NOBACKUP", [](const std::string& f) { return SafeFormat(f, "/home/tech/backup/"); }},
        {"IDS_MSG_FACTORYRESET_DONE", [](const std::string& f) { return SafeFormat(f, "/home/tech/backup/a.ini"); }},
        {"IDS_MSG_FACTORYRESET_NOACK", [](const std::string& f) { return SafeFormat(f, "/home/tech/backup/a.ini"); }},
        {"IDS_MSG_UNAPPLIED", [](const std::string& f) { return SafeFormat(f, "- web monitoring"); }},
        {"IDS_MSG_TEXT_TOOLONG", [](const std::string& f) { return SafeFormat(f, "Projector name", 25, 19); }},
        {"IDS_MSG_COMMAND_INVALID", [](const std::string& f) { return SafeFormat(f, "Power on", "\"ZZ\""); }},
        {"IDS_MSG_COMMAND_TOOLONG", [](const std::string& f) { return SafeFormat(f, "Power on", 25, 19); }},
        {"IDS_MSG_ADDRESS_INVALID", [](const std::string& f) { return SafeFormat(f, "IP address", "192.0.2.300"); }},
        {"IDS_MSG_MAC_INVALID", [](const std::string& f) { return SafeFormat(f, "MAC address", "G1"); }},
        {"IDS_MSG_PORT_INVALID", [](const std::string& f) { return SafeFormat(f, "Server address", "80a"); }},
        {"IDS_MSG_INPUTCODE_INVALID", [](const std::string& f) { return SafeFormat(f, "Input 1", "1x"); }},
        {"IDS_MSG_PROTOCOL_UNREADABLE", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini"); }},
        {"IDS_MSG_PROTOCOL_NOSECTION", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini", "PROJECTOR"); }},
        {"IDS_MSG_PROTOCOL_PROBLEMS", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini", "- a\n- b"); }},
        {"IDS_MSG_PROTOCOL_MISSING", [](const std::string& f) { return SafeFormat(f, "Power off", "POWER_OFF"); }},
        {"IDS_MSG_PROTOCOL_INVALID", [](const std::string& f) { return SafeFormat(f, "Power off", "\"ZZ\""); }},
        {"IDS_MSG_PROTOCOL_TOOLONG", [](const std::string& f) { return SafeFormat(f, "Power off", 25, 19); }},
        {"IDS_MSG_PROTOCOL_NAME", [](const std::string& f) { return SafeFormat(f, "Hall A", "Room 1"); }},
        {"IDS_MSG_PROTOCOL_IMPORTED", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini", 8); }},
        {"IDS_MSG_PROTOCOL_EXPORTED", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini"); }},
        {"IDS_MSG_PROTOCOL_NOTSAVED", [](const std::string& f) { return SafeFormat(f, "/tmp/p.ini"); }},
        {"IDS_MSG_SETTINGS_SAVED", [](const std::string& f) { return SafeFormat(f, "/tmp/s.ini"); }},
        {"IDS_MSG_SETTINGS_IMPORTED", [](const std::string& f) { return SafeFormat(f, 2, "/tmp/s.ini"); }},
        {"IDS_MSG_SETTINGS_SAME", [](const std::string& f) { return SafeFormat(f, "/tmp/s.ini"); }},
    };
}

// Keys holding a message and a caption, or a filter list and a default extension.
const char* const kTwoPartKeys[] = {
    "IDC_MSG_FACTORYRESET",     "IDS_MSG_SERIALACCESS",      "IDS_FWMSG_FILE_ERROR",     "IDS_FWMSG_UPLOAD_COMPLETED",
    "IDS_FWMSG_UPLOAD_FAILED",  "IDS_FWMSG_CLOSE_UPLOADING", "IDS_FILTER_PROJ232",       "IDS_MSG_SETTINGS_UNREADABLE",
    "IDS_MSG_SETTINGS_FOREIGN", "IDS_MSG_SETTINGS_DAMAGED",  "IDS_MSG_SETTINGS_NOTSAVED",
    "IDS_MSG_SETTINGS_SAVED", "IDS_MSG_SETTINGS_IMPORTED", "IDS_MSG_SETTINGS_SAME", "IDS_MSG_SERIALACCESS_ADMIN",
    "IDS_MSG_TCPNOANSWER_ASK", "IDS_MSG_NOTANSWERING_WARN", "IDS_MSG_FACTORYRESET_NOBACKUP",
    "IDS_MSG_FACTORYRESET_DONE", "IDS_MSG_FACTORYRESET_NOACK", "IDS_MSG_UNAPPLIED", "IDS_MSG_TEXT_TOOLONG",
    "IDS_MSG_COMMAND_INVALID", "IDS_MSG_COMMAND_TOOLONG", "IDS_MSG_ADDRESS_INVALID", "IDS_MSG_MAC_INVALID",
    "IDS_MSG_PORT_INVALID", "IDS_MSG_INPUTCODE_INVALID", "IDS_MSG_PROTOCOL_UNREADABLE", "IDS_MSG_PROTOCOL_NOSECTION",
    "IDS_MSG_PROTOCOL_PROBLEMS", "IDS_MSG_PROTOCOL_NAME", "IDS_MSG_PROTOCOL_IMPORTED", "IDS_MSG_PROTOCOL_EXPORTED",
    "IDS_MSG_PROTOCOL_NOTSAVED"};

// Fixture for the parameterised tests. SetUp loads the utility's texts from kResources before each
// test, and the language loaded is the instance's parameter, since the call itself names none.
class UtilityLanguageFiles : public LanguageFileTest {
protected:
    // The helpers used in the tests (LoadText, the Expect checks and the break splitting) all work
    // on what this call loaded, so it has to run first.
    void SetUp() override { LoadLanguage(kResources, "utility"); }
};

} // namespace

// Each key listed by Keys() must have a text in the loaded language.
TEST_P(UtilityLanguageFiles, HoldATextForEveryKeyTheUtilityUses) { ExpectATextForEveryKey(Keys()); }

TEST_P(UtilityLanguageFiles, FormatsTakeExactlyTheirArgumentsAndOtherTextsHaveNoConversions) {
    // Formats() is built once and kept, so that the spot checks below run the very calls that the
    // general check uses.
    auto formats = Formats();
    // The general check covers every key in Keys(). Keys with an entry must fit their arguments,
    // and by the test's name the others must contain no conversions at all.
    ExpectFormatsFitTheirCallers(Keys(), formats);
    // A text returned unchanged would not contain the first argument, so finding "DUNVEL
    // CONTROLLER" shows that the substitution really took place.
    EXPECT_NE(formats["IDC_FIRMWARE_STATIC_INFO2"](LoadText("IDC_FIRMWARE_STATIC_INFO2")).find("DUNVEL CONTROLLER"),
              std::string::npos);
    // Fills the failure text with record 7, the number 512 and a reason. The next two checks
    // require the record number and the reason to both appear.
    const std::string failed = formats["IDS_FWMSG_UPLOAD_FAILED"](LoadText("IDS_FWMSG_UPLOAD_FAILED"));
    EXPECT_NE(failed.find("7"), std::string::npos) << "the failure names its record";
    EXPECT_NE(failed.find("the controller stopped answering"), std::string::npos) << "and its reason";
    // The filled-in serial-access message is then checked for what it must say and what it must
    // not.
    const std::string access = formats["IDS_MSG_SERIALACCESS"](LoadText("IDS_MSG_SERIALACCESS"));
    EXPECT_NE(access.find("sudo usermod -aG dialout tech"), std::string::npos) << "the message names the fix";
    // None of the four arguments contains "root", so this passes only if the text itself never
    // mentions root. Ports held by root are reported under a key of their own,
    // IDS_MSG_SERIALACCESS_ADMIN.
    EXPECT_EQ(access.find("root"), std::string::npos);
}

// Two-part texts carry either a message and a caption, or a filter list and a default extension,
// separated by their last break.
TEST_P(UtilityLanguageFiles, TwoPartTextsSplitAsTheirCallersUseThem) {
    // Each key in kTwoPartKeys must split into two parts at its last break.
    ExpectTwoParts(kTwoPartKeys);
    // For the protocol file filter, the text after the last break is the default extension, which
    // must be exactly ".ini". The text before it must contain the matching "*.ini" pattern.
    EXPECT_EQ(TextAfterLastBreak("IDS_FILTER_PROJ232"), ".ini");
    EXPECT_NE(TextBeforeLastBreak("IDS_FILTER_PROJ232").find("*.ini"), std::string::npos);
}

// A plain TEST, outside the language parameter. It loads both files itself and compares their
// STRING key lists in both directions, so a key present in only one file fails even when Keys()
// does not name it.
TEST(UtilityLanguageFiles, BothFilesHoldTheSameKeys) {
    CProfileFile korean, english;
    // ASSERT stops the test when either file cannot be loaded, so a missing file gives one failure
    // instead of one failure per key in the other file.
    ASSERT_TRUE(korean.Load(kResources + "/language/utility/Korean.ini"));
    ASSERT_TRUE(english.Load(kResources + "/language/utility/English.ini"));
    // The key lists are taken once from each file, and each direction is checked in its own loop
    // below.
    const std::vector<std::string> koreanKeys = korean.GetKeyNames("STRING");
    const std::vector<std::string> englishKeys = english.GetKeyNames("STRING");
    // Every Korean key must exist in the English file; the failure message names the key that
    // English lacks.
    for (const std::string& key : koreanKeys)
        EXPECT_TRUE(english.HasKey("STRING", key)) << "English lacks " << key;
    // The reverse direction catches keys added only to the English file.
    for (const std::string& key : englishKeys)
        EXPECT_TRUE(korean.HasKey("STRING", key)) << "Korean lacks " << key;
}

// Runs every TEST_P of the fixture once for each language in kBothLanguages, with LanguageTestName
// giving each instance its name.
INSTANTIATE_TEST_SUITE_P(BothLanguages, UtilityLanguageFiles, ::testing::ValuesIn(talvo::langcheck::kBothLanguages),
                         talvo::langcheck::LanguageTestName);
