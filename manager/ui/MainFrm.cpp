/*
 * Builds the main window's menus, status panes and docks, and routes every command through one
 * gate. Menus come from the frame's command table. Each action carries its command id and is
 * refreshed from frameState() each time its menu is about to show. runCommand checks the same
 * enable rule, then tries a registered handler, then the window's own commands, then the backend.
 * Placement, dock layout and status bar visibility are saved whenever the close box hides or
 * minimises the window and on exit; restorePlacement puts them back. closeEvent asks the frame
 * rules whether to hide, minimise or close, given whether exit has begun and whether a tray shows.
 */
#include "manager/ui/MainFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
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

// Looks a text up by its language key and converts it to a QString.
QString Text(const std::string& key) { return QString::fromStdString(LoadText(key)); }

// Width of the path pane with and without a project, and of the version pane.
constexpr int kPathWidthOpen = 4000;
constexpr int kPathWidthClosed = 500;
constexpr int kVersionWidth = 140;
// The window's size before the operator chose one: every column of the grid shows on a
// 1280 x 800 screen.
constexpr QSize kDefaultSize(1280, 800);

}  // namespace

// The look is applied before the tray, menus and panes are made, and the path pane starts in its
// closed state. The default size set last may later be replaced by restorePlacement.
CMainFrm::CMainFrm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Talvomon"));
    setWindowIcon(AppIcon());

    // The look to show and the look to mark can differ: the mark is 0 when the stored value was
    // unknown.
    const frame::LookChoice look = frame::ResolveLook(frame::CFrameProfile::LoadLook(), m_officeScheme);
    m_lookId = look.lookId;
    m_markedLookId = look.markedId;
    ApplyLook(m_lookId, this);

    m_tray = new CTrayCtrl(this);
    buildMenus();
    buildStatusBar();
    buildPanes();
    showOpenPath(std::string(), false);
    resize(kDefaultSize);
}

CMainFrm::~CMainFrm() = default;

// Each top menu in the table is built with its sub-menus and kept in m_topMenus, in table order.
void CMainFrm::buildMenus() {
    for (const auto& spec : frame::MainMenus()) {
        QMenu* menu = buildMenu(QString::fromStdString(spec.titleKey), spec.items, menuBar());
        menuBar()->addMenu(menu);
        m_topMenus.append(menu);
    }
}

// Builds depth first, and the title key doubles as the menu's object name. Every menu, at each
// level, refreshes its own items on aboutToShow, so texts and enable states are current each time
// it opens, not only when it was built.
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

// Ids in the look range go to the look group and every other radio id to the language group. Each
// group is made on first use. ExclusiveOptional lets a group have no checked item, as when the
// marked look is 0.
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

// The action is named after its text key, or its number when the table lacks the id. Checkability
// is fixed here, from the radio flag under an empty FrameState plus the three pane toggles.
// Triggering goes through runCommand, so a shortcut meets the same enable check as a menu click.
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
    QList<QKeySequence> keys;
    // Keys are parsed in portable text form, so the table's key strings read the same on every
    // platform.
    for (const std::string& key : frame::CommandShortcuts(id))
        keys << QKeySequence::fromString(QString::fromStdString(key), QKeySequence::PortableText);
    action->setShortcuts(keys);
    m_actions[id] = action;
    const std::string text = frame::CommandText(id);
    // An empty command text leaves the action blank until updateMenu fills it.
    if (!text.empty()) action->setText(QString::fromStdString(text));
    return action;
}

// Name i gets id kCmdLanguageFirst + i, so chooseLanguage maps an id back by subtraction: the
// third name gets kCmdLanguageFirst + 2, which is index 2. m_languageNames is replaced each time
// this runs.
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

// Panes go left to right: version (at least kVersionWidth wide), path, then message with stretch
// 1, so the message pane takes the space left over.
void CMainFrm::buildStatusBar() {
    m_versionPane = new QLabel(this);
    m_versionPane->setObjectName(QStringLiteral("ID_INDICATOR_VER"));
    m_versionPane->setMinimumWidth(kVersionWidth);
    m_versionPane->setText(QString::fromStdString(FormatText("ID_INDICATOR_VER", GetVersionText())));
    m_pathPane = new QLabel(this);
    m_pathPane->setObjectName(QStringLiteral("ID_INDICATOR_PATH"));
    m_pathPane->setTextInteractionFlags(Qt::NoTextInteraction);
    // Messages have a pane of their own: the bar's own messages would cover the other panes
    // and vanish after a while.
    m_messagePane = new QLabel(this);
    m_messagePane->setObjectName(QStringLiteral("MessagePane"));
    m_messagePane->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_versionPane);
    statusBar()->addWidget(m_pathPane);
    statusBar()->addWidget(m_messagePane, 1);
}

// The tooltip repeats the text, so a message clipped by the pane's width can still be read whole.
void CMainFrm::showStatusMessage(const QString& text) {
    m_messagePane->setText(text);
    m_messagePane->setToolTip(text);
}

QString CMainFrm::statusMessage() const { return m_messagePane->text(); }

// The log dock copies the error dock's features. Starting sizes are 200 wide for the error dock on
// the left and 100 high for the log dock at the bottom. Each dock holds an empty placeholder
// widget.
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

// The window takes ownership of the view, and the previous central widget, such as the sunken
// placeholder, is deleted.
void CMainFrm::setCentralView(QWidget* view) { setCentralWidget(view); }

// A handler here takes precedence over onCommand and the backend for its id. Registering the same
// id again replaces the earlier handler.
void CMainFrm::setCommandHandler(int id, std::function<void()> handler) { m_handlers[id] = std::move(handler); }

// The backend fills its part first. The look, language and pane fields are then written from the
// window itself, over whatever the backend put there.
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

// Sub-menu entries and separators are skipped, since sub-menus refresh on their own aboutToShow.
// Only checkable actions take a mark, so the checked flag is ignored for plain commands.
void CMainFrm::updateMenu(QMenu* menu) {
    const frame::FrameState state = frameState();
    for (QAction* action : menu->actions()) {
        if (action->menu() || action->isSeparator()) continue;
        // The id stored by addCommand or buildLanguageMenu.
        const int id = action->data().toInt();
        const std::string text = frame::CommandText(id);
        if (!text.empty()) action->setText(QString::fromStdString(text));
        const frame::CommandState s = frame::StateOf(id, state);
        action->setEnabled(s.enabled);
        if (action->isCheckable()) action->setChecked(s.checked);
    }
}

// Dispatch order: the enable rule, then a handler from setCommandHandler, then onCommand.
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

// Looks and languages are matched by id range before the switch. Ids the window does not handle go
// to the backend, and nothing happens when no backend is set.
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

// Used for both docks and the status bar, whose visibility frameState reads back for the check
// marks.
void CMainFrm::togglePane(QWidget* pane) { pane->setVisible(pane->isHidden()); }

// Ids that are not looks are ignored. Ids from kLookOffice2007Blue upward are also kept as the
// office scheme. The wait cursor covers applying and storing, and the choice is written to the
// profile at once.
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

// Choosing the current language, or an id past the list, does nothing. After the operator
// confirms, the language is stored and the exit command is queued rather than run here, so it runs
// from the event loop after the box and the triggering action have returned.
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

// m_exiting ensures the placement is saved, the backend told and exitRequested emitted at most
// once. It is set before close() so closeEvent sees that the program is ending.
void CMainFrm::exitProgram() {
    if (m_exiting) return;
    m_exiting = true;
    savePlacement();
    if (m_backend) m_backend->ExitProgram();
    emit exitRequested();
    close();
}

void CMainFrm::toggleWindow() {
    // The frame rules choose among four outcomes from visibility, the minimised state and
    // m_maximized. Both showing cases also raise and activate the window.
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

// With no path, the pane shows the closed text, has no tooltip and takes the narrow width limit.
// Otherwise it shows the formatted text with the wide limit. The tooltip is the plain path for a
// local project and the same text for a shared one.
void CMainFrm::showOpenPath(const std::string& path, bool sharedProject) {
    const frame::PathPane pane = frame::PathPaneOf(path, sharedProject);
    if (path.empty()) {
        m_pathPane->setText(Text(pane.formatKey));
        m_pathPane->setToolTip(QString());
        m_pathPane->setMaximumWidth(kPathWidthClosed);
        statusBar()->update();
        return;
    }
    const QString text = QString::fromStdString(FormatText(pane.formatKey, pane.argument));
    m_pathPane->setText(text);
    m_pathPane->setToolTip(sharedProject ? text : QString::fromStdString(pane.argument));
    m_pathPane->setMaximumWidth(kPathWidthOpen);
}

QString CMainFrm::pathPaneText() const { return m_pathPane->text(); }
QString CMainFrm::pathPaneToolTip() const { return m_pathPane->toolTip(); }
QString CMainFrm::versionPaneText() const { return m_versionPane->text(); }

bool CMainFrm::trayShown() const { return m_tray && m_tray->shown(); }

// Hiding and minimising both save the placement first, so the layout is kept even when the program
// later ends without passing through here.
void CMainFrm::closeEvent(QCloseEvent* event) {
    // Only the exit command ends the program: the close box hides the window to the tray, or
    // minimises it where there is no tray to bring it back from.
    switch (frame::CloseBoxAction(m_exiting, trayShown())) {
        case frame::CloseAction::Hide:
            event->ignore();
            savePlacement();
            hide();
            return;
        case frame::CloseAction::Minimize:
            event->ignore();
            savePlacement();
            showMinimized();
            return;
        case frame::CloseAction::Close:
            QMainWindow::closeEvent(event);
            return;
    }
}

// A minimised state leaves m_maximized as it was; only a state that is neither maximised nor
// minimised clears it. So a window minimised from maximised still counts as maximised, and the
// signal fires only on a real change.
void CMainFrm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        m_minimized = isMinimized();
        const bool before = m_maximized;
        if (windowState() & Qt::WindowMaximized)
            m_maximized = true;
        else if (!(windowState() & Qt::WindowMinimized))
            m_maximized = false;
        if (m_maximized != before) emit maximizedChanged(m_maximized);
    }
    QMainWindow::changeEvent(event);
}

namespace {

// The copies go by explicit length, so zero bytes inside the saved geometry and state survive.
std::string Bytes(const QByteArray& data) { return std::string(data.constData(), size_t(data.size())); }
QByteArray Bytes(const std::string& data) { return QByteArray(data.data(), qsizetype(data.size())); }

}  // namespace

void CMainFrm::savePlacement() {
    frame::CFrameProfile::StorePlacement(Bytes(saveGeometry()));
    // Which panes show and where they are docked (or float) go with it.
    frame::CFrameProfile::StoreLayout(Bytes(saveState()));
    frame::CFrameProfile::StoreStatusBarShown(!statusBar()->isHidden());
}

// Dock layout and status bar visibility are restored before the geometry. An empty or rejected
// geometry leaves the default size bounded by the screen's free area: with 1024 x 740 free, 1280 x
// 800 becomes 1024 x 740.
bool CMainFrm::restorePlacement() {
    const std::string layout = frame::CFrameProfile::LoadLayout();
    if (!layout.empty()) restoreState(Bytes(layout));
    statusBar()->setVisible(frame::CFrameProfile::LoadStatusBarShown());
    const std::string placement = frame::CFrameProfile::LoadPlacement();
    if (!placement.empty() && restoreGeometry(Bytes(placement))) return true;
    // No saved placement: the default size, kept inside the screen's free area.
    if (QScreen* screen = this->screen()) resize(kDefaultSize.boundedTo(screen->availableGeometry().size()));
    return false;
}

}  // namespace talvo::ui
