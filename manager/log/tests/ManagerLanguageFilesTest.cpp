// The manager's language files: every key the program looks up has a text in both languages,
// formats take exactly the arguments the program passes, and multi-part texts split as used.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/SafeFormat.h"
#include "common/StartupUtils.h"
#include "common/tests/LanguageFileChecks.h"

using namespace talvo;
using talvo::langcheck::LanguageFileTest;
using talvo::langcheck::TextFormats;

namespace {

// Every key the manager looks up, grouped by where it is used.
const std::vector<std::string> kKeys = {
    // project files
    "IDS_FILTER", "IDS_LOG_FILEOPEN", "IDS_LOG_FILECLOSE", "IDS_MSG_INET_DOWNFAILED", "IDS_MSG_INET_SAVEFAILED",
    // application shell
    "IDS_LOG_APPSTART", "IDS_LOG_APPEXIT", "IDS_LOG_SORT_APPINFO", "IDM_TRAY_SHOWWINDOW",
    // main frame
    "IDR_MAINFRM_MENU1", "IDR_MAINFRM_MENU2", "IDR_MAINFRM_MENU3", "POPUP_SKIN", "POPUP_LANG", "POPUP_OFFICESTYLE",
    "ID_FILE_FILECLOSE", "ID_FILE_FILENEW", "ID_FILE_FILEOPEN", "ID_FILE_FILESAVEAS", "ID_FILE_INETSETTING",
    "ID_FILE_INETNEW", "ID_FILE_INETOPEN", "ID_FILE_INETSAVEAS", "ID_FILE_INETDELETE", "ID_FILE_LOGOPENPATH",
    "ID_FILE_APPOPTIONS", "ID_VIEW_ERROR", "ID_VIEW_LOG", "ID_VIEW_STATUSBAR", "ID_VIEW_APPLOOK_WIN_2000",
    "ID_VIEW_APPLOOK_OFF_XP", "ID_VIEW_APPLOOK_WIN_XP", "ID_VIEW_APPLOOK_OFF_2003", "ID_VIEW_APPLOOK_VS_2005",
    "ID_VIEW_APPLOOK_OFF_2007_BLUE", "ID_VIEW_APPLOOK_OFF_2007_BLACK", "ID_VIEW_APPLOOK_OFF_2007_SILVER",
    "ID_VIEW_APPLOOK_OFF_2007_AQUA", "ID_APP_ABOUT", "ID_APP_EXIT", "ID_INDICATOR_PATH", "ID_INDICATOR_CLOSE",
    "ID_INDICATOR_VER", "IDS_MSG_LANGUAGE_CHANGE",
    // property dialogs
    "IDD_PROPERTIES", "IDC_PROPERTIES_GROUP_MODEL", "IDC_PROPERTIES_STATIC_MODEL", "IDC_PROPERTIES_STATIC_MODELNAME",
    "IDC_PROPERTIES_GROUP_GROUP", "IDC_PROPERTIES_STATIC_GROUPNAME", "IDC_PROPERTIES_GROUP_SITE",
    "IDC_PROPERTIES_STATIC_SITENAME", "IDC_PROPERTIES_STATIC_SITEADDR", "IDC_PROPERTIES_STATIC_SITEDESC", "IDOK",
    "IDCANCEL", "IDS_MSG_EMPTY_FIELD", "IDS_MSG_INVALID_MODELNAME", "IDS_MSG_INVALID_GROUPNAME",
    "IDS_MSG_INVALID_SITENAME",
    // options dialog
    "IDD_OPTIONS", "IDC_OPTIONS_GROUP_DEFAULT", "IDC_OPTIONS_CHECK_APPSTARTUP", "IDC_OPTIONS_CHECK_TRAYSTARTUP",
    "IDC_OPTIONS_CHECK_ERRORPOPUP", "IDC_OPTIONS_CHECK_EVENTPOPUP", "IDC_OPTIONS_GROUP_ERRORINFO",
    "IDC_OPTIONS_CHECK_ERRORPAD", "IDC_OPTIONS_CHECK_ERRORPROJ", "IDC_OPTIONS_CHECK_ERRORAMP", "IDC_OPTIONS_GROUP_LOG",
    "IDC_OPTIONS_CHECK_LOGUSED", "IDC_OPTIONS_STATIC_LOGPATH", "IDC_OPTIONS_BUTTON_LOGPATH", "IDC_OPTIONS_CHECK_LOGAPP",
    "IDC_OPTIONS_CHECK_CONNLOG", "IDC_OPTIONS_CHECK_ERRORLOG", "IDC_OPTIONS_CHECK_SYSPWRLOG",
    "IDC_OPTIONS_CHECK_PCPWRLOG", "IDC_OPTIONS_CHECK_PROJPWRLOG", "IDC_OPTIONS_CHECK_MOTORLOG",
    "IDC_OPTIONS_GROUP_SHUTDOWN", "IDC_OPTIONS_CHECK_SHUTDOWNUSED", "IDC_OPTIONS_STATIC_SHUTDOWNTIME1",
    "IDC_OPTIONS_STATIC_SHUTDOWNDAY", "IDC_OPTIONS_CHECK_SHUTDOWNDAY0", "IDC_OPTIONS_CHECK_SHUTDOWNDAY1",
    "IDC_OPTIONS_CHECK_SHUTDOWNDAY2", "IDC_OPTIONS_CHECK_SHUTDOWNDAY3", "IDC_OPTIONS_CHECK_SHUTDOWNDAY4",
    "IDC_OPTIONS_CHECK_SHUTDOWNDAY5", "IDC_OPTIONS_CHECK_SHUTDOWNDAY6", "IDC_OPTIONS_STATIC_SHUTDOWNTERM1",
    "IDC_OPTIONS_STATIC_SHUTDOWNTERM2",
    // events and the event log
    "IDS_LOG_CONNECTION", "IDS_LOG_CONNECTIONFAILED", "IDS_LOG_LOCALFAILED", "IDS_LOG_DISCONNECTED",
    "IDS_LOG_SYSTEM_ON", "IDS_LOG_SYSTEM_OFF",
    "IDS_LOG_PC_ON", "IDS_LOG_PC_OFF", "IDS_LOG_PROJ_ON", "IDS_LOG_PROJ_OFF", "IDS_LOG_PROJ_ERROR",
    "IDS_LOG_PROJ_RECOVERY", "IDS_LOG_AMP_ERROR", "IDS_LOG_AMP_RECOVERY", "IDS_LOG_PAD_ERROR", "IDS_LOG_PAD_RECOVERY",
    "IDS_LOG_MEM_ERROR", "IDS_LOG_MEM_RECOVERY", "IDS_LOG_MOTOR1_UP", "IDS_LOG_MOTOR1_DOWN", "IDS_LOG_MOTOR2_UP",
    "IDS_LOG_MOTOR2_DOWN", "IDS_LOG_SORT_CONNINFO", "IDS_LOG_SORT_ERRORINFO", "IDS_LOG_SORT_SYSTEMINFO",
    "IDS_LOG_SORT_PCINFO", "IDS_LOG_SORT_PROJINFO", "IDS_LOG_SORT_MOTORINFO",
    // tabs and status grid
    "IDM_VIEWLIST_NEWMODEL", "IDM_VIEWLISTKELDRA_POPUP_PWRCTRL", "IDM_VIEWLISTKELDRA_SYSTEMON",
    "IDM_VIEWLISTKELDRA_SYSTEMOFF", "IDM_VIEWLISTKELDRA_PCON", "IDM_VIEWLISTKELDRA_PCOFF", "IDM_VIEWLISTKELDRA_PROJON",
    "IDM_VIEWLISTKELDRA_PROJOFF", "IDM_VIEWLISTKELDRA_SCRUP", "IDM_VIEWLISTKELDRA_SCRDN", "IDM_VIEWLISTKELDRA_EVUP",
    "IDM_VIEWLISTKELDRA_EVDN", "IDM_VIEWLISTKELDRA_REBOOT", "IDM_VIEWLISTKELDRA_POPUP_NEW",
    "IDM_VIEWLISTKELDRA_NEWMODEL", "IDM_VIEWLISTKELDRA_NEWGROUP", "IDM_VIEWLISTKELDRA_NEWSITE",
    "IDM_VIEWLISTKELDRA_REMOVE", "IDM_VIEWLISTKELDRA_PROPERTIES", "IDS_MSG_REMOVE_MODEL", "IDS_MSG_REMOVE_GROUP",
    "IDS_MSG_REMOVE_SITE", "IDS_VIEWLIST_KELDRA_HEADER", "IDS_VIEWLIST_KELDRA_SYSTEMTYPE_FIELD",
    "IDS_VIEWLIST_KELDRA_PWR_ON", "IDS_VIEWLIST_KELDRA_PWR_OFF", "IDS_VIEWLIST_KELDRA_MOTOR_UP",
    "IDS_VIEWLIST_KELDRA_MOTOR_STOP", "IDS_VIEWLIST_KELDRA_MOTOR_DOWN", "IDS_VIEWLIST_KELDRA_NO_ERROR",
    "IDS_VIEWLIST_KELDRA_PAD_ERROR", "IDS_VIEWLIST_KELDRA_PROJ_ERROR", "IDS_VIEWLIST_KELDRA_AMP_ERROR",
    "IDS_VIEWLIST_KELDRA_MEM_ERROR",
    // link health: the grid's column and tooltip, the log pane's header
    "IDS_VIEWLIST_KELDRA_LINKHEALTH", "IDM_VIEWLIST_KELDRA_LINKHEALTH", "IDS_LINKHEALTH_ROUNDTRIP", "IDS_LINKHEALTH_LOSS",
    "IDS_LINKHEALTH_LASTREPLY", "IDS_LINKHEALTH_RECONNECTS", "IDS_LINKHEALTH_NOREPLY", "IDS_LINKHEALTH_NOTCONNECTED",
    "IDS_LINKHEALTH_WEAK", "IDS_LINKHEALTH_SECONDS", "IDS_LINKHEALTH_MINUTES", "IDS_LINKHEALTH_HOURS",
    // error and log panes
    "IDS_PANELOG_TAB1", "IDS_PANELOG_TAB2",
    // shared-server dialogs
    "IDD_INETFILES", "IDC_INETFILES_LIST_FILES", "IDC_INETFILES_STATIC_FILENAME", "IDC_INETFILES_BUTTON_OK",
    "IDC_INETFILES_BUTTON_CANCEL", "IDD_INETSETTING", "IDC_INETSETTING_STATIC_HOST", "IDC_INETSETTING_STATIC_CODE",
    "IDC_INETSETTING_BUTTON_CONNECT", "IDC_INETSETTING_BUTTON_DISCONNECT", "IDC_INETSETTING_STATIC_DESC1",
    "IDC_INETSETTING_STATIC_DESC2", "IDC_INETSETTING_STATIC_DESC3", "IDC_INETSETTING_STATIC_DESC4",
    "IDS_MSG_INET_AUTHFAILED", "IDS_MSG_INET_DELETE0", "IDS_MSG_INET_REPLACE",
    // Local file commands
    "IDS_MSG_FILE_REPLACE", "IDS_MSG_FILE_OPENFAILED", "IDS_MSG_FILE_SAVEFAILED",
    // Status bar after a control command
    "ID_INDICATOR_COMMAND", "ID_INDICATOR_COMMAND_NONE", "ID_INDICATOR_COMMAND_NOTCONNECTED",
    "ID_INDICATOR_COMMAND_MORE",
    // Addresses the site dialog refuses, and the error pane's reasons
    "IDS_MSG_INVALID_SITEADDR", "IDS_MSG_INVALID_SITEADDR_HOST", "IDS_MSG_SITEADDR_NOANSWER",
    "IDC_PROPERTIES_STATIC_LOOKUP", "IDS_PANEERROR_HOSTNOTFOUND", "IDS_PANEERROR_BADPORT",
    // About box
    "IDD_ABOUTBOX", "IDC_ABOUT_LINE1", "IDC_ABOUT_LINE2", "IDC_ABOUT_LINE3"};

// Texts the dialog leaves empty on purpose.
bool MayBeEmpty(const std::string& key) {
    // Passed as the second argument of ExpectATextForEveryKey. It returns true only for these two
    // inet-setting description keys, so every other key in kKeys gets no such allowance. A new key
    // that may be blank in a language file has to be added here.
    return key == "IDC_INETSETTING_STATIC_DESC3" || key == "IDC_INETSETTING_STATIC_DESC4";
}

// Each format, formatted with the arguments its caller passes; the result must differ from the
// format (a mismatch returns the format unchanged) and show the text arguments.
TextFormats Formats() {
    // Maps each formatted key to a lambda that fills its text with sample arguments of the same
    // count and types the program passes at that key. For example, ID_INDICATOR_COMMAND takes a
    // string and an int, the system-type field takes a model name and four unsigned values, and
    // each link-health duration takes a long long. Keys of kKeys that are absent from this map are
    // the texts the second test treats as having no conversions. A text that gains an argument
    // therefore needs an entry here with matching types.
    return {
        {"IDS_LOG_FILEOPEN", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"IDS_LOG_FILECLOSE", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"ID_INDICATOR_PATH", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"ID_INDICATOR_VER", [](const std::string& f) { return SafeFormat(f, "1.0.0.0"); }},
        {"IDC_ABOUT_LINE1", [](const std::string& f) { return SafeFormat(f, "1.0.0.0"); }},
        {"ID_INDICATOR_COMMAND", [](const std::string& f) { return SafeFormat(f, "System Power Off", 3); }},
        {"ID_INDICATOR_COMMAND_NONE", [](const std::string& f) { return SafeFormat(f, "System Power Off"); }},
        {"ID_INDICATOR_COMMAND_NOTCONNECTED",
         [](const std::string& f) { return SafeFormat(f, "System Power Off", 3, 1, "103"); }},
        {"ID_INDICATOR_COMMAND_MORE", [](const std::string& f) { return SafeFormat(f, 2); }},
        {"IDS_MSG_INVALID_SITEADDR_HOST", [](const std::string& f) { return SafeFormat(f, "room101.campus"); }},
        {"IDS_MSG_SITEADDR_NOANSWER", [](const std::string& f) { return SafeFormat(f, "room101.campus"); }},
        {"IDC_PROPERTIES_STATIC_LOOKUP", [](const std::string& f) { return SafeFormat(f, "room101.campus"); }},
        {"IDS_PANEERROR_HOSTNOTFOUND", [](const std::string& f) { return SafeFormat(f, "room101.campus"); }},
        {"IDS_PANEERROR_BADPORT", [](const std::string& f) { return SafeFormat(f, "10.0.0.5:70000"); }},
        {"IDS_MSG_INET_REPLACE", [](const std::string& f) { return SafeFormat(f, "plan.xml"); }},
        {"IDS_MSG_FILE_REPLACE", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"IDS_MSG_FILE_OPENFAILED", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"IDS_MSG_FILE_SAVEFAILED", [](const std::string& f) { return SafeFormat(f, "/data/plan 'A'.xml"); }},
        {"IDS_VIEWLIST_KELDRA_SYSTEMTYPE_FIELD",
         [](const std::string& f) { return SafeFormat(f, "KELDRA-SYS", 1u, 4u, 9u, 1u); }},
        {"IDS_LINKHEALTH_ROUNDTRIP", [](const std::string& f) { return SafeFormat(f, "12 ms", "9.5 ms"); }},
        {"IDS_LINKHEALTH_LOSS", [](const std::string& f) { return SafeFormat(f, "3 pct", "100"); }},
        {"IDS_LINKHEALTH_LASTREPLY", [](const std::string& f) { return SafeFormat(f, "12 s"); }},
        {"IDS_LINKHEALTH_RECONNECTS", [](const std::string& f) { return SafeFormat(f, 2); }},
        {"IDS_LINKHEALTH_SECONDS", [](const std::string& f) { return SafeFormat(f, 12LL); }},
        {"IDS_LINKHEALTH_MINUTES", [](const std::string& f) { return SafeFormat(f, 3LL); }},
        {"IDS_LINKHEALTH_HOURS", [](const std::string& f) { return SafeFormat(f, 2LL); }},
    };
}

// Keys holding a message and a caption (or a menu text and a pane title, a filter and an extension).
const char* const kTwoPartKeys[] = {"IDS_MSG_LANGUAGE_CHANGE", "IDS_MSG_INET_DOWNFAILED",
                                    "IDS_MSG_INET_SAVEFAILED", "IDS_MSG_INET_AUTHFAILED",
                                    "IDS_MSG_INET_DELETE0",    "IDS_MSG_REMOVE_MODEL",
                                    "IDS_MSG_REMOVE_GROUP",    "IDS_MSG_REMOVE_SITE",
                                    "ID_VIEW_ERROR",           "ID_VIEW_LOG",
                                    "ID_VIEW_STATUSBAR",       "IDS_FILTER",
                                    "IDS_MSG_FILE_REPLACE",    "IDS_MSG_FILE_OPENFAILED",
                                    "IDS_MSG_FILE_SAVEFAILED", "IDS_MSG_INET_REPLACE"};

// Counts the pieces SplitText reports for the text cut at each "|" and discards the pieces
// themselves. The multi-part test compares this count with the number of grid columns, file-list
// columns and button texts that one key must hold.
std::size_t Fields(const std::string& text) {
    std::vector<std::string> pieces;
    return static_cast<std::size_t>(SplitText(text, "|", true, pieces));
}

// Runs once for each entry of kBothLanguages, which the instantiation at the end supplies as the
// parameter. Before each test, SetUp loads the manager's language files from the resource folder
// fixed at build time, so that LoadText and the Expect helpers work on that language.
class ManagerLanguageFiles : public LanguageFileTest {
protected:
    void SetUp() override { LoadLanguage(TALVO_RESOURCES_DIR, "manager"); }
};

} // namespace

// Every key in kKeys must have a text in the loaded language, whichever group it sits in. Only the
// two keys that MayBeEmpty accepts may be blank.
TEST_P(ManagerLanguageFiles, HoldATextForEveryKeyTheManagerUses) { ExpectATextForEveryKey(kKeys, MayBeEmpty); }

TEST_P(ManagerLanguageFiles, FormatsTakeExactlyTheirArgumentsAndOtherTextsHaveNoConversions) {
    // The map is built once. The lookup by key below uses this same map, so the system-type field
    // is checked again with the very lambda that the general check used.
    auto formats = Formats();
    ExpectFormatsFitTheirCallers(kKeys, formats);
    // Beyond the general check, the formatted system-type field must contain "KELDRA-SYS", the
    // model name passed as the first argument. A translation that drops that argument from the
    // grid cell fails here in either language.
    EXPECT_NE(formats["IDS_VIEWLIST_KELDRA_SYSTEMTYPE_FIELD"](LoadText("IDS_VIEWLIST_KELDRA_SYSTEMTYPE_FIELD"))
                  .find("KELDRA-SYS"),
              std::string::npos);
}

TEST_P(ManagerLanguageFiles, MultiPartTextsSplitAsTheirCallersUseThem) {
    // Each key of kTwoPartKeys must split into two parts as ExpectTwoParts checks. The lines after
    // this pin the content of particular parts.
    ExpectTwoParts(kTwoPartKeys);
    // The file filter's last part is the extension and is compared exactly: ".xml" with its dot
    // and nothing more.
    EXPECT_EQ(TextAfterLastBreak("IDS_FILTER"), ".xml");
    // For each remove message, the part before the last break must hold the $NAME$ placeholder;
    // the part after it is not checked for it. Streaming GetParam and the key makes a failure name
    // both the language and the key.
    for (const char* key : {"IDS_MSG_REMOVE_MODEL", "IDS_MSG_REMOVE_GROUP", "IDS_MSG_REMOVE_SITE"})
        EXPECT_NE(TextBeforeLastBreak(key).find("$NAME$"), std::string::npos) << GetParam() << " " << key;
    // A text with one separator too few or too many gives a count other than sixteen and fails
    // here.
    EXPECT_EQ(Fields(LoadText("IDS_VIEWLIST_KELDRA_HEADER")), 16u) << "one title per grid column";
    // The file list's column titles and the OK button's texts each live in a single key that is
    // split the same way. Adding or dropping a "|" in a translation changes the count.
    EXPECT_EQ(Fields(LoadText("IDC_INETFILES_LIST_FILES")), 3u) << "name, date and size";
    EXPECT_EQ(Fields(LoadText("IDC_INETFILES_BUTTON_OK")), 5u) << "unused entry, then one text per mode";
}

// Instantiates every TEST_P above for each language in kBothLanguages. LanguageTestName turns the
// parameter into the suffix of each test's name, so failures are reported per language.
INSTANTIATE_TEST_SUITE_P(BothLanguages, ManagerLanguageFiles, ::testing::ValuesIn(talvo::langcheck::kBothLanguages),
                         talvo::langcheck::LanguageTestName);
