#pragma once
// What the manager's window tests share: a private home for one test (data, registry stores,
// autostart folder, the runtime folder that holds the instance lock, a log folder) and a look
// into the day's event workbook.
#include <stdlib.h>

#include <QDate>

#include <filesystem>

#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/frame/AutoStart.h"
#include "manager/log/XlsLogReader.h"
#include "manager/ui/MainApp.h"

namespace talvo::ui::testhome {

struct Home {
    TempFolder dir;
    Home() {
        setenv("TALVO_USER_CONFIG_DIR", dir.file("config").c_str(), 1);
        setenv("TALVO_MACHINE_DIR", dir.file("machine").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);
        std::filesystem::create_directories(dir.file("run"));
        std::filesystem::create_directories(dir.file("log"));
        std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        SetCommandLine(std::vector<std::string>{});
    }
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

} // namespace talvo::ui::testhome
