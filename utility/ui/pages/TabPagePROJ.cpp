/*
 * Builds the projector settings page and its RS-232 and LAN sub-pages. The sub-pages copy widget
 * input into CProjectorForm's rs, lan, name and controlType fields, call the matching On...
 * handler, then redraw from the form, so each box shows what the form kept. Each widget has an
 * m_filling flag that is set while it writes into its own boxes, so the change signals and
 * focus-out filters that check it ignore those updates. The page chooses the visible sub-page from
 * LanPageVisible and redraws only that one. Protocol file import and export go through a
 * replaceable chooser and act only while controlType is 0, and each refusal comes back as an
 * optional PageMessage that is shown after the redraw.
 */
#include "utility/ui/pages/TabPagePROJ.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "common/LanguageText.h"
#include "common/qt/FileChooser.h"
#include "common/qt/FormTexts.h"
#include "ui_SubPROJ1.h"
#include "ui_SubPROJ2.h"
#include "ui_TabPagePROJ.h"
#include "utility/ui/pages/Ipv4Edit.h"
#include "utility/ui/pages/PageTexts.h"

namespace talvo {

namespace {
// Row order shared by both sub-pages: index 0..7 picks the key used in widget names and is also
// the row number handed to the form.
const char* const kRowKeys[8] = {"PON", "POFF", "IN1", "IN2", "IN3", "IN4", "CUT", "SHOW"};

// Joins prefix, row key and suffix into an object name, e.g. ("IDC_PROJRS_COMBO_", 2, "_COUNT")
// gives IDC_PROJRS_COMBO_IN1_COUNT; row must be 0..7 because kRowKeys is indexed directly.
QString RowName(const char* prefix, int row, const char* suffix = "") {
    return QString::fromLatin1(prefix) + QString::fromLatin1(kRowKeys[row]) + QString::fromLatin1(suffix);
}

// "description|pattern|...||" (the file's form) as a Qt filter list.
QString QtFilter(const QString& text) {
    // Text with no bar is taken to be in Qt's form already and is returned unchanged.
    if (!text.contains(QLatin1Char('|'))) return text;
    QStringList parts = text.split(QLatin1Char('|'));
    QStringList filters;
    // Reads parts two at a time; a trailing lone part is skipped and a pair with an empty
    // description is dropped. Example: "Protocol|*.ini;*.txt||" splits into Protocol, *.ini;*.txt,
    // "", "" and yields "Protocol (*.ini *.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    // Qt's dialog filter syntax separates filters with ";;".
    return filters.join(QStringLiteral(";;"));
}
} // namespace

QString ChooseProtocolFile(QWidget* parent, bool save) {
    // The IDS_FILTER_PROJ232 text carries the filter before its last break and the default suffix
    // after it.
    QString filter = QtFilter(ToQt(TextBeforeLastBreak("IDS_FILTER_PROJ232")));
    QString suffix = ToQt(TextAfterLastBreak("IDS_FILTER_PROJ232"));
    if (filter.isEmpty()) filter = QStringLiteral("Protocol files (*.ini)");
    if (suffix.isEmpty() || suffix == filter) suffix = QStringLiteral(".ini");
    qt::FileChoice choice;
    choice.filter = filter;
    choice.save = save;
    // Qt expects defaultSuffix without its dot, so ".ini" becomes "ini".
    choice.defaultSuffix = suffix.startsWith('.') ? suffix.mid(1) : suffix;
    return qt::ChooseFile(parent, choice);
}

// ---------------------------------------------------------------- RS-232 sub-page

CSubPROJ1::CSubPROJ1(CProjectorForm& form, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SubPROJ1>()), m_form(form) {
    // setupUi must run first, because the findChild lookups below find boxes by object name.
    m_ui->setupUi(this);
    // The form must hold all 24 boxes and 8 buttons under these names, since the pointers are used
    // with no null test.
    for (int row = 0; row < 8; ++row) {
        m_texts[static_cast<size_t>(row)] = findChild<QLineEdit*>(RowName("IDC_PROJRS_EDIT_", row));
        m_counts[static_cast<size_t>(row)] = findChild<QComboBox*>(RowName("IDC_PROJRS_COMBO_", row, "_COUNT"));
        m_intervals[static_cast<size_t>(row)] = findChild<QComboBox*>(RowName("IDC_PROJRS_COMBO_", row, "_INTERVAL"));
        // Row text reaches the form on focus-out in eventFilter, not on each keystroke.
        m_texts[static_cast<size_t>(row)]->installEventFilter(this);
        // Shared by the count and interval combos of the row. It returns early while ShowState
        // fills the combos, so a redraw sends nothing back to the form.
        auto timing = [this, row] {
            if (m_filling) return;
            ReadRow(row);
            m_form.OnRowTimingChanged(row);
        };
        connect(m_counts[static_cast<size_t>(row)], &QComboBox::currentIndexChanged, this, timing);
        connect(m_intervals[static_cast<size_t>(row)], &QComboBox::currentIndexChanged, this, timing);
        // The whole row is read first, so the form sees text that was typed but not yet left. The
        // text box is then redrawn with what the form holds, before any message appears.
        connect(findChild<QPushButton*>(RowName("IDC_PROJRS_BUTTON_", row)), &QPushButton::clicked, this, [this, row] {
            ReadRow(row);
            std::optional<PageMessage> refusal = m_form.OnRsTestClicked(row);
            ShowRow(row);
            ShowPageMessage(this, refusal);
        });
    }
    // Baud and the other three line settings call different form handlers, but each first copies
    // all four combo indexes through ReadLine.
    connect(m_ui->IDC_PROJRS_COMBO_BAUD, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling) return;
        ReadLine();
        m_form.OnBaudChanged();
    });
    for (QComboBox* box :
         {m_ui->IDC_PROJRS_COMBO_DATABITS, m_ui->IDC_PROJRS_COMBO_STOPBITS, m_ui->IDC_PROJRS_COMBO_PARITY})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (m_filling) return;
            ReadLine();
            m_form.OnLineFormatChanged();
        });
    // Connected to clicked, not toggled, so only user clicks reach the form; setChecked in
    // ShowState does not.
    connect(m_ui->IDC_PROJRS_CHECK_CHARMODE, &QCheckBox::clicked, this, [this](bool checked) {
        m_form.rs.asCharacters = checked;
        m_form.OnCharacterViewClicked();
        ShowState();
    });
}

CSubPROJ1::~CSubPROJ1() = default;

void CSubPROJ1::ReadLine() {
    // Stores combo indexes, not item texts, in the order baud, data bits, stop bits, parity.
    m_form.rs.line = {m_ui->IDC_PROJRS_COMBO_BAUD->currentIndex(), m_ui->IDC_PROJRS_COMBO_DATABITS->currentIndex(),
                      m_ui->IDC_PROJRS_COMBO_STOPBITS->currentIndex(), m_ui->IDC_PROJRS_COMBO_PARITY->currentIndex()};
}

void CSubPROJ1::ReadRow(int row) {
    RsRowView& view = m_form.rs.rows[static_cast<size_t>(row)];
    view.text = FromQt(m_texts[static_cast<size_t>(row)]->text());
    view.count = m_counts[static_cast<size_t>(row)]->currentIndex();
    view.interval = m_intervals[static_cast<size_t>(row)]->currentIndex();
}

// Only the text box is redrawn; the row's combos keep their current selection.
void CSubPROJ1::ShowRow(int row) {
    m_filling = true;
    m_texts[static_cast<size_t>(row)]->setText(ToQt(m_form.rs.rows[static_cast<size_t>(row)].text));
    m_filling = false;
}

// Redraws every RS box from the form with m_filling set, so the index changes that SelectItem
// causes do not call ReadRow or ReadLine.
void CSubPROJ1::ShowState() {
    m_filling = true;
    m_ui->IDC_PROJRS_CHECK_CHARMODE->setChecked(m_form.rs.asCharacters);
    SelectItem(m_ui->IDC_PROJRS_COMBO_BAUD, m_form.rs.line.baud);
    SelectItem(m_ui->IDC_PROJRS_COMBO_DATABITS, m_form.rs.line.dataBits);
    SelectItem(m_ui->IDC_PROJRS_COMBO_STOPBITS, m_form.rs.line.stopBits);
    SelectItem(m_ui->IDC_PROJRS_COMBO_PARITY, m_form.rs.line.parity);
    for (size_t row = 0; row < 8; ++row) {
        m_texts[row]->setText(ToQt(m_form.rs.rows[row].text));
        SelectItem(m_counts[row], m_form.rs.rows[row].count);
        SelectItem(m_intervals[row], m_form.rs.rows[row].interval);
    }
    m_filling = false;
}

bool CSubPROJ1::eventFilter(QObject* watched, QEvent* event) {
    // Only focus loss triggers a write. The event is always passed on to QWidget so its default
    // handling still runs.
    if (event->type() == QEvent::FocusOut) {
        for (int row = 0; row < 8; ++row)
            if (watched == m_texts[static_cast<size_t>(row)] && !m_filling) {
                ReadRow(row);
                // The box shows what the controller holds; a refused text is named.
                std::optional<PageMessage> refusal = m_form.OnRowTextLeft(row);
                ShowRow(row);
                ShowPageMessage(this, refusal);
            }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- LAN sub-page

CSubPROJ2::CSubPROJ2(CProjectorForm& form, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SubPROJ2>()), m_form(form) {
    m_ui->setupUi(this);
    // The four boxes map to command rows 2..5 (IN1..IN4) in the test buttons and to input numbers
    // 1..4 in eventFilter.
    m_inputs = {m_ui->IDC_PROJPL_EDIT_IN1, m_ui->IDC_PROJPL_EDIT_IN2, m_ui->IDC_PROJPL_EDIT_IN3,
                m_ui->IDC_PROJPL_EDIT_IN4};
    for (QLineEdit* input : m_inputs)
        input->installEventFilter(this);
    // Address and port are read only here, on the set button; the address is trimmed before it is
    // stored.
    connect(m_ui->IDC_PROJPL_BUTTON_IPSET, &QPushButton::clicked, this, [this] {
        m_form.lan.address = FromQt(m_ui->IDC_PROJPL_IPADDR->text().trimmed());
        m_form.lan.port = m_ui->IDC_PROJPL_SPIN_CTRLPORT->value();
        std::optional<PageMessage> refusal = m_form.OnLanSaveClicked();
        ShowState();
        ShowPageMessage(this, refusal);
    });
    // Either box sends both states, so the form always receives the current pair.
    for (QCheckBox* box : {m_ui->IDC_PROJPL_CHECK_CUTV, m_ui->IDC_PROJPL_CHECK_CUTA})
        connect(box, &QCheckBox::clicked, this, [this] {
            m_form.lan.video = m_ui->IDC_PROJPL_CHECK_CUTV->isChecked();
            m_form.lan.audio = m_ui->IDC_PROJPL_CHECK_CUTA->isChecked();
            m_form.OnPictureTargetClicked();
        });
    for (int row = 0; row < 8; ++row)
        connect(findChild<QPushButton*>(RowName("IDC_PROJPL_BUTTON_", row)), &QPushButton::clicked, this, [this, row] {
            // Rows 2..5 have an input box whose text is stored first; e.g. row 3 (IN2) reads
            // m_inputs[1]. Other rows send their test without page text.
            if (row >= 2 && row <= 5)
                m_form.lan.inputs[static_cast<size_t>(row - 2)] =
                    FromQt(m_inputs[static_cast<size_t>(row - 2)]->text());
            std::optional<PageMessage> refusal = m_form.OnLanTestClicked(row);
            // ShowState redraws every LAN box, so an address or port typed but not yet set is
            // replaced by the form's values.
            ShowState();
            ShowPageMessage(this, refusal);
        });
}

CSubPROJ2::~CSubPROJ2() = default;

void CSubPROJ2::ShowState() {
    m_filling = true;
    for (size_t i = 0; i < 4; ++i)
        m_inputs[i]->setText(ToQt(m_form.lan.inputs[i]));
    m_ui->IDC_PROJPL_IPADDR->setText(ToQt(m_form.lan.address));
    m_ui->IDC_PROJPL_SPIN_CTRLPORT->setValue(m_form.lan.port);
    m_ui->IDC_PROJPL_CHECK_CUTV->setChecked(m_form.lan.video);
    m_ui->IDC_PROJPL_CHECK_CUTA->setChecked(m_form.lan.audio);
    m_filling = false;
}

bool CSubPROJ2::eventFilter(QObject* watched, QEvent* event) {
    // m_filling is checked once here, and the break stops at the box that matched.
    if (event->type() == QEvent::FocusOut && !m_filling) {
        for (int i = 0; i < 4; ++i)
            if (watched == m_inputs[static_cast<size_t>(i)]) {
                m_form.lan.inputs[static_cast<size_t>(i)] = FromQt(m_inputs[static_cast<size_t>(i)]->text());
                // OnInputLeft takes a 1-based input number.
                std::optional<PageMessage> refusal = m_form.OnInputLeft(i + 1);
                ShowState();
                ShowPageMessage(this, refusal);
                break;
            }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the page

CTabPagePROJ::CTabPagePROJ(CDunvelProc& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TabPagePROJ>()), m_form(session), m_chooser(ChooseProtocolFile) {
    m_ui->setupUi(this);
    // RS-232 is value 0; a controller set to LAN by PJLink is value 1.
    m_ui->IDC_PROJ_COMBO_TYPE->addItem(QStringLiteral("RS-232"));
    m_ui->IDC_PROJ_COMBO_TYPE->addItem(QStringLiteral("LAN (PJLink)"));
    // The name is written on focus-out, in eventFilter.
    m_ui->IDC_PROJ_EDIT_NAME->installEventFilter(this);
    // Both sub-pages hold this page's m_form by reference and are parented to the frame. They
    // start hidden until ShowSubPage shows one.
    m_rs = new CSubPROJ1(m_form, m_ui->IDC_PROJ_FRAME);
    m_lan = new CSubPROJ2(m_form, m_ui->IDC_PROJ_FRAME);
    m_ui->IDC_PROJ_FRAME->layout()->addWidget(m_rs);
    m_ui->IDC_PROJ_FRAME->layout()->addWidget(m_lan);
    m_rs->hide();
    m_lan->hide();
    // The combo index is stored directly as controlType, so the item order above must match the
    // form's values.
    connect(m_ui->IDC_PROJ_COMBO_TYPE, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling) return;
        m_form.controlType = index;
        m_form.OnControlTypeChanged();
        ShowSubPage();
    });
    connect(m_ui->IDC_PROJ_BUTTON_FILEIMPORT, &QPushButton::clicked, this, &CTabPagePROJ::OnImport);
    connect(m_ui->IDC_PROJ_BUTTON_FILEEXPORT, &QPushButton::clicked, this, &CTabPagePROJ::OnExport);
}

CTabPagePROJ::~CTabPagePROJ() {
    // The sub-pages act on the page logic when a box of theirs loses the focus, which a
    // box does as it goes: they go first, while the logic they act on is still here.
    delete m_rs;
    delete m_lan;
}

// Loads the form from the record, then redraws the page.
void CTabPagePROJ::ShowRecord() {
    m_form.ShowRecord();
    ShowState();
}

void CTabPagePROJ::ShowState() {
    // m_filling is cleared before ShowSubPage because that call redraws only the sub-pages, which
    // use their own flags.
    m_filling = true;
    SelectItem(m_ui->IDC_PROJ_COMBO_TYPE, m_form.controlType);
    m_ui->IDC_PROJ_EDIT_NAME->setText(ToQt(m_form.name));
    m_filling = false;
    ShowSubPage();
}

void CTabPagePROJ::ShowSubPage() {
    // Only the visible sub-page is redrawn; the hidden one keeps its old box contents until it is
    // shown again.
    const bool lan = m_form.LanPageVisible();
    m_rs->setVisible(!lan);
    m_lan->setVisible(lan);
    if (lan)
        m_lan->ShowState();
    else
        m_rs->ShowState();
    m_ui->IDC_PROJ_BUTTON_FILEIMPORT->setEnabled(m_form.FileButtonsEnabled());
    m_ui->IDC_PROJ_BUTTON_FILEEXPORT->setEnabled(m_form.FileButtonsEnabled());
}

bool CTabPagePROJ::eventFilter(QObject* watched, QEvent* event) {
    // The m_filling check keeps the setText below from starting another write.
    if (watched == m_ui->IDC_PROJ_EDIT_NAME && event->type() == QEvent::FocusOut && !m_filling) {
        m_form.name = FromQt(m_ui->IDC_PROJ_EDIT_NAME->text());
        std::optional<PageMessage> refusal = m_form.OnNameLeft();
        // The box is redrawn with the name the form kept, which after a refusal is the stored one.
        m_filling = true;
        m_ui->IDC_PROJ_EDIT_NAME->setText(ToQt(m_form.name));
        m_filling = false;
        ShowPageMessage(this, refusal);
    }
    return QWidget::eventFilter(watched, event);
}

void CTabPagePROJ::OnImport() {
    // Import acts only for RS-232 (controlType 0), even if the button were enabled.
    if (m_form.controlType != 0) return;
    QString path = m_chooser(this, false);
    if (path.isEmpty()) return;
    // A file that is no protocol file is refused; one that lacks commands or holds tokens
    // that cannot be sent is imported only when the operator agrees; the projector takes
    // the file's name only when he says so.
    const ProtocolImport plan = m_form.PlanProtocolImport(FromQt(path));
    if (std::optional<PageMessage> refusal = plan.Refusal()) {
        ShowPageMessage(this, refusal);
        return;
    }
    // Declining here ends the import with nothing changed. Declining the name question below still
    // imports the commands and only keeps the current name.
    if (plan.NeedsConfirmation() && !AskPageQuestion(this, plan.Question())) return;
    bool takeName = false;
    if (std::optional<PageMessage> question = m_form.NameQuestion(plan)) takeName = AskPageQuestion(this, *question);
    std::optional<PageMessage> done = m_form.ImportProtocol(plan, takeName);
    // Only the name box and the RS sub-page are redrawn. m_filling is set so the filter ignores
    // this setText.
    m_filling = true;
    m_ui->IDC_PROJ_EDIT_NAME->setText(ToQt(m_form.name));
    m_filling = false;
    m_rs->ShowState();
    ShowPageMessage(this, done);
}

void CTabPagePROJ::OnExport() {
    if (m_form.controlType != 0) return;
    QString path = m_chooser(this, true);
    if (path.isEmpty()) return;
    // The file holds what the controller holds (every box shows it).
    m_form.ShowRsRecord();
    m_rs->ShowState();
    // Whatever ExportProtocol returns, a message or none, is shown as is.
    ShowPageMessage(this, m_form.ExportProtocol(FromQt(path)));
}

void CTabPagePROJ::ApplyLanguage() {
    qt::ApplyFormTexts(this);
    // Both sub-pages are children of the page and took their texts with it.
    if (m_form.LanShown()) {
        m_form.ShowLanRecord();
        m_lan->ShowState();
    }
}

} // namespace talvo
