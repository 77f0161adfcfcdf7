#include "manager/ui/MainFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "manager/frame/AppLook.h"
#include "manager/frame/ShellRules.h"
#include "manager/ui/AboutDlg.h"
#include "manager/ui/AppIcon.h"
#include "manager/ui/LookStyles.h"
#include "manager/ui/TrayCtrl.h"

namespace talvo::ui {

namespace {

QString Text(const std::string& key) { return QString::fromStdString(LoadText(key)); }

// Width of the path pane with and without a project, and of the version pane.
constexpr int kPathWidthOpen = 4000;
constexpr int kPathWidthClosed = 500;
constexpr int kVersionWidth = 140;

}  // namespace

CMainFrm::CMainFrm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Talvomon"));
    setWindowIcon(AppIcon());

    const frame::LookChoice look = frame::ResolveLook(frame::CFrameProfile::LoadLook(), m_officeScheme);
    m_lookId = look.lookId;
    m_markedLookId = look.markedId;
    ApplyLook(m_lookId, this);

    m_tray = new CTrayCtrl(this);
    buildMenus();
    buildStatusBar();
    buildPanes();
    showOpenPath(std::string(), false);
    resize(1024, 700);
}

CMainFrm::~CMainFrm() = default;

void CMainFrm::buildMenus() {
    for (const auto& spec : frame::MainMenus()) {
        QMenu* menu = buildMenu(QString::fromStdString(spec.titleKey), spec.items, menuBar());
        menuBar()->addMenu(menu);
        m_topMenus.append(menu);
    }
}

QMenu* CMainFrm::buildMenu(const QString& titleKey, const std::vector<frame::MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(titleKey);
    // Pop-up titles are set once, when the frame is made.
    menu->setTitle(Text(titleKey.toStdString()));
    for (const auto& item : items) {
        switch (item.kind) {
            case frame::MenuItem::Command:
                addCommand(menu, item.id);
                break;
            case frame::MenuItem::Separator:
                menu->addSeparator();
                break;
            case frame::MenuItem::Popup:
                menu->addMenu(buildMenu(QString::fromStdString(item.titleKey), item.items, menu));
                break;
            case frame::MenuItem::LanguageList:
                buildLanguageMenu(menu);
                break;
        }
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
    return menu;
}

QActionGroup* CMainFrm::radioGroup(int id) {
    // Looks and languages are radio items; at most one of each group carries the mark.
    const bool look = id >= frame::kCmdLookFirst && id <= frame::kCmdLookLast;
    QActionGroup*& group = look ? m_lookGroup : m_languageGroup;
    if (!group) {
        group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    return group;
}

QAction* CMainFrm::addCommand(QMenu* menu, int id) {
    const frame::CommandInfo* info = frame::FindCommand(id);
    // The text comes from the language (English when a file lacks it), never the key.
    QAction* action = menu->addAction(QString());
    action->setObjectName(info ? QString::fromLatin1(info->textKey) : QString::number(id));
    action->setData(id);
    frame::CommandState state = frame::StateOf(id, frame::FrameState{});
    action->setCheckable(state.radio || id == frame::kCmdViewError || id == frame::kCmdViewLog ||
                         id == frame::kCmdViewStatusBar);
    if (state.radio) radioGroup(id)->addAction(action);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions[id] = action;
    const std::string text = frame::CommandText(id);
    if (!text.empty()) action->setText(QString::fromStdString(text));
    return action;
}

void CMainFrm::buildLanguageMenu(QMenu* menu) {
    frame::LanguageMenu languages = frame::BuildLanguageMenu(ListLanguageNames(), GetLanguageName());
    m_languageNames = languages.names;
    m_languageId = languages.currentId;
    for (size_t i = 0; i < languages.names.size(); ++i) {
        const int id = frame::kCmdLanguageFirst + int(i);
        QAction* action = menu->addAction(QString::fromStdString(languages.names[i]));
        action->setObjectName(QStringLiteral("LANGUAGE_") + QString::fromStdString(languages.names[i]));
        action->setData(id);
        action->setCheckable(true);
        radioGroup(id)->addAction(action);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        m_actions[id] = action;
    }
}

void CMainFrm::buildStatusBar() {
    m_versionPane = new QLabel(this);
    m_versionPane->setObjectName(QStringLiteral("ID_INDICATOR_VER"));
    m_versionPane->setMinimumWidth(kVersionWidth);
    m_versionPane->setText(QString::fromStdString(FormatText("ID_INDICATOR_VER", GetVersionText())));
    m_pathPane = new QLabel(this);
    m_pathPane->setObjectName(QStringLiteral("ID_INDICATOR_PATH"));
    m_pathPane->setTextInteractionFlags(Qt::NoTextInteraction);
    statusBar()->addWidget(m_versionPane);
    statusBar()->addWidget(m_pathPane, 1);
}

void CMainFrm::buildPanes() {
    m_errorDock = new QDockWidget(this);
    m_errorDock->setObjectName(QStringLiteral("ErrorPane"));
    m_errorDock->setWindowTitle(QString::fromStdString(TextAfterLastBreak("ID_VIEW_ERROR")));
    m_errorDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                             QDockWidget::DockWidgetFloatable);
    m_errorDock->setWidget(new QWidget(m_errorDock));
    addDockWidget(Qt::LeftDockWidgetArea, m_errorDock);
    resizeDocks({m_errorDock}, {200}, Qt::Horizontal);

    m_logDock = new QDockWidget(this);
    m_logDock->setObjectName(QStringLiteral("LogPane"));
    m_logDock->setWindowTitle(QString::fromStdString(TextAfterLastBreak("ID_VIEW_LOG")));
    m_logDock->setFeatures(m_errorDock->features());
    m_logDock->setWidget(new QWidget(m_logDock));
    addDockWidget(Qt::BottomDockWidgetArea, m_logDock);
    resizeDocks({m_logDock}, {100}, Qt::Vertical);

    // Until the tab host takes its place: an empty sunken view.
    auto* central = new QFrame(this);
    central->setObjectName(QStringLiteral("CentralView"));
    central->setFrameShape(QFrame::StyledPanel);
    central->setFrameShadow(QFrame::Sunken);
    central->setBackgroundRole(QPalette::Base);
    central->setAutoFillBackground(true);
    setCentralWidget(central);
}

void CMainFrm::setCentralView(QWidget* view) { setCentralWidget(view); }

void CMainFrm::setCommandHandler(int id, std::function<void()> handler) { m_handlers[id] = std::move(handler); }

frame::FrameState CMainFrm::frameState() const {
    frame::FrameState state;
    if (m_backend) m_backend->FillFrameState(state);
    state.lookId = m_markedLookId;
    state.languageId = m_languageId;
    state.errorPaneVisible = m_errorDock && !m_errorDock->isHidden();
    state.logPaneVisible = m_logDock && !m_logDock->isHidden();
    state.statusBarVisible = !statusBar()->isHidden();
    return state;
}

QAction* CMainFrm::commandAction(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrm::updateMenu(QMenu* menu) {
    const frame::FrameState state = frameState();
    for (QAction* action : menu->actions()) {
        if (action->menu() || action->isSeparator()) continue;
        const int id = action->data().toInt();
        const std::string text = frame::CommandText(id);
        if (!text.empty()) action->setText(QString::fromStdString(text));
        const frame::CommandState s = frame::StateOf(id, state);
        action->setEnabled(s.enabled);
        if (action->isCheckable()) action->setChecked(s.checked);
    }
}

void CMainFrm::runCommand(int id) {
    // A command chosen while its menu item is disabled (a stale menu, a shortcut) does nothing.
    if (!frame::StateOf(id, frameState()).enabled) return;
    auto handler = m_handlers.find(id);
    if (handler != m_handlers.end()) {
        handler->second();
        return;
    }
    onCommand(id);
}

void CMainFrm::onCommand(int id) {
    if (id >= frame::kCmdLookFirst && id <= frame::kCmdLookLast) {
        setLook(id);
        return;
    }
    if (id >= frame::kCmdLanguageFirst && id <= frame::kCmdLanguageLast) {
        chooseLanguage(id);
        return;
    }
    switch (id) {
        case frame::kCmdViewError:
            togglePane(m_errorDock);
            return;
        case frame::kCmdViewLog:
            togglePane(m_logDock);
            return;
        case frame::kCmdViewStatusBar:
            togglePane(statusBar());
            return;
        case frame::kCmdShowWindow:
            toggleWindow();
            return;
        case frame::kCmdAppAbout: {
            CAboutDlg about(this);
            about.exec();
            return;
        }
        case frame::kCmdAppExit:
            exitProgram();
            return;
        default:
            if (m_backend) m_backend->RunCommand(id);
            return;
    }
}

void CMainFrm::togglePane(QWidget* pane) { pane->setVisible(pane->isHidden()); }

void CMainFrm::setLook(int id) {
    if (!frame::IsLookId(id)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lookId = id;
    m_markedLookId = id;
    if (id >= frame::kLookOffice2007Blue) m_officeScheme = id;
    ApplyLook(id, this);
    update();
    frame::CFrameProfile::StoreLook(id);
    QApplication::restoreOverrideCursor();
}

void CMainFrm::chooseLanguage(int id) {
    if (id == m_languageId) return;
    const size_t index = size_t(id - frame::kCmdLanguageFirst);
    if (index >= m_languageNames.size()) return;
    const QString message = QString::fromStdString(TextBeforeLastBreak("IDS_MSG_LANGUAGE_CHANGE"));
    const QString caption = QString::fromStdString(TextAfterLastBreak("IDS_MSG_LANGUAGE_CHANGE"));
    QMessageBox box(QMessageBox::Question, caption, message, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("IDS_MSG_LANGUAGE_CHANGE"));
    if (box.exec() != QMessageBox::Ok) return;
    SetLanguage(m_languageNames[index]);
    QMetaObject::invokeMethod(this, [this] { runCommand(frame::kCmdAppExit); }, Qt::QueuedConnection);
}

void CMainFrm::exitProgram() {
    if (m_exiting) return;
    m_exiting = true;
    savePlacement();
    if (m_backend) m_backend->ExitProgram();
    emit exitRequested();
    close();
}

void CMainFrm::toggleWindow() {
    switch (frame::ToggleWindow(isVisible(), isMinimized(), m_maximized)) {
        case frame::WindowAction::Hide:
            hide();
            break;
        case frame::WindowAction::Restore:
            showNormal();
            break;
        case frame::WindowAction::ShowMaximized:
            showMaximized();
            raise();
            activateWindow();
            break;
        case frame::WindowAction::ShowNormal:
            showNormal();
            raise();
            activateWindow();
            break;
    }
}

void CMainFrm::showOpenPath(const std::string& path, bool sharedProject) {
    if (path.empty()) {
        m_pathPane->setText(Text("ID_INDICATOR_CLOSE"));
        m_pathPane->setToolTip(QString());
        m_pathPane->setMaximumWidth(kPathWidthClosed);
        statusBar()->update();
        return;
    }
    const QString display = QString::fromStdString(frame::OpenPathDisplay(path, sharedProject));
    m_pathPane->setText(QString::fromStdString(FormatText("ID_INDICATOR_PATH", display.toStdString())));
    m_pathPane->setToolTip(display);
    m_pathPane->setMaximumWidth(kPathWidthOpen);
}

void CMainFrm::showStatusMessage(const QString& text) { statusBar()->showMessage(text); }
QString CMainFrm::statusMessage() const { return statusBar()->currentMessage(); }

QString CMainFrm::pathPaneText() const { return m_pathPane->text(); }
QString CMainFrm::pathPaneToolTip() const { return m_pathPane->toolTip(); }
QString CMainFrm::versionPaneText() const { return m_versionPane->text(); }

void CMainFrm::closeEvent(QCloseEvent* event) {
    // The close box hides the window while the tray icon is there; only the exit command ends.
    if (!m_exiting && m_tray) {
        event->ignore();
        savePlacement();
        hide();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        m_minimized = isMinimized();
        if (windowState() & Qt::WindowMaximized)
            m_maximized = true;
        else if (!(windowState() & Qt::WindowMinimized))
            m_maximized = false;
    }
    QMainWindow::changeEvent(event);
}

void CMainFrm::savePlacement() {
    const QByteArray geometry = saveGeometry();
    frame::CFrameProfile::StorePlacement(std::string(geometry.constData(), size_t(geometry.size())));
}

bool CMainFrm::restorePlacement() {
    const std::string bytes = frame::CFrameProfile::LoadPlacement();
    if (bytes.empty()) return false;
    return restoreGeometry(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

}  // namespace talvo::ui
