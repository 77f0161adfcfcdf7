/*
 * Shows what importing a backup file would change in the current settings and lets the operator
 * accept or cancel. Each Rebuild asks PlanImport for a plan from the current record, the
 * controller's info, the file and the copy-IP box, then fills the summary, the warnings and one
 * row per changed field from it. Toggling the copy-IP box and applying a language both lead to
 * Rebuild, so the plan and the shown texts always match the box's state. The caller reads CopyIp()
 * after the dialog closes.
 */
#include "utility/ui/pages/ImportPreviewDialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "ui_ImportPreviewDialog.h"
#include "utility/ui/pages/PageTexts.h"

namespace talvo {

namespace {
// The key's text, or the built-in text when the language file has none.
QString Text(const char* key, const char* builtIn) {
    std::string text = LoadText(key);
    // An empty text from the language file counts as missing, and the built-in text is used
    // instead.
    return text.empty() ? QString::fromUtf8(builtIn) : ToQt(text);
}

QString FirmwareText(const std::array<uint8_t, 4>& firmware) {
    ControllerInfo info;
    // The file's four firmware bytes are placed where a controller's info keeps them, so the same
    // formatter gives the file's firmware text.
    std::copy(firmware.begin(), firmware.end(), info.Bytes().begin() + ControllerInfo::kFirmware);
    return ToQt(info.FirmwareText());
}
} // namespace

CImportPreviewDialog::CImportPreviewDialog(const SettingsRecord& current, const ControllerInfo& info,
                                           const BackupFile& file, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ImportPreviewDialog>()), m_current(current), m_info(info),
      m_file(file), m_fileName(fileName) {
    m_ui->setupUi(this);
    // Three columns: the field, the current value, and the value from the file.
    m_ui->IDC_IMPORT_LIST->setColumnCount(3);
    m_ui->IDC_IMPORT_LIST->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_ui->IDC_IMPORT_CHECK_COPYIP, &QCheckBox::toggled, this, &CImportPreviewDialog::Rebuild);
    connect(m_ui->IDC_IMPORT_BUTTONS, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->IDC_IMPORT_BUTTONS, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ApplyLanguage();
}

CImportPreviewDialog::~CImportPreviewDialog() = default;

bool CImportPreviewDialog::CopyIp() const {
    return m_ui->IDC_IMPORT_CHECK_COPYIP->isChecked();
}

void CImportPreviewDialog::ApplyLanguage() {
    setWindowTitle(Text("IDD_SETTINGS_IMPORT", "설정 가져오기"));
    m_ui->IDC_IMPORT_CHECK_COPYIP->setText(Text("IDC_IMPORT_CHECK_COPYIP", "IP 주소도 복사합니다"));
    m_ui->IDC_IMPORT_LIST->setHeaderLabels({Text("IDC_IMPORT_COLUMN_FIELD", "항목"),
                                            Text("IDC_IMPORT_COLUMN_NOW", "현재 값"),
                                            Text("IDC_IMPORT_COLUMN_FILE", "가져올 값")});
    Rebuild();
}

void CImportPreviewDialog::Rebuild() {
    // The plan is made again from scratch on each call, since the copy-IP choice changes what
    // would be written.
    m_plan = PlanImport(m_current, m_info, m_file, m_ui->IDC_IMPORT_CHECK_COPYIP->isChecked());
    // The copy-IP choice is offered only for a file saved from another controller.
    m_ui->IDC_IMPORT_CHECK_COPYIP->setVisible(m_plan.otherController);

    std::string format = LoadText("IDC_IMPORT_STATIC_INFO");
    if (format.empty()) format = "파일: %s\n저장한 때: %s, 펌웨어: %s\n바뀌는 항목: %d";
    // The arguments follow the format's order: file name, time saved, firmware, number of changed
    // fields.
    QString info = ToQt(SafeFormat(format, FromQt(m_fileName), m_file.savedAt, FromQt(FirmwareText(m_file.firmware)),
                                   static_cast<int>(m_plan.changes.size())));
    m_ui->IDC_IMPORT_STATIC_INFO->setText(info);

    QStringList warnings;
    if (m_plan.otherController)
        warnings << Text("IDC_IMPORT_STATIC_OTHER",
                         "다른 컨트롤러의 파일입니다. 이 컨트롤러의 MAC 주소는 그대로 둡니다.");
    if (m_plan.firmwareDiffers)
        warnings << Text("IDC_IMPORT_STATIC_FIRMWARE", "다른 펌웨어 버전에서 저장한 파일입니다.");
    // An empty change list is itself shown as a warning.
    if (m_plan.changes.empty()) warnings << Text("IDC_IMPORT_STATIC_NOCHANGE", "바뀌는 항목이 없습니다.");
    m_ui->IDC_IMPORT_STATIC_WARNING->setText(warnings.join(QLatin1Char('\n')));
    m_ui->IDC_IMPORT_STATIC_WARNING->setVisible(!warnings.isEmpty());

    // Cleared first so a rebuild replaces the rows and does not add to them.
    m_ui->IDC_IMPORT_LIST->clear();
    for (const FieldDifference& change : m_plan.changes) {
        QString label = change.labelKey.empty() ? QString() : ToQt(LoadText(change.labelKey));
        label = label.simplified();
        // Trailing colons and spaces are stripped, so a label "Port :" with the id "port" gives
        // "Port  (port)"; with no label the bare id is shown.
        while (label.endsWith(QLatin1Char(':')) || label.endsWith(QLatin1Char(' ')))
            label.chop(1);
        QString field = label.isEmpty() ? ToQt(change.id) : label + QStringLiteral("  (") + ToQt(change.id) + ')';
        new QTreeWidgetItem(m_ui->IDC_IMPORT_LIST, {field, ToQt(change.before), ToQt(change.after)});
    }
    if (QPushButton* ok = m_ui->IDC_IMPORT_BUTTONS->button(QDialogButtonBox::Ok))
        ok->setEnabled(!m_plan.blocks.empty());
}

} // namespace talvo
