/*
 * Tests build a CGridFixture with a number of simulated controllers and an optional script, check
 * started, lay out rooms with AddRooms, then call Open. Open builds the panes and a tab host whose
 * saves, dialogs and setup launches are captured in the fixture. ViewNamed, RowOf, Cell and
 * Connected read the grids through their models, while Writes and Received read what each
 * controller got. CScriptedDialogs answers edits from queues and records questions and notices,
 * and WaitFor keeps events flowing while a condition is polled.
 */
#pragma once
// Helpers for the grid's window tests: a campus of simulated rooms, the manager pieces the grid
// works with, scripted dialogs, and a bounded wait that keeps the Qt event loop running.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/LanguageText.h"
#include "common/qt/QtDispatcher.h"
#include "manager/grid/GridDialogs.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/model/Data.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/grid/WindowPopup.h"
#include "sim/keldra/KeldraSimulator.h"

namespace gridtest {

using namespace std::chrono_literals;

// Runs the event loop until pred holds or the time is up.
inline bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s) {
    // Polls every 5 ms with the event loop running; returns false once timeout has passed without
    // pred holding.
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeout.count()) return false;
        QTest::qWait(5);
    }
    return true;
}

// The language files of the build folder (where the programs find them).
inline void UseBuiltLanguage(const std::string& name = "English") {
    talvo::LanguageSource source;
    source.subFolder = "manager";
    talvo::SetLanguageSource(source);
    // The language is set after the source, so it is looked up there.
    talvo::SetLanguage(name);
}

// Answers the grid's dialogs from queues the test fills; an empty queue answers cancel.
class CScriptedDialogs : public talvo::grid::IGridDialogs {
public:
    // Each edit takes the next queued answer and reports OK. An empty queue reports cancel and
    // leaves the fields unchanged.
    bool EditModel(int, talvo::grid::ModelFields& fields) override {
        if (models.empty()) return false;
        fields = models.front();
        models.pop_front();
        return true;
    }
    bool EditGroup(int, int, std::string& name) override {
        if (groups.empty()) return false;
        name = groups.front();
        groups.pop_front();
        return true;
    }
    bool EditSite(int, int, int, talvo::grid::SiteFields& fields) override {
        if (sites.empty()) return false;
        fields = sites.front();
        sites.pop_front();
        return true;
    }
    // Records the question as "message | caption" and gives every question the same answer,
    // answerYes.
    bool Ask(const std::string&, const std::string& message, const std::string& caption) override {
        questions.push_back(message + " | " + caption);
        return answerYes;
    }
    // Notices are kept as "textKey: message"; the caption is dropped.
    void Tell(const std::string& textKey, const std::string& message, const std::string&) override {
        notices.push_back(textKey + ": " + message);
    }
    std::deque<talvo::grid::ModelFields> models;
    std::deque<std::string> groups;
    std::deque<talvo::grid::SiteFields> sites;
    std::vector<std::string> questions;
    std::vector<std::string> notices;
    bool answerYes = true;
};

// A room to lay out. An empty site only makes sure the tab and group exist, and controller -1
// gives a site without an address.
struct RoomPlan {
    std::string tab, group, site;
    int controller; // simulator index, -1 for no address
};

// Simulated rooms, a site model naming them, and the manager's pieces around a tab host.
class CGridFixture {
public:
    // eventSettings and recorder are built from data and errorWatch, which are declared earlier
    // and so already exist. A failed start is left in started and startError for the test to
    // assert on.
    explicit CGridFixture(int controllers, std::vector<talvo::sim::ScriptEntry> script = {})
        : eventSettings(data.settings), recorder(eventSettings, errorWatch) {
        talvo::sim::KeldraSimOptions options;
        options.count = controllers;
        options.script = std::move(script);
        sim = std::make_unique<talvo::sim::CKeldraSimulator>(options);
        std::string error;
        started = sim->Start(&error);
        startError = error;
        data.settings.errorProj = true;
        data.settings.errorMem = true;
        errorWatch.Set(true, true, true, true);
    }
    // The tab host, built with both panes, goes first, then the panes. The simulator stops only
    // after the grids that used its links are gone.
    ~CGridFixture() {
        host.reset();
        errorPane.reset();
        logPane.reset();
        if (sim) sim->Stop();
    }

    // The given controller's port on the local host, or an empty address for a negative
    // controller.
    std::string Address(int controller) const {
        return controller < 0 ? std::string() : "127.0.0.1:" + std::to_string(sim->GetPort(controller));
    }
    // Lays rooms out like a project: tabs and groups are made on first mention and found again by
    // name, using the scratch members tabInfo and groupInfo. A scan that finds nothing stops at
    // the count. Each site's note is "note of" followed by its name.
    void AddRooms(const std::vector<RoomPlan>& rooms) {
        auto& model = data.model;
        for (const RoomPlan& r : rooms) {
            if (model.IsModelNameFree(r.tab, -1)) model.AddModel(r.tab);
            int m = 0;
            // The comma operator fills tabInfo before the name is compared.
            while (m < model.GetModelCount() && (model.GetModel(m, tabInfo), tabInfo.name != r.tab))
                ++m;
            if (model.IsGroupNameFree(talvo::MODEL_TYPE_KELDRA, m, r.group, -1)) model.AddGroup(m, r.group);
            int g = 0;
            while (g < model.GetGroupCount(m) && (model.GetGroup(m, g, groupInfo), groupInfo.name != r.group))
                ++g;
            if (!r.site.empty()) model.AddSite(m, g, r.site, Address(r.controller), "", "note of " + r.site);
        }
    }
    // Builds the panes and the tab host, then opens every tab as a project open does.
    void Open() {
        // The texts are loaded here, after the test has chosen its language.
        texts = talvo::grid::LoadGridTexts();
        errorPane = std::make_unique<talvo::ui::CErrorPane>(data.model);
        logPane = std::make_unique<talvo::ui::CLogPane>();
        recorder.SetErrorPane(errorPane.get());
        data.openFile.openPath = "/tmp/campus.xml";
        // The save hook counts calls into saves. The setup hook records each address and reports
        // the start as done. Alerts stay null, so the grid's menu offers no alert commands.
        talvo::ui::TabHostContext context{talvo::ui::GridServices{dispatcher, recorder, errorWatch, texts}, data,
                                          [this] { return ++saves; }, &dialogs,
                                          [this](const std::string& address) {
                                              launched.push_back(address);
                                              return 1;
                                          }};
        // One tab per model is created and none is activated, as when a project is opened.
        host = std::make_unique<talvo::ui::CTabHost>(context, errorPane.get(), logPane.get());
        host->resize(1200, 600);
        host->CreateAllTabs();
        host->show();
    }
    // The first tab whose grid carries this tab name, or null.
    talvo::ui::CStatusGridView* ViewNamed(const std::string& tab) const {
        for (int i = 0; i < host->ViewCount(); ++i)
            if (host->View(i)->GridModel()->TabName() == tab) return host->View(i);
        return nullptr;
    }
    // Walks the tab row's groups and their sites. It returns the site matching these group and
    // site names or, for an empty site, the group row whose title equals group; otherwise an
    // invalid index. A group's sites are checked before its title.
    QModelIndex RowOf(talvo::ui::CStatusGridView* view, const std::string& group, const std::string& site) const {
        auto* model = view->GridModel();
        QModelIndex tab = model->TabIndexRow();
        for (int g = 0; g < model->rowCount(tab); ++g) {
            QModelIndex groupIndex = model->index(g, 0, tab);
            for (int r = 0; r < model->rowCount(groupIndex); ++r) {
                QModelIndex row = model->index(r, 0, groupIndex);
                const auto* info = model->SiteInfo(row);
                if (info && info->group == group && info->site == site) return row;
            }
            if (site.empty() && model->data(groupIndex, talvo::ui::CStatusGridModel::TitleRole).toString() ==
                                    QString::fromStdString(group))
                return groupIndex;
        }
        return QModelIndex();
    }
    std::string Cell(talvo::ui::CStatusGridView* view, const QModelIndex& row, int column) const {
        return view->GridModel()->data(row.siblingAtColumn(column)).toString().toStdString();
    }
    // Counts only once the System column shows text, so a link that is up but has not yet filled
    // the row still reads false.
    bool Connected(talvo::ui::CStatusGridView* view, const QModelIndex& row) const {
        CKELDRA* site = view->GridModel()->Site(row);
        return site && site->GetLink() && site->GetLink()->IsConnected() && !Cell(view, row, talvo::grid::kColSystem).empty();
    }
    // Memory writes one controller received, as (address, data).
    std::vector<std::pair<uint32_t, uint8_t>> Writes(int controller) const {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (const auto& m : sim->GetReceived(controller))
            if (m.code == 26) out.push_back({m.address, m.data});
        return out;
    }
    // True when any message with this code reached the controller.
    bool Received(int controller, uint8_t code) const {
        for (const auto& m : sim->GetReceived(controller))
            if (m.code == code) return true;
        return false;
    }

    talvo::CQtDispatcher dispatcher;
    talvo::CData data{"/tmp/talvo-grid-test-unused/", "talvomon", "/tmp/talvo-grid-test-unused/key"};
    talvo::keldra::CErrorWatchSettings errorWatch;
    // Declared after data, which the constructor passes to it.
    talvo::keldra::CManagerEventSettings eventSettings;
    talvo::keldra::CEventRecorder recorder;
    talvo::grid::GridTexts texts;
    CScriptedDialogs dialogs;
    std::unique_ptr<talvo::sim::CKeldraSimulator> sim;
    bool started = false;
    std::string startError;
    std::unique_ptr<talvo::ui::CErrorPane> errorPane;
    std::unique_ptr<talvo::ui::CLogPane> logPane;
    std::unique_ptr<talvo::ui::CTabHost> host;
    int saves = 0;
    std::vector<std::string> launched;

private:
    // Scratch records for the name scans in AddRooms.
    talvo::MODELINFO tabInfo;
    talvo::GROUPINFO groupInfo;
};

} // namespace gridtest
