#include "utility/ui/MainFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>

#include "utility/ui/firmware/TabPageUPDATE.h"
#include "utility/form/WindowSnap.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/SettingsPages.h"

namespace talvo {

CMainFrm::CMainFrm(IDispatcher& dispatcher, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_form(new CMainForm(dispatcher, this)), m_firmwarePage(new CTabPageUPDATE(m_form->Logic())) {
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setCentralWidget(m_form);
    InstallSettingsPages(*m_form);
    m_form->SetPage(CMainForm::kTabFirmware, m_firmwarePage);
    connect(m_form, &CMainForm::languageApplied, m_firmwarePage, &CTabPageUPDATE::ApplyLanguage);
    // Texts of another language take other room: the frame fits the form again.
    connect(m_form, &CMainForm::languageApplied, this, [this] {
        if (m_fitted) FitForm();
    });
}

void CMainFrm::FitForm() {
    // Let the fixed size go, and let every layout take in the new texts' sizes first (they
    // arrive as posted layout requests), so that the size asked for is what the texts need.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* own = layout()) own->activate();
    setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
}

void CMainFrm::closeEvent(QCloseEvent* event) {
    // A running upload and network settings not yet applied are asked about first.
    if (!m_firmwarePage->Logic().ConfirmClose() || !m_form->Logic().ConfirmPendingEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_fitted) return;
    m_fitted = true;
    // The frame fits the form and keeps that size: no resizing, no maximising.
    FitForm();
}

void CMainFrm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    QScreen* current = screen();
    if (m_snapping || !current) return;
    const QRect frame = frameGeometry();
    const QRect work = current->availableGeometry();
    const SnapRect snapped = SnapToWorkArea({frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                                            {work.left(), work.top(), work.right() + 1, work.bottom() + 1});
    if (snapped.left == frame.left() && snapped.top == frame.top()) return;
    m_snapping = true;
    move(snapped.left, snapped.top);
    m_snapping = false;
}

} // namespace talvo
