/*
 * Two edit dialogs, one for acknowledging an alarm and one for planning maintenance, load the
 * given fields and let the user change them. Each refuses OK while the alerts module's check
 * returns a warning key. CAlertDialogs runs each dialog modally and writes the fields back only
 * when it is accepted, so a cancel leaves the caller's values as they were.
 */
#include "manager/ui/AlertDialogs.h"

#include <QDateTime>
#include <QPushButton>

#include "common/qt/FormTexts.h"
#include "manager/ui/WarningBox.h"
#include "ui_AcknowledgeDlg.h"
#include "ui_MaintenanceDlg.h"

namespace talvo::ui {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// OK and Cancel close the dialog and carry the names the language files and tests know them by.
void WireButtons(QDialog* dialog, QDialogButtonBox* buttons) {
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
}

} // namespace

CAcknowledgeDlg::CAcknowledgeDlg(const std::string& what, const alerts::AckFields& fields, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CAcknowledgeDlg>()) {
    m_ui->setupUi(this);
    qt::ApplyFormTexts(this);
    m_ui->IDC_ACK_WHAT->setText(Q(what));
    m_ui->IDC_ACK_EDIT_NOTE->setText(Q(fields.note));
    m_ui->IDC_ACK_RADIO_FIXED->setChecked(fields.untilFixed);
    m_ui->IDC_ACK_RADIO_HOURS->setChecked(!fields.untilFixed);
    m_ui->IDC_ACK_SPIN_HOURS->setValue(fields.hours);
    // The hours spin box is enabled only while the hours choice is checked, both here at start and
    // after each toggle of that radio button.
    m_ui->IDC_ACK_SPIN_HOURS->setEnabled(!fields.untilFixed);
    connect(m_ui->IDC_ACK_RADIO_HOURS, &QRadioButton::toggled, m_ui->IDC_ACK_SPIN_HOURS, &QWidget::setEnabled);
    WireButtons(this, m_ui->IDC_ACK_BUTTONS);
    m_ui->IDC_ACK_EDIT_NOTE->setFocus();
}

CAcknowledgeDlg::~CAcknowledgeDlg() = default;

alerts::AckFields CAcknowledgeDlg::Fields() const {
    alerts::AckFields f;
    f.note = m_ui->IDC_ACK_EDIT_NOTE->text().toStdString();
    f.untilFixed = m_ui->IDC_ACK_RADIO_FIXED->isChecked();
    // Hours are read even when until-fixed is chosen, so the caller gets back the last value
    // shown.
    f.hours = m_ui->IDC_ACK_SPIN_HOURS->value();
    return f;
}

void CAcknowledgeDlg::accept() {
    const std::string wrong = alerts::CheckAckFields(Fields());
    // A non-empty result is a text key: the warning is shown and the dialog stays open so the user
    // can correct the fields.
    if (!wrong.empty()) return ShowKeyedWarning(this, wrong);
    QDialog::accept();
}

CMaintenanceDlg::CMaintenanceDlg(const std::string& what, const alerts::MaintenanceFields& fields,
                                 alerts::Seconds now, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CMaintenanceDlg>()), m_now(now) {
    m_ui->setupUi(this);
    qt::ApplyFormTexts(this);
    m_ui->IDC_MAINT_WHAT->setText(Q(what));
    m_ui->IDC_MAINT_EDIT_NOTE->setText(Q(fields.note));
    m_ui->IDC_MAINT_RADIO_NOW->setChecked(fields.fromNow);
    m_ui->IDC_MAINT_RADIO_PLANNED->setChecked(!fields.fromNow);
    // A zero start or end counts as unset. The start falls back to now and the end to two hours
    // later, so now at 1000 gives an end of 8200.
    m_ui->IDC_MAINT_DATETIME_START->setDateTime(QDateTime::fromSecsSinceEpoch(fields.start ? fields.start : now));
    m_ui->IDC_MAINT_DATETIME_START->setEnabled(!fields.fromNow);
    m_ui->IDC_MAINT_DATETIME_END->setDateTime(QDateTime::fromSecsSinceEpoch(fields.end ? fields.end : now + 7200));
    m_ui->IDC_MAINT_CHECK_SHUTDOWN->setChecked(fields.shutDownAnyway);
    // As in the acknowledge dialog, the start time can be edited only while the planned choice is
    // checked.
    connect(m_ui->IDC_MAINT_RADIO_PLANNED, &QRadioButton::toggled, m_ui->IDC_MAINT_DATETIME_START,
            &QWidget::setEnabled);
    WireButtons(this, m_ui->IDC_MAINT_BUTTONS);
    m_ui->IDC_MAINT_EDIT_NOTE->setFocus();
}

CMaintenanceDlg::~CMaintenanceDlg() = default;

alerts::MaintenanceFields CMaintenanceDlg::Fields() const {
    alerts::MaintenanceFields f;
    f.note = m_ui->IDC_MAINT_EDIT_NOTE->text().toStdString();
    f.fromNow = m_ui->IDC_MAINT_RADIO_NOW->isChecked();
    f.start = m_ui->IDC_MAINT_DATETIME_START->dateTime().toSecsSinceEpoch();
    f.end = m_ui->IDC_MAINT_DATETIME_END->dateTime().toSecsSinceEpoch();
    f.shutDownAnyway = m_ui->IDC_MAINT_CHECK_SHUTDOWN->isChecked();
    return f;
}

void CMaintenanceDlg::accept() {
    // The check compares against the time given at construction, not the clock at the moment OK is
    // pressed.
    const std::string wrong = alerts::CheckMaintenanceFields(Fields(), m_now);
    if (!wrong.empty()) return ShowKeyedWarning(this, wrong);
    QDialog::accept();
}

bool CAlertDialogs::EditAck(const std::string& what, alerts::AckFields& fields) {
    CAcknowledgeDlg dialog(what, fields, m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Fields();
    return true;
}

bool CAlertDialogs::EditMaintenance(const std::string& what, alerts::MaintenanceFields& fields) {
    CMaintenanceDlg dialog(what, fields, fields.start, m_parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    fields = dialog.Fields();
    return true;
}

} // namespace talvo::ui
