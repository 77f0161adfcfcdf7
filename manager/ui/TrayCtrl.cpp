/*
 * Builds the tray icon and its menu for the main frame. Menu actions carry command ids and run
 * them through the frame. Their texts are refreshed from frame::CommandText each time the menu
 * opens. Icon clicks are mapped to a frame::TrayUse, and when frame::TrayUseToggles allows it, the
 * show-window command runs.
 */
#include "manager/ui/TrayCtrl.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "manager/frame/FrameCommands.h"
#include "manager/frame/ShellRules.h"
#include "manager/ui/AppIcon.h"
#include "manager/ui/MainFrm.h"

namespace talvo::ui {

CTrayCtrl::CTrayCtrl(CMainFrm* frame) : QObject(frame), m_frame(frame) {
    m_menu = new QMenu(frame);
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    for (const auto& item : frame::TrayMenu().items) {
        // Only command entries become actions; entries of any other kind are skipped.
        if (item.kind != frame::MenuItem::Command) continue;
        QAction* action = m_menu->addAction(QString());  // texts: updateTexts
        // The command id kept on the action is what updateTexts reads to look up its text.
        action->setData(item.id);
        connect(action, &QAction::triggered, frame, [frame, id = item.id] { frame->runCommand(id); });
        if (item.id == frame::kCmdShowWindow) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            m_menu->setDefaultAction(action);
        }
    }
    // Texts are read again each time the menu opens, so they follow the window's current state.
    connect(m_menu, &QMenu::aboutToShow, this, &CTrayCtrl::updateTexts);
    updateTexts();

    m_icon = new QSystemTrayIcon(AppIcon(), this);
    // The tooltip keeps at most the first 127 characters of the window title.
    m_icon->setToolTip(frame->windowTitle().left(127));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(int(reason)); });
    m_icon->show();
}

CTrayCtrl::~CTrayCtrl() {
    if (m_icon) m_icon->hide();
}

bool CTrayCtrl::shown() const { return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

void CTrayCtrl::activated(int reason) {
    // Trigger maps to Click, DoubleClick to DoubleClick, and any other reason to Other;
    // frame::TrayUseToggles decides which of them show or hide the window.
    const frame::TrayUse use = reason == QSystemTrayIcon::Trigger       ? frame::TrayUse::Click
                               : reason == QSystemTrayIcon::DoubleClick ? frame::TrayUse::DoubleClick
                                                                        : frame::TrayUse::Other;
    if (!frame::TrayUseToggles(use)) return;
    m_frame->runCommand(frame::kCmdShowWindow);
}

void CTrayCtrl::updateTexts() {
    for (QAction* action : m_menu->actions()) {
        std::string text = frame::CommandText(action->data().toInt());
        // An empty text leaves the action's previous text in place.
        if (!text.empty()) action->setText(QString::fromStdString(text));
    }
}

}  // namespace talvo::ui
