/*
 * Builds the shared-server settings dialog from its Designer form and gives itself to a
 * CInetSettingForm as that form's view. The form supplies the stored host and code, sets which
 * edits and buttons are enabled through ShowEnableState, and reports failures through the two
 * error methods. Both error methods open a window-modal box that deletes itself. refresh lets
 * other code make the form recompute the state after the connection changes elsewhere.
 */
#include "manager/ui/InetSettingDlg.h"

#include "common/qt/FormTexts.h"
#include "manager/model/ManagerSettings.h"
#include "manager/ui/AppIcon.h"
#include "manager/ui/InetMessageBox.h"
#include "ui_InetSettingDlg.h"

namespace talvo::ui {

CDlgInetSetting::CDlgInetSetting(CManagerCore& core, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgInetSetting>()) {
    m_ui->setupUi(this);
    qt::ApplyFormTexts(this);
    setWindowIcon(AppIcon());
    // Lines the language leaves empty take no room.
    for (QLabel* line : {m_ui->IDC_INETSETTING_STATIC_DESC3, m_ui->IDC_INETSETTING_STATIC_DESC4})
        line->setVisible(!line->text().isEmpty());
    // The settings hold 1023 characters of each.
    m_ui->IDC_INETSETTING_EDIT_HOST->setMaxLength(int(kCloudCapacity - 1));
    m_ui->IDC_INETSETTING_EDIT_CODE->setMaxLength(int(kCloudCapacity - 1));

    m_form = std::make_unique<CInetSettingForm>(core, static_cast<IInetSettingView&>(*this));
    // The edits are filled from the stored values before the first Refresh, so they show the saved
    // connection.
    m_ui->IDC_INETSETTING_EDIT_HOST->setText(QString::fromStdString(m_form->StoredHost()));
    m_ui->IDC_INETSETTING_EDIT_CODE->setText(QString::fromStdString(m_form->StoredCode()));
    connect(m_ui->IDC_INETSETTING_BUTTON_CONNECT, &QPushButton::clicked, this, [this] {
        // Host and code are read at click time, so the form always gets what is in the edits.
        m_form->Connect(m_ui->IDC_INETSETTING_EDIT_HOST->text().toStdString(),
                        m_ui->IDC_INETSETTING_EDIT_CODE->text().toStdString());
    });
    connect(m_ui->IDC_INETSETTING_BUTTON_DISCONNECT, &QPushButton::clicked, this, [this] { m_form->Disconnect(); });
    // Sets the initial enabled state of the edits and buttons.
    m_form->Refresh();
    // A fixed size constraint makes the dialog follow the layout's size hint, so hidden
    // description lines shrink it; the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgInetSetting::~CDlgInetSetting() = default;

void CDlgInetSetting::refresh() { m_form->Refresh(); }

void CDlgInetSetting::ShowEnableState(const InetSettingEnable& state) {
    m_ui->IDC_INETSETTING_EDIT_HOST->setEnabled(state.host);
    m_ui->IDC_INETSETTING_EDIT_CODE->setEnabled(state.code);
    m_ui->IDC_INETSETTING_BUTTON_CONNECT->setEnabled(state.connect);
    m_ui->IDC_INETSETTING_BUTTON_DISCONNECT->setEnabled(state.disconnect);
}

void CDlgInetSetting::ShowErrorBox(const std::string& textKey) {
    // Loads the key's text from the language, then shows it through the same path as a
    // caller-given text.
    ShowErrorText(textKey, LoadText(textKey));
}

void CDlgInetSetting::ShowErrorText(const std::string& textKey, const std::string& text) {
    OpenMessageBox(this, QMessageBox::Critical, textKey, text);
}

}  // namespace talvo::ui
