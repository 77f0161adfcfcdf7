#pragma once
// Talvoset's one window: a fixed-size frame around the main form, with a caption, a system
// menu and a minimise box only. While it is moved, an edge that comes close inside the work
// area's edge snaps onto it.
#include <QMainWindow>

#include "common/Dispatcher.h"

namespace talvo {

class CMainForm;

class CMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrm(IDispatcher& dispatcher, QWidget* parent = nullptr);

    CMainForm* Form() const { return m_form; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    CMainForm* m_form;
    bool m_fitted = false;
    bool m_snapping = false;
};

} // namespace talvo
