#pragma once
// What the manager's window tests share: a private home for one test (home folder, data,
// registry stores, autostart folder, the runtime folder that holds the instance lock, a log
// folder), a look into the day's event workbook, and where the operator points in a grid.
#include <stdlib.h>

#include <QDate>
#include <QAbstractSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <memory>

#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/frame/AutoStart.h"
#include "manager/log/XlsLogReader.h"
#include "manager/grid/GridCells.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"

namespace talvo::ui::testhome {

struct Home {
    TempFolder dir;
    Home() {
        setenv("TALVO_USER_CONFIG_DIR", dir.file("config").c_str(), 1);
        setenv("TALVO_MACHINE_DIR", dir.file("machine").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
        std::filesystem::create_directories(home());
        setenv("HOME", home().c_str(), 1);
        std::filesystem::create_directories(dir.file("run"));
        std::filesystem::create_directories(dir.file("log"));
        std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        SetCommandLine(std::vector<std::string>{});
    }
    std::string home() const { return dir.file("home"); }
    std::string data() const { return dir.file("data") + "/"; }
    std::string log() const { return dir.file("log"); }
    // The manager in this home, logging into log().
    AppOptions options(const std::string& language = "English") const {
        AppOptions o;
        o.dataFolder = data();
        o.logFolder = log();
        o.language = language;
        o.exeName = "talvomon";
        return o;
    }
    std::string autostart() const { return frame::AutoStartEntryPath(frame::AutoStartFolder()); }
};

// A started manager, or null.
inline std::unique_ptr<CMainApp> StartManager(AppOptions options) {
    auto app = std::make_unique<CMainApp>(std::move(options));
    int code = -1;
    if (!app->Start(code)) return nullptr;
    return app;
}

// The status grid of the tab with this name (null when there is none).
inline CStatusGridView* Grid(CMainApp& app, const std::string& tab) {
    CTabHost* host = app.tabHost();
    for (int i = 0; host && i < host->ViewCount(); ++i)
        if (host->View(i)->GridModel()->TabName() == tab) return host->View(i);
    return nullptr;
}

// The grid's row with this key (a site's or a group's), at the column; invalid when there is none.
inline QModelIndex RowIndex(CStatusGridView* view, uint32_t key, int column = grid::kColSite) {
    CStatusGridModel* model = view->GridModel();
    const SiteKeyParts parts = SplitSiteKey(key);
    const QModelIndex row = parts.site < 0 && parts.group >= 0 ? model->index(parts.group, 0, model->TabIndexRow())
                                                               : model->FindRow(key);
    return row.isValid() && model->Key(row) == key ? row.siblingAtColumn(column) : QModelIndex();
}

// Where the operator points at the row with this key: the middle of its name cell, in the
// grid's viewport (a null point when the row is not there).
inline QPoint RowPoint(CStatusGridView* view, uint32_t key) {
    const QModelIndex row = RowIndex(view, key);
    if (!row.isValid()) return QPoint();
    view->scrollTo(row);
    return view->visualRect(row).center();
}

// The text the grid shows in a column of the row with this key ("" when there is no such row).
inline QString CellText(CStatusGridView* view, uint32_t key, int column) {
    return RowIndex(view, key, column).data().toString();
}

// A point of the grid's viewport below its last row.
inline QPoint BelowRows(CStatusGridView* view) {
    return QPoint(view->viewport()->width() / 2, view->viewport()->height() - 4);
}

// Rows of today's workbook in the folder whose description is the text (-1: no workbook).
inline int CountLogRows(const std::string& folder, const std::string& text) {
    const std::string day = QDate::currentDate().toString("yyyyMMdd").toStdString();
    std::vector<LogRow> rows;
    if (!ReadLogWorkbook(TempFolder::read(folder + "/" + day + ".xls"), rows)) return -1;
    int n = 0;
    for (const auto& row : rows)
        if (row[7] == text) ++n;
    return n;
}

// A click at the start of a spin or time field's text gives its box the focus, so typed keys go
// there; false when the focus did not come.
inline bool ClickInto(QAbstractSpinBox* box) {
    QLineEdit* field = box->findChild<QLineEdit*>();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
    return QTest::qWaitFor([box] { return box->hasFocus(); }, 5000);
}

} // namespace talvo::ui::testhome
