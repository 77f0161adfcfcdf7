#pragma once
// Talvomon's application: start-up in its fixed order (folders, single instance, the embedded
// font, settings, language and event log, the main frame, hidden or shown, the logon entry,
// then the shared-server connection and the last project), and the exit through the exit
// command. It joins the manager's composition (CManagerCore) and the main frame.
#include <QFont>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/qt/QtDispatcher.h"
#include "manager/app/ManagerCore.h"
#include "manager/grid/GridCells.h"
#include "manager/ui/MainFrm.h"

namespace talvo {
class CSiteLinkTable;
}

namespace talvo::ui {

class CSingleInstance;
class CTabHost;
class CErrorPane;
class CLogPane;
class CWindowPopup;
class CPropertyDialogs;
class CAlertDialogs;
class CAlertDesk;

// The part of the window that shows the project's sites (the tab host with its grids): it
// owns the site rows and their links.
class ISiteView {
public:
    virtual ~ISiteView() = default;
    virtual void ClearView() = 0;
    virtual void RebuildView() = 0;
    // System power off to every site with a link; the number of sites.
    virtual int ShutDownAll() = 0;
};

struct AppOptions {
    std::string dataFolder;   // empty: the manager's data folder
    std::string logFolder;    // empty: as the settings say
    std::string projectPath;  // empty: the last-opened project
    std::string language;     // empty: as the settings say
    std::string exeName;      // empty: the executable's name (names the instance socket)
    // Changes the loaded settings in memory before they are used (tests, the demo).
    std::function<void(ManagerSettings&)> adjustSettings;
    std::chrono::milliseconds pollInterval{60000};
};

class CMainApp : public QObject, public IFrameBackend, public IManagerFrontEnd {
    Q_OBJECT
public:
    explicit CMainApp(AppOptions options = AppOptions{});
    ~CMainApp() override;

    // Runs start-up. False when the program ends at once with exitCode (a second start: 0).
    bool Start(int& exitCode);

    CMainFrm* frame() const { return m_frame.get(); }
    CManagerCore* core() const { return m_core.get(); }
    CQtDispatcher& dispatcher() { return m_dispatcher; }
    CTabHost* tabHost() const { return m_tabHost; }
    CAlertDesk* alertDesk() const { return m_alertDesk.get(); }
    CErrorPane* errorPane() const { return m_errorPane; }
    CLogPane* logPane() const { return m_logPane; }
    const QFont& uiFont() const { return m_uiFont; }
    const QFont& uiBoldFont() const { return m_uiBoldFont; }
    // Replaces the plain site rows by the window's own view of the sites.
    void setSiteView(ISiteView* view);
    // Whether the first project step (shared server, last project) has run.
    bool opened() const { return m_opened; }

    // IFrameBackend
    void FillFrameState(frame::FrameState& state) const override;
    bool RunCommand(int id) override;
    void ExitProgram() override;

    // IManagerFrontEnd
    void ClearView() override;
    void RebuildView() override;
    void ShowOpenPath(const std::string& path) override;
    void ShowErrorBox(const std::string& textKey) override;
    void UnreadableProjectKept(const std::string& path, const std::string& keptPath) override;
    int ShutDownAll() override;
    void OnLogError(const std::string& message) override;
    void OnSitesWithoutLink(const std::string& text) override;
    void OnSharedStateChanged() override;
    void SharedEditKept(KeptEdit why, const std::string& slashName, const std::string& keptAs) override;

signals:
    void projectOpened();
    // The shared-server connection or a request's running state changed.
    void sharedStateChanged();

private:
    // The tab host with its status grids in the middle, the error and log panes in their docks.
    void buildSiteViews();
    void chooseLocalFile(int id);
    // The shared-server commands (settings dialog, file dialog in its four modes).
    void runInetCommand(int id);
    void openLogFolder();
    void showOptions();

    AppOptions m_options;
    CQtDispatcher m_dispatcher;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CMainFrm> m_frame;
    std::unique_ptr<CManagerCore> m_core;
    std::unique_ptr<CSiteLinkTable> m_plainRows;
    ISiteView* m_siteView = nullptr;
    grid::GridTexts m_gridTexts;
    CTabHost* m_tabHost = nullptr;
    CErrorPane* m_errorPane = nullptr;
    CLogPane* m_logPane = nullptr;
    std::unique_ptr<CWindowPopup> m_popup;
    std::unique_ptr<CPropertyDialogs> m_propertyDialogs;
    std::unique_ptr<CAlertDialogs> m_alertDialogs;
    std::unique_ptr<CAlertDesk> m_alertDesk;
    std::unique_ptr<ISiteView> m_tabView;
    QFont m_uiFont;
    QFont m_uiBoldFont;
    bool m_opened = false;
    bool m_exited = false;
};

}  // namespace talvo::ui
