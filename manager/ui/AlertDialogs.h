#pragma once
// The acknowledge and maintenance dialogs (Designer forms) and the window's implementation of
// the alert commands' dialogs. They show and collect the fields; checks and effects live in
// manager/alerts.
#include <QDialog>
#include <memory>

#include "manager/alerts/AlertCommands.h"

namespace Ui {
class CAcknowledgeDlg;
class CMaintenanceDlg;
} // namespace Ui

namespace talvo::ui {

class CAcknowledgeDlg : public QDialog {
    Q_OBJECT
public:
    CAcknowledgeDlg(const std::string& what, const alerts::AckFields& fields, QWidget* parent = nullptr);
    ~CAcknowledgeDlg() override;
    alerts::AckFields Fields() const;
    void accept() override;

private:
    std::unique_ptr<Ui::CAcknowledgeDlg> m_ui;
};

class CMaintenanceDlg : public QDialog {
    Q_OBJECT
public:
    CMaintenanceDlg(const std::string& what, const alerts::MaintenanceFields& fields, alerts::Seconds now,
                    QWidget* parent = nullptr);
    ~CMaintenanceDlg() override;
    alerts::MaintenanceFields Fields() const;
    void accept() override;

private:
    std::unique_ptr<Ui::CMaintenanceDlg> m_ui;
    alerts::Seconds m_now;
};

class CAlertDialogs : public alerts::IAlertDialogs {
public:
    explicit CAlertDialogs(QWidget* parent) : m_parent(parent) {}
    bool EditAck(const std::string& what, alerts::AckFields& fields) override;
    bool EditMaintenance(const std::string& what, alerts::MaintenanceFields& fields) override;

private:
    QWidget* m_parent;
};

} // namespace talvo::ui
