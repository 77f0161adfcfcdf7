#pragma once
// The manager's main window: menu bar with the command table and its keys, status bar with the
// version, path and message panes, the error and log panes as dock widgets around the central
// view, the tray icon, and the close box that hides the window to the tray (or minimises it
// where the desktop has no tray). Its placement, panes and dock layout are kept between
// starts. Decisions live in manager/frame; this class shows them and forwards the operator's
// input.
#include <QMainWindow>

#include <functional>
#include <map>
#include <string>

#include "manager/frame/FrameCommands.h"

class QDockWidget;
class QLabel;
class QMenu;
class QAction;
class QActionGroup;

namespace talvo::ui {

class CTrayCtrl;

// What the frame asks of the manager behind it.
class IFrameBackend {
public:
    virtual ~IFrameBackend() = default;
    // Whether a project is open and whether the shared server is connected.
    virtual void FillFrameState(frame::FrameState& state) const = 0;
    // A command the frame does not handle itself (project and shared-server commands,
    // options); false when nothing handles it.
    virtual bool RunCommand(int id) = 0;
    // The program ends (exit command or language change): called once, before the window goes.
    virtual void ExitProgram() = 0;
};

class CMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrm(QWidget* parent = nullptr);
    ~CMainFrm() override;

    void setBackend(IFrameBackend* backend) { m_backend = backend; }
    IFrameBackend* backend() const { return m_backend; }

    // Seams for the tab host and the panes.
    void setCentralView(QWidget* view);
    QDockWidget* errorDock() const { return m_errorDock; }
    QDockWidget* logDock() const { return m_logDock; }
    CTrayCtrl* tray() const { return m_tray; }

    // A handler for one command in place of the backend's.
    void setCommandHandler(int id, std::function<void()> handler);
    // Runs a command as if chosen from a menu.
    void runCommand(int id);

    // The path pane: the display text of the open project, or the closed state when empty.
    void showOpenPath(const std::string& path, bool sharedProject);
    QString pathPaneText() const;
    QString pathPaneToolTip() const;
    QString versionPaneText() const;
    // A message for the operator in its own pane, kept until the next one replaces it (the
    // version and path panes stay in view).
    void showStatusMessage(const QString& text);
    QString statusMessage() const;

    // The look shown and the one marked in the menu (0 when the stored value was unknown).
    int lookId() const { return m_lookId; }
    int markedLookId() const { return m_markedLookId; }
    // Shows the look and stores its id.
    void setLook(int id);

    // The show-or-hide command (301).
    void toggleWindow();
    bool maximizedLast() const { return m_maximized; }
    // Whether the tray icon is shown in a tray now (without one the close box minimises).
    bool trayShown() const;

    // The state the enable and mark rules see now.
    frame::FrameState frameState() const;
    // The menu action of a command (null when none).
    QAction* commandAction(int id) const;
    // Puts the language texts and the enable and mark state on every item of the menu.
    void updateMenu(QMenu* menu);
    QList<QMenu*> topMenus() const { return m_topMenus; }
    // The language names of the language menu, in menu order.
    const std::vector<std::string>& languageNames() const { return m_languageNames; }

    // Puts the window's saved placement, panes and dock layout back; without a saved one the
    // window takes its default size. False when there was none.
    bool restorePlacement();

signals:
    // Emitted once when the program ends through the exit command.
    void exitRequested();
    // The window was maximised (true) or restored (false).
    void maximizedChanged(bool maximized);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void buildPanes();
    void buildLanguageMenu(QMenu* menu);
    QMenu* buildMenu(const QString& titleKey, const std::vector<frame::MenuItem>& items, QWidget* parent);
    QAction* addCommand(QMenu* menu, int id);
    QActionGroup* radioGroup(int id);
    void onCommand(int id);
    void chooseLanguage(int id);
    void exitProgram();
    void togglePane(QWidget* pane);
    void savePlacement();

    IFrameBackend* m_backend = nullptr;
    std::map<int, QAction*> m_actions;
    QActionGroup* m_lookGroup = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    std::map<int, std::function<void()>> m_handlers;
    QList<QMenu*> m_topMenus;
    std::vector<std::string> m_languageNames;
    int m_languageId = 0;
    QLabel* m_versionPane = nullptr;
    QLabel* m_pathPane = nullptr;
    QLabel* m_messagePane = nullptr;
    QDockWidget* m_errorDock = nullptr;
    QDockWidget* m_logDock = nullptr;
    CTrayCtrl* m_tray = nullptr;
    int m_lookId = 0;
    int m_markedLookId = 0;
    int m_officeScheme = 226;
    bool m_minimized = false;
    bool m_maximized = false;
    bool m_exiting = false;
};

}  // namespace talvo::ui
