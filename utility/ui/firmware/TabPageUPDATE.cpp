/*
 * Shows the state of the firmware page's CUpdateForm and forwards clicks to it. The constructor
 * registers the page as the logic's view and the destructor removes it, so the logic calls
 * PageStateChanged, ProgressMoved, ShowMessage and AskYesNo only while the page exists. Browsing
 * opens a window-modal chooser that deletes itself on close; a chosen file reaches the logic
 * through the fileSelected signal. Messages are shown without blocking, but a yes/no question
 * waits for its answer.
 */
#include "utility/ui/firmware/TabPageUPDATE.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "common/LanguageText.h"
#include "common/qt/DialogParent.h"
#include "common/qt/FormTexts.h"
#include "common/qt/NameOnlyFileIcons.h"
#include "ui_TabPageUPDATE.h"
#include "utility/ui/ProgTextCtrl.h"

namespace talvo {

namespace {
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CTabPageUPDATE::CTabPageUPDATE(CMainFormLogic& form, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TabPageUPDATE>()), m_logic(form) {
    m_ui->setupUi(this);
    // The bar paints with a normal-weight copy of the utility's bold font; during an upload
    // it shows the percentage.
    QFont bold = font();
    bold.setBold(true);
    // SetWindowText's "%d" makes the bar show the percentage, for example "50%", whenever no stage
    // text overrides it.
    m_ui->firmwareProgress->SetNormalFont(bold);
    m_ui->firmwareProgress->SetWindowText(QStringLiteral("%d"));
    connect(m_ui->IDC_FIRMWARE_BUTTON_BROWSE, &QPushButton::clicked, this, &CTabPageUPDATE::Browse);
    connect(m_ui->IDC_FIRMWARE_BUTTON_START, &QPushButton::clicked, this, [this] { m_logic.ClickStart(); });
    // From here the logic can call back into this page; the call just after fills the controls
    // from its current state.
    m_logic.SetView(this);
    PageStateChanged();
}

CTabPageUPDATE::~CTabPageUPDATE() {
    m_logic.SetView(nullptr);
}

CProgTextCtrl* CTabPageUPDATE::Progress() const {
    return m_ui->firmwareProgress;
}

void CTabPageUPDATE::ApplyLanguage() {
    qt::ApplyFormTexts(this);
    PageStateChanged();
}

void CTabPageUPDATE::Browse() {
    // m_chooser turns null once the dialog is deleted on close, so only an open chooser is brought
    // forward here.
    if (m_chooser) {
        m_chooser->raise();
        m_chooser->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(qt::DialogParent(this), QString(), Text(m_logic.BrowseFolder()));
    m_chooser = dialog;
    dialog->setObjectName(QStringLiteral("firmwareFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    qt::UseNameOnlyFileIcons(*dialog);
    // The logic's filter holds the name filters separated by ";;"; empty parts are dropped so no
    // blank filter entry appears.
    dialog->setNameFilters(Text(m_logic.FileFilter()).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { m_logic.ChooseFile(QDir::toNativeSeparators(file).toStdString()); });
    // open() returns at once and the event loop goes on; the file arrives later through
    // fileSelected.
    dialog->open();
}

void CTabPageUPDATE::PageStateChanged() {
    m_ui->IDC_FIRMWARE_STATIC_INFO2->setText(Text(m_logic.InfoText()));
    m_ui->firmwarePath->setText(Text(m_logic.Path()));
    m_ui->firmwarePath->setEnabled(m_logic.PathEnabled());
    m_ui->IDC_FIRMWARE_BUTTON_BROWSE->setEnabled(m_logic.BrowseEnabled());
    m_ui->IDC_FIRMWARE_BUTTON_START->setEnabled(m_logic.StartEnabled());
    CProgTextCtrl* bar = m_ui->firmwareProgress;
    // The range is set before the position because the filled width depends on both.
    bar->SetRange(0, m_logic.ProgressRange());
    // SetPos clears any stage text, so the stage text has to be set after it or it would be lost.
    bar->SetPos(m_logic.ProgressPosition());
    // With no stage key the bar keeps the percentage from its "%d" window text.
    if (!m_logic.StageKey().empty()) bar->SetText(Text(LoadText(m_logic.StageKey())));
}

void CTabPageUPDATE::ProgressMoved() {
    // Only the position changes, which also drops any stage text, so during an upload the bar
    // shows the percentage.
    m_ui->firmwareProgress->SetPos(m_logic.ProgressPosition());
}

void CTabPageUPDATE::ShowMessage(bool error, const std::string& message, const std::string& caption) {
    // Window-modal but not blocking: the form's messages go on while the operator reads.
    auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Information, Text(caption), Text(message),
                                QMessageBox::Ok, qt::DialogParent(this));
    box->setObjectName(QStringLiteral("firmwareMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
}

bool CTabPageUPDATE::AskYesNo(const std::string& message, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, Text(caption), Text(message), QMessageBox::Yes | QMessageBox::No,
                    qt::DialogParent(this));
    box.setObjectName(QStringLiteral("questionBox"));
    // With No as the default, Enter answers No; Escape or closing the box also returns false,
    // since only Yes gives true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace talvo
