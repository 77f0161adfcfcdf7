#pragma once
// Talvoset's one window: a fixed-size frame around the main form, with a caption, a system
// menu and a minimise box only. While it is moved, an edge that comes close inside the work
// area's edge snaps onto it.
#include <QMainWindow>

#include "common/Dispatcher.h"

namespace talvo {

class CMainForm;
class CTabPageUPDATE;

class CMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrm(IDispatcher& dispatcher, QWidget* parent = nullptr);

    CMainForm* Form() const { return m_form; }
    CTabPageUPDATE* FirmwarePage() const { return m_firmwarePage; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // While a firmware upload runs, the operator is asked before the window closes.
    void closeEvent(QCloseEvent* event) override;

private:
    void FitForm();

    CMainForm* m_form;
    CTabPageUPDATE* m_firmwarePage;
    bool m_fitted = false;
    bool m_snapping = false;
};

} // namespace talvo
