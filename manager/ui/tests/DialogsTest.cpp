// Talvomon's dialogs driven through their widgets: the property dialogs from the grid's context
// menu, the options dialog from its command, and the local file commands with the desktop's
// file dialog. Every modal window is answered by a script that waits for it to show; menus
// open with a right-click.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>

#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "manager/frame/AutoStart.h"
#include "manager/frame/FrameCommands.h"
#include "manager/grid/GridCommands.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/tests/ManagerTestHome.h"

using namespace talvo;
using namespace talvo::ui;
using namespace talvo::qt;
using talvo::ui::testhome::CountLogRows;

namespace {

// A private home whose manager logs where its settings say, with a settings file of its own.
struct Home : testhome::Home {
    // data() is joined to the file name with no separator added, so it has to end with one for the
    // settings file to land inside the private data folder.
    std::string settingsFile() const { return data() + "talvomon.ini"; }
    // The data folder is made first because an ofstream does not create folders; the stream
    // truncates, so each call replaces the whole settings file with the given text.
    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(data());
        std::ofstream(settingsFile()) << text;
    }
    // An empty project starts the manager without opening a project. Returns null when Start
    // reports failure, so every caller checks the pointer before use.
    std::unique_ptr<CMainApp> start(const std::string& project = std::string()) const {
        AppOptions o = options();
        // With no log folder in the options the manager takes its log path from the settings file.
        // aLogFolderGivenAtStartStaysOutOfTheSettingsFile builds from home.options() unchanged to
        // test the opposite case.
        o.logFolder.clear();
        o.projectPath = project;
        auto app = std::make_unique<CMainApp>(o);
        // Start needs somewhere to put an exit code; the value is never looked at here, only
        // whether Start returned true.
        int code = -1;
        if (!app->Start(code)) return nullptr;
        return app;
    }
};

// Binary mode keeps line endings as stored, so comparisons see the exact bytes; a file that cannot
// be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file dialog's name field (selectFile leaves it alone while it has the focus).
QLineEdit* NameField(QFileDialog* files) {
    // The field is found by the object name Qt gives it inside its own widget-based file dialog;
    // the tests type into it directly.
    QLineEdit* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field) qWarning("the file dialog has no name field");
    return field;
}

// A right-click on the selected row.
void OpenContextMenu(CStatusGridView* view) {
    // The point comes from the key of the current index, so the row must be selected first (Select
    // does this) or the click lands on whatever row is current.
    RightClick(view->viewport(), testhome::RowPoint(view, view->GridModel()->Key(view->currentIndex())));
}

// A project "Hall A" (groups 1F, 2F; 1F has site 101 with a link) and "Hall B" (group 1F).
std::string WriteCampus(const std::string& path) {
    // Hall A is model 0 with 1F as group 0 and 2F as group 1; site 101 is (0,0,0) with link "old"
    // and the only desc="" in the text; Hall B is model 1 with just 1F.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                           "  <model id=\"KELDRA\" name=\"Hall A\">\n"
                           "    <group name=\"1F\">\n"
                           "      <site name=\"101\" addr=\"127.0.0.1:9\" link=\"old\" desc=\"\"/>\n"
                           "    </group>\n"
                           "    <group name=\"2F\">\n    </group>\n  </model>\n"
                           "  <model id=\"KELDRA\" name=\"Hall B\">\n"
                           "    <group name=\"1F\">\n    </group>\n  </model>\n</root>\n";
    // Returning the path lets a test write the project and keep its name in one statement.
    return path;
}

// m is the tab, g the group, s the site; s = -1 stands for the group's own row, as the tests use
// it to add sites under a group. Returns null when there is no tab host, no tab m, or the key
// cannot be selected.
CStatusGridView* Select(CMainApp& app, int m, int g, int s) {
    CTabHost* host = app.tabHost();
    if (!host || host->ViewCount() <= m) return nullptr;
    CStatusGridView* view = host->View(m);
    // The tab is made current before selecting, so the right-click that follows hits the view the
    // user would see.
    host->setCurrentWidget(view);
    // Every row is shown before SelectKey, so the selection does not depend on which rows the view
    // was showing.
    view->ShowAllRows();
    if (!view->SelectKey(MakeSiteKey(m, g, s))) return nullptr;
    return view;
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void aNewSiteIsRefusedWhenEmptyOrTakenAndKeptWithItsNoteWhenValid() {
        // The dialog is sent round four times: a taken name, then an empty name, then a valid one
        // with a note, each refusal bringing the same dialog back.
        Home home;
        const std::string project = WriteCampus(home.dir.file("campus.xml"));
        auto app = home.start(project);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        // The group row of 1F in Hall A is selected, so the new site is added to 1F, which already
        // holds 101.
        CStatusGridView* view = Select(*app, 0, 0, -1);
        QVERIFY2(view, "group 1F of Hall A is shown");

        bool sectionsRight = false;
        QString keptText;
        CModalScript script;
        // Each step waits for its window to show, acts on it and hands over to the next step, in
        // the order they are chained.
        script.then(CModalScript::Is<QMenu>(), ChooseEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      // The check runs inside the step because the dialog exists only while the
                      // script is running.
                      sectionsRight = !Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_MODEL")->isEnabled() &&
                                      !Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_GROUP")->isEnabled() &&
                                      Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_SITE")->isVisibleTo(dlg) &&
                                      Control<QLineEdit>(dlg, "IDC_PROPERTIES_EDIT_MODELNAME")->text() == "Hall A" &&
                                      Control<QLineEdit>(dlg, "IDC_PROPERTIES_EDIT_GROUPNAME")->text() == "1F" &&
                                      Control<QComboBox>(dlg, "IDC_PROPERTIES_COMBO_MODEL")->currentText() ==
                                          "TALVO Controller" &&
                                      dlg->windowTitle() == "Properties";
                      // 101 already names site 0 of 1F, so OK is refused with
                      // IDS_MSG_INVALID_SITENAME.
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "101");
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITEADDR", "127.0.0.1:11");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_INVALID_SITENAME"),
                  [&](QWidget* box) {
                      // The message's text is kept to compare it with the exact wording shown to
                      // the user.
                      keptText = static_cast<QMessageBox*>(box)->text();
                      AnswerBox()(box);
                  })
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      keptText += "|" + Control<QLineEdit>(dlg, "IDC_PROPERTIES_EDIT_SITEADDR")->text();
                      // An empty name is refused with a different message, IDS_MSG_EMPTY_FIELD,
                      // answered without checking its text.
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_EMPTY_FIELD"), AnswerBox())
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "103");
                // Enter in the note starts a new line instead of ending the dialog.
                auto* note = Control<QPlainTextEdit>(dlg, "IDC_PROPERTIES_EDIT_SITEDESC");
                note->setFocus();
                QTest::keyClicks(note, "projector");
                QTest::keyClick(note, Qt::Key_Return);
                QTest::keyClicks(note, "screen");
                QTest::keyClick(note, Qt::Key_Return);
                QTest::keyClicks(note, "lift");
                ClickButton(dlg, "IDOK");
            });
        // Every test compares the script's result with an empty string; the script is expected to
        // finish with nothing to report.
        QCOMPARE(script.run([&] { OpenContextMenu(view); }), QString());
        QVERIFY2(sectionsRight, "the parents' sections are shown read-only with their names");
        QCOMPARE(keptText, QStringLiteral("This group already has a site with this name. Please enter another name.|127.0.0.1:11"));

        SITEINFO site;
        // Index 1 of group 0: site 101 holds index 0, so the accepted 103 comes after it.
        QVERIFY(app->core()->Data().model.GetSite(0, 0, 1, site));
        QCOMPARE(QString::fromStdString(site.name), QStringLiteral("103"));
        // The three typed lines are kept as one string with the escape text \r\n written out
        // between them, not as control characters; the project file shows the same text.
        QCOMPARE(QString::fromStdString(site.desc), QStringLiteral("projector\\r\\nscreen\\r\\nlift"));
        const std::string file = ReadFile(project);
        QVERIFY2(file.find("name=\"103\" addr=\"127.0.0.1:11\" link=\"\" desc=\"projector\\r\\nscreen\\r\\nlift\"") !=
                     std::string::npos,
                 file.c_str());
    }

    // The note is stored with escape text in the file and must show as real lines in the dialog;
    // OK with nothing changed still writes the site back with an empty link.
    void editingASiteShowsItsNoteLinesAndOkWithoutChangesEmptiesItsLink() {
        Home home;
        const std::string project = WriteCampus(home.dir.file("campus.xml"));
        {
            std::string text = ReadFile(project);
            // Seven is the length of desc="", the first and only occurrence in the campus file,
            // replaced by a note of three lines in escape form.
            text.replace(text.find("desc=\"\""), 7, "desc=\"one\\r\\ntwo\\r\\nthree\"");
            std::ofstream(project) << text;
        }
        auto app = home.start(project);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        // (0,0,0) selects site 101, the only site in the project.
        CStatusGridView* view = Select(*app, 0, 0, 0);
        QVERIFY(view);
        QString note;
        CModalScript script;
        script.then(CModalScript::Is<QMenu>(), ChooseEntry("IDM_VIEWLISTKELDRA_PROPERTIES"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                note = Control<QPlainTextEdit>(dlg, "IDC_PROPERTIES_EDIT_SITEDESC")->toPlainText();
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(script.run([&] { OpenContextMenu(view); }), QString());
        // The escape text between the stored lines comes back as newline characters in the note
        // field.
        QCOMPARE(note, QStringLiteral("one\ntwo\nthree"));
        const std::string file = ReadFile(project);
        // The link written as "old" comes back empty after OK, while name, address and note stay
        // as they were.
        QVERIFY2(file.find("name=\"101\" addr=\"127.0.0.1:9\" link=\"\" desc=\"one\\r\\ntwo\\r\\nthree\"") !=
                     std::string::npos,
                 file.c_str());
    }

    void tabAndGroupNamesAreRefusedOnlyWhereTheyAreTaken() {
        // Names are checked only within their own parent: a tab's name against the other tabs, a
        // group's against the groups of its tab.
        Home home;
        const std::string project = WriteCampus(home.dir.file("campus.xml"));
        auto app = home.start(project);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        // Group 1F of Hall B is selected, so the context menu offers the tab and group commands
        // from the second tab.
        CStatusGridView* view = Select(*app, 1, 0, -1);
        QVERIFY(view);
        bool tabFormRight = false;
        CModalScript script;
        // A new tab: only its own section; a taken name is refused, another is added.
        script.then(CModalScript::Is<QMenu>(), ChooseEntry("IDM_VIEWLISTKELDRA_NEWMODEL"))
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      // A new tab shows only its own section: the model box is enabled and the
                      // group and site boxes are hidden.
                      tabFormRight = Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_MODEL")->isEnabled() &&
                                     !Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_GROUP")->isVisibleTo(dlg) &&
                                     !Control<QGroupBox>(dlg, "IDC_PROPERTIES_GROUP_SITE")->isVisibleTo(dlg);
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "Hall A");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_INVALID_MODELNAME"), AnswerBox())
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                // "hall a" differs from the taken "Hall A" only in letter case and is accepted, so
                // the check on tab names is case-sensitive.
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "hall a");
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(script.run([&] { OpenContextMenu(view); }), QString());
        QVERIFY(tabFormRight);
        // Two tabs from the file plus the accepted one make three, both in the model and in the
        // tab host.
        QCOMPARE(app->core()->Data().model.GetModelCount(), 3);
        QCOMPARE(app->tabHost()->ViewCount(), 3);

        // "Hall B" (now at position 1) takes a group named like one of "Hall A" but not its own.
        view = Select(*app, 1, 0, -1);
        QVERIFY(view);
        CModalScript groups;
        groups.then(CModalScript::Is<QMenu>(), ChooseEntry("IDM_VIEWLISTKELDRA_NEWGROUP"))
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      // 1F is refused because Hall B already has a group of that name.
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_GROUPNAME", "1F");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_INVALID_GROUPNAME"), AnswerBox())
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                // 2F is accepted in Hall B even though Hall A has a 2F, so group names are checked
                // only inside their own tab.
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_GROUPNAME", "2F");
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(groups.run([&] { OpenContextMenu(view); }), QString());
        QCOMPARE(app->core()->Data().model.GetGroupCount(1), 2);
        // Adding the tab also wrote the project file, which now holds a model named "hall a".
        QVERIFY(ReadFile(project).find("<model id=\"KELDRA\" name=\"hall a\">") != std::string::npos);
    }

    void optionsShowTheSettingsFollowTheEnableRulesAndOkWritesThem() {
        Home home;
        // TERM=10 lies below the dialog's range and TIME is empty, so the dialog must show its own
        // limits and default; USED=0 leaves the shutdown details disabled.
        home.writeSettings("[DEFAULT]\nAPP_STARTUP=1\nTRAY_STARTUP=1\n[SHUTDOWN]\nUSED=0\nTERM=10\nTIME=\n");
        auto app = home.start();
        QVERIFY(app);
        // With APP_STARTUP=1 in the file, the logon entry is written at start, before the dialog
        // opens.
        QVERIFY2(std::filesystem::exists(home.autostart()), "the logon entry follows APP_STARTUP at start");
        bool shown = false, rules = false;
        CModalScript script;
        script.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            shown = Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM")->value() == 30 &&
                    Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNSTART")->time() == QTime(23, 59, 59) &&
                    Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNEND")->time() == QTime(23, 59, 59) &&
                    Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM")->minimum() == 30 &&
                    Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM")->maximum() == 3600 &&
                    !Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNDAY3")->isEnabled() &&
                    dlg->windowTitle() == "Options";
            // Turning start-with-login off disables the tray box without clearing its tick, which
            // is written back as TRAY_STARTUP=1.
            ClickButton(dlg, "IDC_OPTIONS_CHECK_APPSTARTUP");
            auto* tray = Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_TRAYSTARTUP");
            // Switching shutdown on enables its days and times; the log path field stays disabled,
            // as the settings name no log.
            ClickButton(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNUSED");
            rules = !tray->isEnabled() && tray->isChecked() &&
                    Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNDAY3")->isEnabled() &&
                    Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNSTART")->isEnabled() &&
                    !Control<QLineEdit>(dlg, "IDC_OPTIONS_EDIT_LOGPATH")->isEnabled() &&
                    Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_MOTORLOG")->isEnabled();
            // Day 3 is the fourth entry of DAYOFWEEK, so its tick is written as 0,0,0,1,0,0,0.
            ClickButton(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNDAY3");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_ERRORPROJ");
            // The retry period takes typed digits and moves by its arrows.
            auto* term = Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM");
            term->setFocus();
            // Ctrl+A selects the field's text so the typed digits replace the shown 30: 90 is
            // typed, the Up arrow adds one, and the file gets TERM=91.
            QTest::keyClick(term, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(term, "90");
            QTest::keyClick(term, Qt::Key_Up);
            ClickButton(dlg, "IDOK");
        });
        // The options command runs directly through the frame, with no menu in between.
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdAppOptions); }), QString());
        QVERIFY2(shown, "TERM 10 shows 30 in its range, an empty TIME shows 23:59:59 twice");
        QVERIFY2(rules, "the tray box keeps its mark while disabled; the shutdown details follow their switch");

        // OK with start-with-login unticked removes the logon entry that was present at start.
        QVERIFY2(!std::filesystem::exists(home.autostart()), "APP_STARTUP off removes the logon entry");
        const std::string ini = ReadFile(home.settingsFile());
        for (const char* line : {"APP_STARTUP=0", "TRAY_STARTUP=1", "TERM=91", "TIME=23:59:59 ~ 23:59:59",
                                 "DAYOFWEEK=0,0,0,1,0,0,0", "[ERROR]\nPAD=1\nPROJ=1"})
            QVERIFY2(ini.find(line) != std::string::npos, line);
        // OK updates the settings in memory as well as the file.
        QVERIFY2(app->core()->Data().settings.shutdownUsed, "the settings in memory changed too");
        QVERIFY2(app->core()->ErrorWatch().WatchedErrorBits() & 0x01, "projector errors are watched from now on");
    }

    void theAlertsSectionEditsNotificationsTheChimeAndQuietHoursAndRefusesQuietHoursThatNeverBegin() {
        Home home;
        // The file names no alerts, so the dialog shows the built-in defaults for notifications,
        // chime and quiet hours.
        home.writeSettings("[DEFAULT]\nERROR_POPUP=1\n");
        auto app = home.start();
        QVERIFY(app);
        // The frame is shown and exposed so the dialog can become the active window and clicks
        // give its fields the focus.
        app->frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
        const std::string iniBefore = ReadFile(home.settingsFile());
        bool shown = false, rules = false, focused = true;
        QString refusals, typed, unfocused;
        std::string iniWhileRefused;
        // The field is clicked first; a field that did not take the focus is recorded by name,
        // then Ctrl+A selects its text so typing replaces it.
        auto typeInto = [&](QAbstractSpinBox* box, const char* text) {
            if (!testhome::ClickInto(box)) unfocused += box->objectName() + " ";
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        };
        // Each refusal records its message's name and the settings file as it stands while the
        // message is up, then closes the message.
        auto refused = [&](QWidget* box) {
            refusals += box->objectName() + "|";
            iniWhileRefused += ReadFile(home.settingsFile());
            AnswerBox()(box);
        };
        CModalScript script;
        script
            .then(CModalScript::Named("IDD_OPTIONS"),
                  [&](QWidget* dlg) {
                      // focused is set here and ANDed again at the third step, so a failure at
                      // either leaves it false.
                      focused = QTest::qWaitForWindowActive(dlg);
                      // A file without alerts: notifications of failures and the chime every
                      // five minutes; the quiet hours off, offering the night.
                      shown = Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_NOTIFYERROR")->isChecked() &&
                              !Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_NOTIFYEVENT")->isChecked() &&
                              Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_SOUND")->isChecked() &&
                              Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT")->value() == 5 &&
                              !Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_QUIETUSED")->isChecked() &&
                              !Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_QUIETDAY0")->isEnabled() &&
                              !Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETSTART")->isEnabled() &&
                              Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETSTART")->time() == QTime(22, 0) &&
                              Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETEND")->time() == QTime(7, 0);
                      ClickButton(dlg, "IDC_OPTIONS_CHECK_NOTIFYEVENT");
                      // Quiet hours on enables their days and times; the chime off disables its
                      // repeat, and on again enables it.
                      ClickButton(dlg, "IDC_OPTIONS_CHECK_QUIETUSED");
                      ClickButton(dlg, "IDC_OPTIONS_CHECK_SOUND");
                      rules = Control<QCheckBox>(dlg, "IDC_OPTIONS_CHECK_QUIETDAY6")->isEnabled() &&
                              Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETEND")->isEnabled() &&
                              !Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT")->isEnabled();
                      ClickButton(dlg, "IDC_OPTIONS_CHECK_SOUND");
                      rules = rules && Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT")->isEnabled();
                      // 15 replaces the default repeat of 5 and is written as SOUND_REPEAT=15.
                      typeInto(Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT"), "15");
                      // The end typed as the start: quiet hours of no length, and no day ticked.
                      typeInto(Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETEND"), "22:00:00");
                      // With no day ticked OK is refused with IDS_MSG_OPTIONS_QUIET_NODAY before
                      // the equal times are looked at.
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_OPTIONS_QUIET_NODAY"), refused)
            .then(CModalScript::Named("IDD_OPTIONS"),
                  [&](QWidget* dlg) {
                      // Day 6 is the seventh entry, written as QUIET_DAYOFWEEK=0,0,0,0,0,0,1; with
                      // a day ticked the equal start and end are refused next with
                      // IDS_MSG_OPTIONS_QUIET_EMPTY.
                      ClickButton(dlg, "IDC_OPTIONS_CHECK_QUIETDAY6");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_OPTIONS_QUIET_EMPTY"), refused)
            .then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
                dlg->activateWindow(); // as the window manager does when the message closes
                focused = QTest::qWaitForWindowActive(dlg) && focused;
                // 06:30 after a start of 22:00 gives quiet hours across midnight, which OK
                // accepts.
                typeInto(Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETEND"), "06:30:00");
                typed = Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT")->text() + "|" +
                        Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETSTART")->text() + "|" +
                        Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_QUIETEND")->text();
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(script.run([&] {
            // This test opens the dialog from the menu bar, the way a user would, rather than
            // running the command directly.
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), QStringLiteral("IDR_MAINFRM_MENU1"),
                                      QStringLiteral("ID_FILE_APPOPTIONS")));
        }),
                 QString());
        QVERIFY2(focused, "the dialog became the active window");
        QVERIFY2(unfocused.isEmpty(), qPrintable("fields that did not take the focus: " + unfocused));
        QVERIFY2(shown, "the defaults of a file without alerts show");
        QVERIFY2(rules, "the repeat follows the chime, the quiet days and times their switch");
        QCOMPARE(refusals, QStringLiteral("IDS_MSG_OPTIONS_QUIET_NODAY|IDS_MSG_OPTIONS_QUIET_EMPTY|"));
        // Two refusals each read the settings file once; both reads matching the file as it was
        // before proves a refused OK wrote nothing.
        QVERIFY2(iniWhileRefused == iniBefore + iniBefore, "a refused OK stores nothing");
        QCOMPARE(typed, QStringLiteral("15|22:00:00|06:30:00"));

        const std::string ini = ReadFile(home.settingsFile());
        QVERIFY2(ini.find("[ALERTS]\nNOTIFY_ERROR=1\nNOTIFY_EVENT=1\nSOUND=1\nSOUND_REPEAT=15\nQUIET_USED=1\n"
                          "QUIET_DAYOFWEEK=0,0,0,0,0,0,1\nQUIET_TIME=22:00:00 ~ 06:30:00\n") != std::string::npos,
                 ini.c_str());
        const ManagerSettings& s = app->core()->Data().settings;
        // The in-memory settings change as soon as OK is accepted, not only the file.
        QVERIFY2(s.quietUsed && s.notifyEvents && s.soundRepeat == 15, "the alerts take the settings at once");
    }

    void changingTheLogFolderMovesTheNextEventsThere() {
        Home home;
        const std::string first = home.dir.file("log");
        const std::string second = home.dir.file("log2");
        // The new folder is created first so the folder picker can accept it.
        std::filesystem::create_directories(second);
        home.writeSettings("[LOG]\nUSED=1\nPATH=" + first + "\nAPP_INFO=1\n");
        auto app = home.start();
        QVERIFY(app);
        // The start-up event in the first folder shows logging works before the folder is changed.
        QTRY_COMPARE_WITH_TIMEOUT(CountLogRows(first, "Program started"), 1, 10000);
        QString shownPath;
        CModalScript script;
        script
            .then(CModalScript::Named("IDD_OPTIONS"),
                  [&](QWidget* dlg) {
                      shownPath = Control<QLineEdit>(dlg, "IDC_OPTIONS_EDIT_LOGPATH")->text();
                      // The browse button opens the desktop's file dialog, which the next step
                      // answers.
                      ClickButton(dlg, "IDC_OPTIONS_BUTTON_LOGPATH");
                  })
            .then(CModalScript::Is<QFileDialog>(),
                  [&](QWidget* w) {
                      auto* files = static_cast<QFileDialog*>(w);
                      // The dialog is pointed at the home folder and the new folder's full path
                      // typed into its name field.
                      files->setDirectory(QString::fromStdString(home.dir.path()));
                      NameField(files)->setText(QString::fromStdString(second));
                      static_cast<QDialog*>(files)->accept();
                  })
            .then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
                shownPath += "|" + Control<QLineEdit>(dlg, "IDC_OPTIONS_EDIT_LOGPATH")->text();
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdAppOptions); }), QString());
        // The path field shows the first folder before browsing and the chosen one after, joined
        // by "|".
        QCOMPARE(shownPath, QString::fromStdString(first + "|" + second));
        QVERIFY(ReadFile(home.settingsFile()).find("PATH=" + second) != std::string::npos);

        // The next event, a project opened, goes to the new folder only.
        const std::string project = WriteCampus(home.dir.file("campus.xml"));
        QVERIFY(app->core()->Project().OpenProject(project));
        const std::string opened = "Project opened: " + project;
        // Opening a project logs one event; it has to appear once under the new folder and not at
        // all under the old one.
        QTRY_COMPARE_WITH_TIMEOUT(CountLogRows(second, opened), 1, 10000);
        QCOMPARE(CountLogRows(first, opened), 0);
    }

    void aLogFolderGivenAtStartStaysOutOfTheSettingsFile() {
        Home home;
        home.writeSettings("[LOG]\nPATH=/srv/talvo-log\n");
        // home.options() keeps the log folder given at start, so logging goes to home.log()
        // whatever the settings file says.
        auto app = std::make_unique<CMainApp>(home.options()); // logs into home.log()
        int code = -1;
        QVERIFY(app->Start(code));
        CModalScript script;
        script.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            ClickButton(dlg, "IDC_OPTIONS_CHECK_EVENTPOPUP");
            ClickButton(dlg, "IDOK");
        });
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdAppOptions); }), QString());
        const std::string ini = ReadFile(home.settingsFile());
        QVERIFY2(ini.find("EVENT_POPUP=1") != std::string::npos, ini.c_str());
        // OK writes the changed popup setting but leaves the file's own PATH as it was, not
        // replacing it with the folder given at start.
        QVERIFY2(ini.find("PATH=/srv/talvo-log\n") != std::string::npos, ini.c_str());
        // In memory the folder given at start stays in force.
        QCOMPARE(app->core()->Data().settings.logPath, home.log());
    }

    void cancelChangesNothingOnDisk() {
        Home home;
        // The file turns start-with-login on, so a logon entry exists whose content the test can
        // compare after Cancel.
        home.writeSettings("[DEFAULT]\nAPP_STARTUP=1\n[LOG]\nUSED=0\nPATH=" + home.dir.file("log") + "\n");
        auto app = home.start();
        QVERIFY(app);
        const std::string iniBefore = ReadFile(home.settingsFile());
        const std::string entryBefore = ReadFile(home.autostart());
        // A non-empty entry makes the later comparison meaningful: a removed entry would read as
        // an empty string.
        QVERIFY(!entryBefore.empty());
        const std::string logFile = app->core()->LogFilePath();
        // A copy is kept because after is a reference to the live settings and would change with
        // them.
        const ManagerSettings before = app->core()->Data().settings;
        CModalScript script;
        script.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            ClickButton(dlg, "IDC_OPTIONS_CHECK_APPSTARTUP");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_LOGUSED");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNUSED");
            Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNSTART")->setTime(QTime(18, 0));
            Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM")->setValue(90);
            Control<QLineEdit>(dlg, "IDC_OPTIONS_EDIT_LOGPATH")->setText("/nowhere");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_NOTIFYERROR");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_QUIETUSED");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_QUIETDAY2");
            Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SOUNDREPEAT")->setValue(30);
            // Cancel after changes in every section must leave the file, the logon entry, the log
            // file and the in-memory settings as they were.
            ClickButton(dlg, "IDCANCEL");
        });
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdAppOptions); }), QString());
        QCOMPARE(ReadFile(home.settingsFile()), iniBefore);
        QCOMPARE(ReadFile(home.autostart()), entryBefore);
        QCOMPARE(app->core()->LogFilePath(), logFile);
        const ManagerSettings& after = app->core()->Data().settings;
        QCOMPARE(after.appStartup, before.appStartup);
        QCOMPARE(after.logUsed, before.logUsed);
        QCOMPARE(after.shutdownTerm, before.shutdownTerm);
        QCOMPARE(after.shutdownTime, before.shutdownTime);
        QCOMPARE(after.notifyErrors, before.notifyErrors);
        QCOMPARE(after.quietUsed, before.quietUsed);
        QCOMPARE(after.quietDays, before.quietDays);
        QCOMPARE(after.soundRepeat, before.soundRepeat);
    }

    void aNewProjectTakesTheDefaultExtensionAndAsksBeforeReplacingWhatItNames() {
        Home home;
        auto app = home.start();
        QVERIFY(app);
        const std::string folder = home.dir.file("projects");
        std::filesystem::create_directories(folder);
        // The name is typed as a whole path, as an operator would, and the accept button clicked.
        auto chooseName = [&](const std::string& name) {
            // The name is given as a whole path inside the projects folder.
            return qt::ChooseFileName(QString::fromStdString(folder + "/" + name));
        };
        CModalScript script;
        script.then(CModalScript::Is<QFileDialog>(), chooseName("plan"));
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdFileNew); }), QString());
        // "plan" was typed without an extension and the file is created as plan.xml, which also
        // becomes the open project.
        const std::string plan = folder + "/plan.xml";
        QVERIFY2(std::filesystem::exists(plan), "plan became plan.xml");
        QCOMPARE(QString::fromStdString(app->core()->Data().openFile.openPath), QString::fromStdString(plan));

        // "plan" again names the existing plan.xml: the operator is asked, and No keeps it.
        std::ofstream(plan) << "kept";
        CModalScript again;
        again.then(CModalScript::Is<QFileDialog>(), chooseName("plan"))
            .then(CModalScript::Named("IDS_MSG_FILE_REPLACE"), AnswerBox(QMessageBox::No));
        QCOMPARE(again.run([&] { app->frame()->runCommand(frame::kCmdFileNew); }), QString());
        QCOMPARE(QString::fromStdString(ReadFile(plan)), QStringLiteral("kept"));

        // plan.XML keeps its name.
        CModalScript upper;
        // A name that already ends in .XML in capitals gets no second extension, so the extension
        // is matched without regard to case.
        upper.then(CModalScript::Is<QFileDialog>(), chooseName("other.XML"));
        QCOMPARE(upper.run([&] { app->frame()->runCommand(frame::kCmdFileSaveAs); }), QString());
        QVERIFY(std::filesystem::exists(folder + "/other.XML"));
        QVERIFY(!std::filesystem::exists(folder + "/other.XML.xml"));
    }

    void failedLocalFileCommandsSayWhichFileFailed() {
        Home home;
        auto app = home.start();
        QVERIFY(app);
        const std::string folder = home.dir.file("projects");
        // A folder stands where the save would write: the write fails whoever runs the test.
        std::filesystem::create_directories(folder + "/taken.xml");
        // A cut-off XML text, so opening it fails while reading, not while finding the file.
        std::ofstream(folder + "/broken.xml") << "<root><model";
        QString saveText;
        CModalScript script;
        script
            .then(CModalScript::Is<QFileDialog>(),
                  [&](QWidget* w) {
                      auto* files = static_cast<QFileDialog*>(w);
                      files->setDirectory(QString::fromStdString(folder));
                      // "taken" gets the default extension, names the existing taken.xml, and
                      // brings the replace question, answered Yes so the write is tried.
                      NameField(files)->setText(QStringLiteral("taken"));
                      static_cast<QDialog*>(files)->accept();
                  })
            .then(CModalScript::Named("IDS_MSG_FILE_REPLACE"), AnswerBox(QMessageBox::Yes))
            .then(CModalScript::Named("IDS_MSG_FILE_SAVEFAILED"), [&](QWidget* box) {
                saveText = static_cast<QMessageBox*>(box)->text();
                AnswerBox()(box);
            });
        QCOMPARE(script.run([&] { app->frame()->runCommand(frame::kCmdFileNew); }), QString());
        // The message names the full path of the file that could not be written.
        QCOMPARE(saveText, QString::fromStdString("The project file " + folder + "/taken.xml could not be written."));

        QString openText;
        CModalScript open;
        open.then(CModalScript::Is<QFileDialog>(),
                  [&](QWidget* w) {
                      auto* files = static_cast<QFileDialog*>(w);
                      files->setDirectory(QString::fromStdString(folder));
                      NameField(files)->setText(QStringLiteral("broken.xml"));
                      static_cast<QDialog*>(files)->accept();
                  })
            .then(CModalScript::Named("IDS_MSG_FILE_OPENFAILED"), [&](QWidget* box) {
                // For the open failure the title is checked, showing which command failed.
                openText = static_cast<QMessageBox*>(box)->windowTitle();
                AnswerBox()(box);
            });
        QCOMPARE(open.run([&] { app->frame()->runCommand(frame::kCmdFileOpen); }), QString());
        QCOMPARE(openText, QStringLiteral("Open Project"));
        // The failed open leaves the broken file exactly as written.
        QCOMPARE(ReadFile(folder + "/broken.xml"), std::string("<root><model"));
    }
};

// QTEST_MAIN provides main, which runs each private slot as a test; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
