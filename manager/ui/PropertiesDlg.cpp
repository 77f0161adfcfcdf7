/*
 * Runs the property dialog for a tab, group or site around a dialogs::CPropertyForm. The form
 * decides what is shown and whether OK is accepted. ShowForm fills the edits from the form, and
 * accept hands Typed() to the form. The form's answer either closes the dialog, shows a refusal,
 * or asks for a host lookup. While a lookup runs, OK and the site section are disabled and a busy
 * cursor is shown. The lookup's callback restores them, has the form judge the result, and queues
 * Finish, which closes the dialog or shows the refusal.
 */
#include "manager/ui/PropertiesDlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalBlocker>

#include "common/LanguageText.h"
#include "common/qt/FormTexts.h"
#include "common/qt/UiFonts.h"
#include "ui_PropertiesDlg.h"

namespace talvo::ui {

namespace {
// Converts from UTF-8, the encoding QString::fromStdString assumes.
QString Q(const std::string& text) { return QString::fromStdString(text); }
} // namespace

CDlgProperties::CDlgProperties(dialogs::CPropertyForm form, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgProperties>()), m_form(std::move(form)) {
    m_ui->setupUi(this);
    setFont(qt::CreateUiFont(false, qt::EmbeddedFontDescriptor().face));
    qt::ApplyFormTexts(this);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &CDlgProperties::accept);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &CDlgProperties::reject);
    // Connected before ShowForm, so the note that ShowForm sets also passes through
    // KeepNoteInField.
    connect(m_ui->IDC_PROPERTIES_EDIT_SITEDESC, &QPlainTextEdit::textChanged, this, &CDlgProperties::KeepNoteInField);
    ShowForm();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgProperties::~CDlgProperties() {
    // Pops the busy cursor that StartLookup pushed, so the application cursor does not stay busy
    // after the dialog is gone.
    if (m_lookup.Running()) ShowLookingUp(false);
}

void CDlgProperties::reject() {
    if (m_lookup.Running()) {
        // Cancels first so the lookup stops, then restores the controls and the cursor.
        m_lookup.Cancel();
        ShowLookingUp(false);
    }
    QDialog::reject();
}

void CDlgProperties::ShowForm() {
    // The controller-type list holds its one entry.
    m_ui->IDC_PROPERTIES_COMBO_MODEL->clear();
    m_ui->IDC_PROPERTIES_COMBO_MODEL->addItem(QString::fromLatin1(dialogs::kModelTypeText), MODEL_TYPE_KELDRA);
    const dialogs::TypedTexts& shown = m_form.Shown();
    // If shown.modelType matches no item, findData gives -1 and no item is selected. Typed then
    // reports -1 for the type.
    m_ui->IDC_PROPERTIES_COMBO_MODEL->setCurrentIndex(m_ui->IDC_PROPERTIES_COMBO_MODEL->findData(shown.modelType));
    m_ui->IDC_PROPERTIES_EDIT_MODELNAME->setText(Q(shown.modelName));
    m_ui->IDC_PROPERTIES_EDIT_GROUPNAME->setText(Q(shown.groupName));
    m_ui->IDC_PROPERTIES_EDIT_SITENAME->setText(Q(shown.siteName));
    m_ui->IDC_PROPERTIES_EDIT_SITEADDR->setText(Q(shown.siteAddress));
    m_ui->IDC_PROPERTIES_EDIT_SITEDESC->setPlainText(Q(shown.siteNote));

    m_ui->IDC_PROPERTIES_GROUP_MODEL->setEnabled(m_form.ModelSectionEditable());
    m_ui->IDC_PROPERTIES_GROUP_GROUP->setEnabled(m_form.GroupSectionEditable());
    m_ui->IDC_PROPERTIES_GROUP_GROUP->setVisible(m_form.ShowsGroupSection());
    m_ui->IDC_PROPERTIES_GROUP_SITE->setVisible(m_form.ShowsSiteSection());
    // Focus goes to the first edit of the item being edited.
    switch (m_form.Kind()) {
    case dialogs::PropertyKind::Model: m_ui->IDC_PROPERTIES_EDIT_MODELNAME->setFocus(); break;
    case dialogs::PropertyKind::Group: m_ui->IDC_PROPERTIES_EDIT_GROUPNAME->setFocus(); break;
    case dialogs::PropertyKind::Site: m_ui->IDC_PROPERTIES_EDIT_SITENAME->setFocus(); break;
    }
}

void CDlgProperties::KeepNoteInField() {
    // The note stops growing where its stored form would no longer fit.
    const std::string typed = m_ui->IDC_PROPERTIES_EDIT_SITEDESC->toPlainText().toStdString();
    if (dialogs::NoteFits(typed)) return;
    // Without the blocker, setPlainText would emit textChanged again and re-enter this slot.
    const QSignalBlocker block(m_ui->IDC_PROPERTIES_EDIT_SITEDESC);
    m_ui->IDC_PROPERTIES_EDIT_SITEDESC->setPlainText(Q(dialogs::CutNoteToFit(typed)));
    // setPlainText puts the cursor at the start, so it is moved back to the end, where the user
    // was typing.
    m_ui->IDC_PROPERTIES_EDIT_SITEDESC->moveCursor(QTextCursor::End);
}

dialogs::TypedTexts CDlgProperties::Typed() const {
    dialogs::TypedTexts typed;
    const QVariant type = m_ui->IDC_PROPERTIES_COMBO_MODEL->currentData();
    typed.modelType = type.isValid() ? type.toInt() : -1;
    typed.modelName = m_ui->IDC_PROPERTIES_EDIT_MODELNAME->text().toStdString();
    typed.groupName = m_ui->IDC_PROPERTIES_EDIT_GROUPNAME->text().toStdString();
    typed.siteName = m_ui->IDC_PROPERTIES_EDIT_SITENAME->text().toStdString();
    typed.siteAddress = m_ui->IDC_PROPERTIES_EDIT_SITEADDR->text().toStdString();
    typed.siteNote = m_ui->IDC_PROPERTIES_EDIT_SITEDESC->toPlainText().toStdString();
    return typed;
}

void CDlgProperties::accept() {
    // OK is already disabled during a lookup; this also stops accept calls that do not come from
    // the button.
    if (m_lookup.Running()) return;
    m_lastRefusal = m_form.Accept(Typed());
    // kLookUpHost is not a message. It means the form needs the host name resolved before it can
    // decide.
    if (m_lastRefusal == dialogs::CPropertyForm::kLookUpHost) {
        StartLookup();
        return;
    }
    Finish();
}

void CDlgProperties::StartLookup() {
    ShowLookingUp(true);
    m_lookup.Start(m_form.HostToLookUp(), [this](keldra::HostLookupResult result) {
        ShowLookingUp(false);
        // The form judges the lookup result. An empty key means the dialog may close.
        m_lastRefusal = m_form.AcceptLookup(result);
        // The message box waits outside the lookup's answer.
        QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
    });
}

// Each call with true must be matched by one with false: the override cursor is a stack, and each
// restoreOverrideCursor pops one entry.
void CDlgProperties::ShowLookingUp(bool lookingUp) {
    QLabel* label = m_ui->IDC_PROPERTIES_STATIC_LOOKUP;
    if (lookingUp) label->setText(Q(FormatText("IDC_PROPERTIES_STATIC_LOOKUP", m_form.HostToLookUp())));
    label->setVisible(lookingUp);
    // The texts stay as typed while their host is looked up; Cancel still ends the dialog.
    m_ui->IDC_PROPERTIES_GROUP_SITE->setEnabled(!lookingUp);
    m_ui->IDOK->setEnabled(!lookingUp);
    if (lookingUp)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CDlgProperties::Finish() {
    if (!isVisible()) return;  // cancelled while the answer was on its way
    if (m_lastRefusal.empty()) {
        QDialog::accept();
        return;
    }
    // The box carries the refusal key as its object name.
    QMessageBox box(QMessageBox::Critical, windowTitle(), Q(m_form.RefusalText(m_lastRefusal)), QMessageBox::Ok, this);
    box.setObjectName(Q(m_lastRefusal));
    box.exec();
    // rfind at position 0 tests for a prefix, so every key that begins with
    // IDS_MSG_INVALID_SITEADDR, and the no-answer key, moves focus to the address edit.
    if (m_lastRefusal.rfind("IDS_MSG_INVALID_SITEADDR", 0) == 0 || m_lastRefusal == "IDS_MSG_SITEADDR_NOANSWER")
        m_ui->IDC_PROPERTIES_EDIT_SITEADDR->setFocus();
}

} // namespace talvo::ui
