// The shared-server dialogs' decisions, driven as the dialogs drive them, against the
// reference server under "php -S": connecting (enable rules, the stored host and code, the
// error on a refused code), the file list, and the four modes with the delete rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/EventLoop.h"
#include "common/LanguageText.h"
#include "common/tests/TempFolder.h"
#include "manager/app/InetFilesForm.h"
#include "manager/app/InetSettingForm.h"
#include "manager/frame/FrameCommands.h"
#include "server/testing/PhpServer.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;

// Upper bound for every RunUntil wait, so a condition that is never reached fails its assertion
// instead of hanging the test.
constexpr auto kWait = 20s;
// The only code the fixture's server is started with, so any other code is refused; ServerFile
// shows that files for it sit in a folder of this same name inside the server's storage.
const std::string kCode = "lecture-rooms";
// Smallest project the tests open: one model holding one group with one site, so GetModelCount and
// GetSiteCount(0, 0) both read 1 once it is loaded, and SaveAs copies are compared with it byte
// for byte.
const char kPlan[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Main\">\n    <group name=\"A\">\n"
    "      <site name=\"101\" addr=\"10.0.0.1\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";

// Stands in for the main window and records what the core tells it, so tests can show that dialog
// errors never reach the main window.
class FakeFrontEnd : public IManagerFrontEnd {
public:
    void ClearView() override {}
    // Counted so that a failed open can be shown to have left the view alone, with the count
    // unchanged.
    void RebuildView() override { ++rebuilds; }
    void ShowOpenPath(const std::string& path) override { shownPath = path; }
    void ShowErrorBox(const std::string& key) override { errorBoxes.push_back(key); }
    void UnreadableProjectKept(const std::string&, const std::string&) override {}
    int ShutDownAll() override { return 0; }
    void OnSitesWithoutLink(const std::string& text) override { sitesWithoutLink.push_back(text); }
    int rebuilds = 0;
    std::vector<std::string> sitesWithoutLink;
    std::string shownPath;
    std::vector<std::string> errorBoxes;
};

// Records what the setting form pushes to its dialog: the latest enable state, how often it was
// shown, and every error in arrival order.
class SettingView : public IInetSettingView {
public:
    void ShowEnableState(const InetSettingEnable& s) override {
        state = s;
        ++shown;
    }
    void ShowErrorBox(const std::string& key) override { errorBoxes.push_back(key); }
    // The key also goes into errorBoxes, so errorBoxes holds every error while errorTexts holds
    // only those that came with text; that is why the unreachable case reads errorBoxes[1] but
    // errorTexts[0].
    void ShowErrorText(const std::string& key, const std::string& text) override {
        errorBoxes.push_back(key);
        errorTexts.push_back(text);
    }
    InetSettingEnable state;
    int shown = 0;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> errorTexts;
};

// Records what the files form shows; Ask replies at once with the preset answer, so a question and
// its reply both happen inside the call that asked.
class FilesView : public IInetFilesView {
public:
    void ShowRows(const std::vector<InetFileRow>& r) override {
        rows = r;
        ++listed;
    }
    void SetFileName(const std::string& name) override { fileName = name; }
    // The reply runs before Ask returns, so the form gets its answer within its own call and tests
    // must set answer beforehand.
    void Ask(const std::string& key, const std::string& text, std::function<void(bool)> reply) override {
        questions.push_back(key);
        questionTexts.push_back(text);
        reply(answer);
    }
    void ShowErrorBox(const std::string& key) override { errorBoxes.push_back(key); }
    void SetBusy(bool b) override { busy = b; }
    void CloseDialog() override { closed = true; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.name);
        return names;
    }
    std::vector<InetFileRow> rows;
    int listed = 0;
    // Starts non-empty so a test can see the form clear the name field after a delete.
    std::string fileName = "typed";
    std::vector<std::string> questions, questionTexts;
    std::vector<std::string> errorBoxes;
    // Defaults to No, so an unplanned question keeps the file it asks about.
    bool answer = false;
    bool busy = false;
    bool closed = false;
};

// Each test gets a fresh PHP server that accepts kCode, a temporary data folder, and a started
// core whose texts are English.
class SharedForms : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = std::make_unique<testing::CPhpServer>(testing::CPhpServer::Options{{kCode}});
        // The server's log is streamed on failure so a start that fails can be diagnosed.
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        ManagerCoreOptions options;
        // dataFolder is given with a trailing slash and logFolder without one; the log test
        // compares logPath with this exact logFolder string.
        options.dataFolder = m_dir.file("data") + "/";
        options.machineKeyPath = m_dir.file("data/machine.key");
        options.logFolder = m_dir.file("log");
        core = std::make_unique<CManagerCore>(loop, options, frontEnd);
        // The language is set before start so that the button and column texts checked below come
        // out in English.
        ASSERT_TRUE(core->Start([](ManagerSettings& s) { s.language = "English"; }));
    }
    // Ends the core first, while the loop, front end, server and temporary folder it uses still
    // exist.
    void TearDown() override { core.reset(); }

    // Runs the loop until done holds or kWait passes; the repeating 20 ms no-op timer gives the
    // loop an event at least that often, so done is rechecked even while nothing else happens.
    bool RunUntil(const std::function<bool()>& done) {
        TimerId tick = loop.startTimer(20ms, true, [] {});
        const bool reached = loop.runUntil(done, kWait);
        loop.stopTimer(tick);
        return reached;
    }
    // True once no kind of shared request runs, checking every kind from 0 up to
    // SharedRequest::Count; used after actions whose end the view does not show.
    bool Idle() {
        return RunUntil([&] {
            for (int kind = 0; kind < static_cast<int>(SharedRequest::Count); ++kind)
                if (core->IsSharedRequestRunning(static_cast<SharedRequest>(kind))) return false;
            return true;
        });
    }
    // Connects the core directly, without a dialog; answered becomes true only on success, so a
    // refused connect fails here by timeout.
    void Connect() {
        bool answered = false;
        ASSERT_TRUE(core->ConnectShared(m_server->Host(), kCode, [&](bool ok) { answered = ok; }));
        ASSERT_TRUE(RunUntil([&] { return answered; }));
    }
    // Where the server keeps a file for kCode, e.g. StorageDir + "/lecture-rooms/plan.xml" for
    // "plan.xml".
    std::string ServerFile(const std::string& name) const { return m_server->StorageDir() + "/" + kCode + "/" + name; }
    // Writes straight into the server's storage, creating the code folder first since no upload
    // may have made it yet.
    void PutOnServer(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(m_server->StorageDir() + "/" + kCode);
        std::ofstream(ServerFile(name), std::ios::binary) << content;
    }
    // Raw bytes of the settings file, compared before and after an action to prove that it wrote
    // nothing.
    std::string SettingsBytes() const { return TempFolder::read(core->Data().SettingsPath()); }

    TempFolder m_dir;
    std::unique_ptr<testing::CPhpServer> m_server;
    CEventLoop loop;
    FakeFrontEnd frontEnd;
    std::unique_ptr<CManagerCore> core;
};

TEST_F(SharedForms, AWrongCodeShowsTheErrorBoxAndKeepsTheStoredHostAndCode) {
    SettingView view;
    CInetSettingForm form(*core, view);
    ASSERT_TRUE(Idle());
    // Before any attempt, connect is enabled and disconnect is not.
    EXPECT_TRUE(form.EnableState().connect);
    EXPECT_FALSE(form.EnableState().disconnect);
    const std::string before = SettingsBytes();

    // A wrong code is still taken as an attempt; its refusal comes later, from the server.
    ASSERT_TRUE(form.Connect(m_server->Host(), "not-a-code"));
    EXPECT_FALSE(view.state.connect) << "no second attempt while one runs";
    EXPECT_FALSE(form.Connect(m_server->Host(), "again"));
    // The refusal arrives asynchronously, so the loop runs until the first error box is shown.
    ASSERT_TRUE(RunUntil([&] { return !view.errorBoxes.empty(); }));
    EXPECT_EQ(view.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_AUTHFAILED"});
    EXPECT_FALSE(core->IsSharedConnected());
    EXPECT_EQ(SettingsBytes(), before) << "the settings file is unchanged";
    // The refused code is not kept in memory either.
    EXPECT_EQ(core->Data().settings.cloudCode, "");
    // After the failure the host, code and connect controls are enabled again and disconnect stays
    // off.
    EXPECT_TRUE(view.state.host && view.state.code && view.state.connect && !view.state.disconnect);

    // A dead server is not taken for a wrong code: the box names why it could not be reached.
    ASSERT_TRUE(form.Connect("127.0.0.1:1", kCode));
    // Waits for a second box, since the first is still in the list.
    ASSERT_TRUE(RunUntil([&] { return view.errorBoxes.size() == 2; }));
    EXPECT_EQ(view.errorBoxes[1], "IDS_MSG_INET_UNREACHABLE");
    ASSERT_EQ(view.errorTexts.size(), 1u);
    EXPECT_NE(view.errorTexts[0].find("127.0.0.1 port 1"), std::string::npos) << view.errorTexts[0];
    EXPECT_EQ(view.errorTexts[0].find(kCode), std::string::npos) << "the reason never shows the code";
    EXPECT_EQ(SettingsBytes(), before);

    // A code longer than the settings hold is refused before anything is sent.
    EXPECT_FALSE(form.Connect(m_server->Host(), std::string(1024, 'c')));
    // The third box is already there without running the loop, and no connect request was started.
    EXPECT_EQ(view.errorBoxes.size(), 3u);
    EXPECT_FALSE(core->IsSharedRequestRunning(SharedRequest::Connect));
}

TEST_F(SharedForms, ARightCodeConnectsStoresHostAndSealedCodeAndDisconnectTurnsTheCommandsOff) {
    SettingView view;
    CInetSettingForm form(*core, view);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(form.Connect(m_server->Host(), kCode));
    // Being connected shows as disconnect becoming enabled.
    ASSERT_TRUE(RunUntil([&] { return view.state.disconnect; }));
    EXPECT_TRUE(view.errorBoxes.empty());
    // While connected, the host, code and connect controls are all disabled.
    EXPECT_FALSE(view.state.host || view.state.code || view.state.connect);
    const std::string stored = SettingsBytes();
    // The host is stored as a HOST= line while the code's text appears nowhere in the file, yet
    // the core holds it in clear in memory.
    EXPECT_NE(stored.find("HOST=" + m_server->Host()), std::string::npos);
    EXPECT_EQ(stored.find(kCode), std::string::npos) << "the code is never written in clear";
    EXPECT_EQ(core->Data().settings.cloudCode, kCode);

    // Command states come from a FrameState alone; with a project open and a connection, all four
    // shared-file commands are enabled.
    frame::FrameState state;
    state.projectOpen = true;
    state.connected = core->IsSharedConnected();
    for (int id : {frame::kCmdInetNew, frame::kCmdInetOpen, frame::kCmdInetSaveAs, frame::kCmdInetDelete})
        EXPECT_TRUE(frame::StateOf(id, state).enabled);
    // Disconnect takes effect at once: the enable state is checked right after the call, without
    // running the loop.
    form.Disconnect();
    EXPECT_TRUE(view.state.host && view.state.code && view.state.connect && !view.state.disconnect);
    state.connected = core->IsSharedConnected();
    for (int id : {frame::kCmdInetNew, frame::kCmdInetOpen, frame::kCmdInetSaveAs, frame::kCmdInetDelete})
        EXPECT_FALSE(frame::StateOf(id, state).enabled) << id;
    // The setting command stays enabled after disconnecting, so the user can connect again.
    EXPECT_TRUE(frame::StateOf(frame::kCmdInetSetting, state).enabled);
    EXPECT_EQ(SettingsBytes(), stored) << "disconnecting keeps the settings";
}

TEST_F(SharedForms, ConnectingKeepsTheLogFolderGivenAtStartOutOfTheSettingsFile) {
    const std::string logFolder = m_dir.file("log");
    // logPath starts as the folder given in the options.
    ASSERT_EQ(core->Data().settings.logPath, logFolder) << "the manager logs where it was told";
    SettingView view;
    CInetSettingForm form(*core, view);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(form.Connect(m_server->Host(), kCode));
    ASSERT_TRUE(RunUntil([&] { return view.state.disconnect; }));
    const std::string stored = SettingsBytes();
    EXPECT_NE(stored.find("HOST=" + m_server->Host()), std::string::npos) << "the connection was stored";
    // Writing the connection must not put the start-time log folder into the file.
    EXPECT_EQ(stored.find(logFolder), std::string::npos) << "[LOG] PATH keeps the file's folder:\n" << stored;
    EXPECT_EQ(core->Data().settings.logPath, logFolder) << "and the manager still logs there";
}

TEST(InetFileRows, ListRepliesBecomeSortedRowsWithGroupedSizes) {
    const std::vector<std::string> items = {
        "plan.xml|2026-12-14 03:00:00|1234567", " Annex.xml | yesterday | 12 ", "four|fields|1|2", "two|fields", "",
        "big.xml|d|999", "thousand.xml|d|1000", "odd.xml|d|not a number"};
    // Each item is "name|date|size"; of these eight, the four-field, two-field and empty items are
    // dropped, leaving five rows sorted by name.
    const std::vector<InetFileRow> rows = InetFileRows(items);
    ASSERT_EQ(rows.size(), 5u) << "items without exactly three fields are left out";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Annex.xml", "12"}, {"big.xml", "999"}, {"odd.xml", "0"}, {"plan.xml", "1,234,567"}, {"thousand.xml", "1,000"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first);
        EXPECT_EQ(rows[i].size, expected[i].second);
    }
    // " Annex.xml | yesterday | 12 " gives name "Annex.xml", date "yesterday" and size "12".
    EXPECT_EQ(rows[0].date, "yesterday") << "fields are trimmed";
    EXPECT_EQ(GroupDigits(0), "0");
    // A negative number keeps its sign in front of the grouped digits.
    EXPECT_EQ(GroupDigits(-1234), "-1,234");
    EXPECT_EQ(GroupDigits(100000), "100,000");
}

TEST(InetFileRows, NamesTheServerNeverMakesAreLeftOut) {
    const std::vector<std::string> items = {
        "plain.xml|d|1",        "esc\x1b[2J.xml|d|1", "bell\x07.xml|d|1", "cr\rin.xml|d|1", "del\x7f.xml|d|1",
        "folder/inner.xml|d|1", "back\\slash.xml|d|1", "|d|1",              "강의실.xml|d|2"};
    std::vector<std::string> names;
    for (const InetFileRow& row : InetFileRows(items))
        names.push_back(row.name);
    // Names with an escape, bell, carriage return or DEL character, with a slash or backslash, or
    // empty are dropped; a non-ASCII UTF-8 name is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"plain.xml", "강의실.xml"}));
}

TEST_F(SharedForms, ButtonTextsAndColumnTitlesComeFromTheLanguage) {
    EXPECT_EQ(InetFilesButtonText(frame::kCmdInetNew), "New");
    EXPECT_EQ(InetFilesButtonText(frame::kCmdInetOpen), "Open");
    // The SaveAs mode's button reads "Save", not "Save As".
    EXPECT_EQ(InetFilesButtonText(frame::kCmdInetSaveAs), "Save");
    EXPECT_EQ(InetFilesButtonText(frame::kCmdInetDelete), "Delete");
    EXPECT_EQ(InetFileColumnTitles(), (std::vector<std::string>{"Name", "Date Modified", "Size"}));
    // The language is global, so the test sets English back to keep later tests unaffected.
    ASSERT_TRUE(SetLanguage("Korean"));
    EXPECT_EQ(InetFilesButtonText(frame::kCmdInetDelete), "삭제");
    ASSERT_TRUE(SetLanguage("English"));
}

TEST_F(SharedForms, NewOpenAndSaveAsNameServerFilesAndCloseTheDialog) {
    Connect();
    PutOnServer("plan.xml", kPlan);
    {
        FilesView view;
        CInetFilesForm form(*core, view, frame::kCmdInetNew);
        // In New mode ServerPath adds ".xml" unless the name already ends with it in any case
        // ("plans.XML" is kept), and returns "" for a name with a slash.
        EXPECT_EQ(form.ServerPath("plans"), "/plans.xml");
        EXPECT_EQ(form.ServerPath("plans.XML"), "/plans.XML");
        EXPECT_EQ(form.ServerPath("a/b"), "") << "a folder in the name would make a local path";
        // The list is fetched asynchronously and arrives through ShowRows.
        form.FillList();
        ASSERT_TRUE(RunUntil([&] { return view.listed == 1; }));
        EXPECT_EQ(view.Names(), std::vector<std::string>{"plan.xml"});
        // An empty name and a name with a slash leave the dialog open.
        form.Confirm("");
        EXPECT_FALSE(view.closed);
        form.Confirm("a/b");
        EXPECT_FALSE(view.closed);
        form.Confirm("plans");
        ASSERT_TRUE(RunUntil([&] { return view.closed; }));
        EXPECT_TRUE(view.questions.empty()) << "a new name goes without a question";
        ASSERT_TRUE(Idle());
        // New writes an empty root project to the server and makes its path the open one.
        EXPECT_EQ(core->Data().openFile.openPath, "/plans.xml");
        EXPECT_EQ(TempFolder::read(ServerFile("plans.xml")),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>\n");
    }
    {
        FilesView view;
        CInetFilesForm form(*core, view, frame::kCmdInetOpen);
        form.Confirm("plan.xml");
        // Confirm sets busy before returning; the reply clears it.
        EXPECT_TRUE(view.busy) << "the button waits for the server";
        ASSERT_TRUE(RunUntil([&] { return view.closed; }));
        EXPECT_FALSE(view.busy);
        EXPECT_EQ(core->Data().model.GetSiteCount(0, 0), 1) << "closed once the project is open";
        EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml");
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(core->IsPollTimerRunning()) << "the server's stamp was taken; changes are polled for";
        // The stamp taken on opening is what the poll timer compares with.
        EXPECT_FALSE(core->Data().openFile.serverStamp.empty());
    }
    {
        FilesView view;
        CInetFilesForm form(*core, view, frame::kCmdInetSaveAs);
        // SaveAs uploads the open project, here plan.xml's content, under the new name, and the
        // open path moves to it.
        form.Confirm("copy");
        ASSERT_TRUE(RunUntil([&] { return view.closed; }));
        ASSERT_TRUE(Idle());
        EXPECT_EQ(core->Data().openFile.openPath, "/copy.xml");
        EXPECT_EQ(TempFolder::read(ServerFile("copy.xml")), kPlan);
    }
    // None of the three modes sent anything to the main window's error box.
    EXPECT_TRUE(frontEnd.errorBoxes.empty());
}

TEST_F(SharedForms, AnOpenThatFailsSaysSoWhileTheDialogStaysOpenAndTheOpenProjectStays) {
    Connect();
    PutOnServer("plan.xml", kPlan);
    PutOnServer("notes.xml", "these are no project");
    // The load and the poll timer come asynchronously, hence the wait below.
    ASSERT_EQ(core->Project().OpenProject("/plan.xml"), 1);
    ASSERT_TRUE(RunUntil([&] { return core->Data().model.GetSiteCount(0, 0) == 1 && core->IsPollTimerRunning(); }));
    const int rebuilds = frontEnd.rebuilds;
    const struct {
        const char* what;
        const char* name;
    } rows[] = {{"a file the server does not have", "missing.xml"}, {"a file that is no project", "notes.xml"}};
    for (const auto& row : rows) {
        FilesView view;
        CInetFilesForm form(*core, view, frame::kCmdInetOpen);
        form.Confirm(row.name);
        ASSERT_TRUE(RunUntil([&] { return !view.errorBoxes.empty(); })) << row.what;
        EXPECT_EQ(view.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"}) << row.what;
        EXPECT_FALSE(view.closed) << row.what;
        EXPECT_FALSE(view.busy) << row.what << ": the button takes the next name";
        EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml") << row.what;
        EXPECT_EQ(core->Data().model.GetSiteCount(0, 0), 1) << row.what;
        EXPECT_EQ(frontEnd.rebuilds, rebuilds) << row.what << ": the view was never emptied";
        EXPECT_TRUE(core->IsPollTimerRunning()) << row.what;
    }
    // A dialog closed before the file came opens nothing.
    {
        FilesView view;
        // Held by pointer so the form can be destroyed while its request runs.
        auto form = std::make_unique<CInetFilesForm>(*core, view, frame::kCmdInetOpen);
        PutOnServer("other.xml", kPlan);
        form->Confirm("other.xml");
        // Destroying the form before the reply; once every request has ended, the open path is
        // still plan.xml.
        form.reset();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml");
    }
    EXPECT_TRUE(frontEnd.errorBoxes.empty()) << "the dialog told, not the main window";
}

TEST_F(SharedForms, NewAndSaveAsOntoAServerNameThatExistsAskFirst) {
    Connect();
    PutOnServer("plan.xml", kPlan);
    PutOnServer("colleague.xml", kPlan);
    ASSERT_EQ(core->Project().OpenProject("/plan.xml"), 1);
    ASSERT_TRUE(RunUntil([&] { return core->Data().model.GetSiteCount(0, 0) == 1; }));
    for (int mode : {frame::kCmdInetNew, frame::kCmdInetSaveAs}) {
        FilesView view;
        // Answers No to the replace question.
        view.answer = false;
        CInetFilesForm form(*core, view, mode);
        form.Confirm("colleague");
        // The question comes only after the server has answered that colleague.xml exists, so the
        // loop must run.
        ASSERT_TRUE(RunUntil([&] { return !view.questions.empty(); })) << mode;
        EXPECT_EQ(view.questions, std::vector<std::string>{"IDS_MSG_INET_REPLACE"});
        // The question names the full file name, with the added extension.
        EXPECT_NE(view.questionTexts[0].find("colleague.xml"), std::string::npos) << view.questionTexts[0];
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(view.closed) << mode << ": No keeps the dialog open";
        EXPECT_EQ(TempFolder::read(ServerFile("colleague.xml")), kPlan) << mode << ": and the colleague's file";
        EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml") << mode;
    }
    FilesView view;
    // Answers Yes: New then overwrites colleague.xml with an empty project.
    view.answer = true;
    CInetFilesForm form(*core, view, frame::kCmdInetNew);
    form.Confirm("colleague");
    ASSERT_TRUE(RunUntil([&] { return view.closed; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(TempFolder::read(ServerFile("colleague.xml")),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>\n")
        << "Yes replaces it";
}

TEST_F(SharedForms, ASaveAsThatFailsSaysSoWhileTheDialogStaysOpen) {
    // A server that takes no file larger than a few bytes.
    testing::CPhpServer tight(testing::CPhpServer::Options{{kCode}, 16});
    ASSERT_TRUE(tight.Start()) << tight.Log();
    bool answered = false;
    // Connects the core to this second server instead of the fixture's.
    ASSERT_TRUE(core->ConnectShared(tight.Host(), kCode, [&](bool ok) { answered = ok; }));
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    // The open project is local, so a failed upload must leave it as the open one.
    const std::string local = m_dir.write("plan.xml", kPlan);
    ASSERT_EQ(core->Project().OpenProject(local), 1);
    FilesView view;
    CInetFilesForm form(*core, view, frame::kCmdInetSaveAs);
    form.Confirm("copy");
    ASSERT_TRUE(RunUntil([&] { return !view.errorBoxes.empty(); }));
    // The upload of kPlan, larger than the 16 this server takes, fails with the save-failed key.
    EXPECT_EQ(view.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_SAVEFAILED"});
    EXPECT_FALSE(view.closed);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(core->Data().openFile.openPath, local) << "the local project stays the open one";
    EXPECT_TRUE(frontEnd.errorBoxes.empty()) << "the dialog told, not the main window";

    // The server gone: the question whether the name is taken finds no answer, and says so.
    tight.Stop();
    // Cleared so that the wait below sees only the new box.
    view.errorBoxes.clear();
    // The same name again, now with the server stopped; the existence check fails and reports
    // save-failed as well.
    form.Confirm("copy");
    ASSERT_TRUE(RunUntil([&] { return !view.errorBoxes.empty(); }));
    EXPECT_EQ(view.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_SAVEFAILED"});
    EXPECT_EQ(core->Data().openFile.openPath, local);
}

TEST_F(SharedForms, DeletingAsksOnlyForTheOpenProjectThenEmptiesTheViewAndKeepsThePath) {
    Connect();
    PutOnServer("plan.xml", kPlan);
    PutOnServer("other.xml", kPlan);
    ASSERT_EQ(core->Project().OpenProject("/plan.xml"), 1);
    // Waits for the model to load and polling to start, since the delete below must stop it.
    ASSERT_TRUE(RunUntil([&] { return core->Data().model.GetModelCount() == 1 && core->IsPollTimerRunning(); }));

    FilesView view;
    CInetFilesForm form(*core, view, frame::kCmdInetDelete);
    // Delete takes the name as given, without adding ".xml".
    EXPECT_EQ(form.ServerPath("other"), "/other") << "no extension is added for delete";
    form.FillList();
    ASSERT_TRUE(RunUntil([&] { return view.listed == 1; }));
    // Deleting a file other than the open project asks nothing, refreshes the list so listed
    // reaches 2, clears the name field and leaves the model loaded.
    form.Confirm("other.xml");
    ASSERT_TRUE(RunUntil([&] { return view.listed == 2; }));
    EXPECT_TRUE(view.questions.empty()) << "another file goes without a question";
    EXPECT_EQ(view.Names(), std::vector<std::string>{"plan.xml"});
    EXPECT_EQ(view.fileName, "");
    EXPECT_FALSE(view.closed) << "the dialog stays open";
    EXPECT_EQ(core->Data().model.GetModelCount(), 1);

    view.fileName = "plan.xml";
    view.answer = false;
    form.Confirm("plan.xml");
    // Since Ask replies at once, the question is recorded right after Confirm; with No nothing is
    // deleted.
    EXPECT_EQ(view.questions, std::vector<std::string>{"IDS_MSG_INET_DELETE0"});
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(std::filesystem::exists(ServerFile("plan.xml"))) << "No keeps the file";

    view.answer = true;
    // With Yes the file is deleted, the list comes back empty, the model is emptied and polling
    // stops, while the open path stays.
    form.Confirm("plan.xml");
    ASSERT_TRUE(RunUntil([&] { return view.listed == 3; }));
    EXPECT_FALSE(std::filesystem::exists(ServerFile("plan.xml")));
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(core->Data().model.GetModelCount(), 0) << "the view is emptied";
    EXPECT_FALSE(core->IsPollTimerRunning());
    EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml") << "the open path is kept";

    // A delete the server refuses changes nothing and shows nothing.
    form.Confirm("missing.xml");
    // A refused delete does not refresh the list, so listed stays at 3.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(view.listed, 3);
    EXPECT_TRUE(frontEnd.errorBoxes.empty());
}

}  // namespace
}  // namespace talvo
