#include "utility/ui/MainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "common/LanguageText.h"
#include "common/qt/FormTexts.h"
#include "common/qt/QtTranslations.h"
#include "ui_MainForm.h"
#include "utility/form/UtilityLanguage.h"

namespace talvo {

const char* const CMainForm::kTabKeys[kTabCount] = {"IDD_PAGEDEF", "IDD_PAGEPROJ", "IDD_PAGENETWORK",
                                                      "IDD_PAGEEXT485", "IDD_PAGEUPDATE"};

namespace {
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CMainForm::CMainForm(IDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MainForm>()), m_logic(dispatcher, this) {
    m_ui->setupUi(this);
    m_ui->IDC_BUTTON_SAVE->hide();
    m_ui->IDC_BUTTON_LOAD->hide();
    connect(m_ui->IDC_BUTTON_CONNECT, &QPushButton::clicked, this, [this] { m_logic.ClickConnect(); });
    connect(m_ui->IDC_BUTTON_FACTORYRESET, &QPushButton::clicked, this, [this] { m_logic.ClickFactoryReset(); });
    // Export and import of all settings are the settings pages' commands (SettingsPages).
    connect(m_ui->connectionBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_syncing) m_logic.SetConnectionText(text.toStdString());
    });
    connect(m_ui->languageBox, &QComboBox::activated, this,
            [this](int index) { ApplyLanguage(m_ui->languageBox->itemText(index).toStdString()); });
    // The status line may take two lines; it never widens the fixed window.
    m_ui->statusLine->setWordWrap(true);
    m_ui->statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_ui->statusLine->setMinimumHeight(2 * m_ui->statusLine->fontMetrics().lineSpacing() + 2);
    // While the firmware page is in front the serial line is left to it.
    connect(m_ui->tabControl, &QTabWidget::currentChanged, this,
            [this](int index) { m_logic.SetFirmwarePageShown(index == kTabFirmware); });
}

CMainForm::~CMainForm() {
    m_logic.SetView(nullptr);
    m_logic.SetPendingEdits(nullptr);
    // The pages hold on to the form logic; they go before it does.
    delete m_ui->tabControl;
}

QTabWidget* CMainForm::TabControl() const {
    return m_ui->tabControl;
}

QWidget* CMainForm::Page(int tab) const {
    return m_ui->tabControl->widget(tab);
}

void CMainForm::SetPage(int tab, QWidget* page) {
    if (tab < 0 || tab >= kTabCount || !page) return;
    QTabWidget* tabs = m_ui->tabControl;
    QWidget* old = tabs->widget(tab);
    const QString label = tabs->tabText(tab);
    const bool visible = tabs->isTabVisible(tab);
    const int current = tabs->currentIndex(); // removing a tab would move the selection
    page->setObjectName(QString::fromLatin1(kTabKeys[tab]));
    tabs->removeTab(tab);
    tabs->insertTab(tab, page, label);
    tabs->setTabVisible(tab, visible);
    tabs->setCurrentIndex(current);
    if (old) old->deleteLater();
}

void CMainForm::Create(const std::optional<std::string>& address) {
    const std::vector<std::string> names = ListLanguageNames();
    m_ui->languageBox->clear();
    for (const std::string& name : names)
        m_ui->languageBox->addItem(Text(name));
    if (auto match = MatchLanguageName(names, GetLanguageName())) {
        m_ui->languageBox->setCurrentText(Text(*match));
        ApplyLanguage(*match);
    } else {
        // Without a language file the form keeps its own Korean texts; Qt's follow them.
        qt::InstallQtTranslations(kUtilityDefaultLanguage);
    }
    m_logic.Create(address);
}

void CMainForm::ApplyLanguage(const std::string& name) {
    SetLanguage(name);
    // Qt's own texts (the buttons of question boxes, file dialogs) in the same language.
    qt::InstallQtTranslations(name);
    ApplyTexts();
    emit languageApplied();
}

void CMainForm::ApplyTexts() {
    // The utility has no fallback language: a key missing from the file gives an empty text.
    for (QPushButton* button : {m_ui->IDC_BUTTON_CONNECT, m_ui->IDC_BUTTON_FACTORYRESET, m_ui->IDC_BUTTON_SAVE,
                                m_ui->IDC_BUTTON_LOAD})
        button->setText(Text(LoadText(button->objectName().toStdString())));
    for (int tab = 0; tab < kTabCount; ++tab) {
        m_ui->tabControl->setTabText(tab, Text(LoadText(kTabKeys[tab])));
        // Pages name their controls after their keys; a page class may set more itself.
        qt::ApplyFormTexts(Page(tab));
    }
    FormStateChanged(); // the status line's text is looked up again
}

void CMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    m_logic.RefreshEnableState();
}

void CMainForm::FormStateChanged() {
    m_syncing = true;
    QComboBox* box = m_ui->connectionBox;
    QStringList entries;
    for (const std::string& entry : m_logic.ConnectionEntries())
        entries << Text(entry);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != entries) {
        box->clear();
        box->addItems(entries);
    }
    const QString text = Text(m_logic.ConnectionText());
    if (box->currentText() != text) {
        const int index = box->findText(text, Qt::MatchFixedString);
        if (index >= 0 && box->itemText(index) == text) box->setCurrentIndex(index);
        box->setEditText(text);
    }
    box->setEnabled(m_logic.ConnectionBoxEnabled());
    m_syncing = false;
    // During a firmware upload nothing on the form but the firmware page takes input; the
    // controls keep their own enable states for when the form is usable again.
    m_ui->formControls->setEnabled(m_logic.FormEnabled());
    m_ui->tabControl->tabBar()->setEnabled(m_logic.FormEnabled());
    const std::string& key = m_logic.StatusKey();
    m_ui->statusLine->setText(key.empty() ? QString() : Text(m_logic.StatusText()));
    m_ui->portLabel->setText(Text(m_logic.PortText()));
}

void CMainForm::EnableStateRefreshed() {
    const bool usable = m_logic.PagesUsable();
    m_ui->tabControl->setEnabled(usable);
    if (QWidget* basic = Page(kTabBasic)) basic->setEnabled(usable);
    m_ui->IDC_BUTTON_SAVE->hide();
    m_ui->IDC_BUTTON_LOAD->hide();
    m_ui->IDC_BUTTON_FACTORYRESET->setEnabled(true);
    m_ui->tabControl->setTabVisible(kTabExtension, false);
    emit enableStateRefreshed();
}

bool CMainForm::AskYesNo(const std::string& message, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, Text(caption), Text(message), QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("questionBox"));
    return box.exec() == QMessageBox::Yes;
}

bool CMainForm::AskApplyOrDiscard(const std::string& message, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, Text(caption), Text(message), QMessageBox::Apply | QMessageBox::Discard,
                    this);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(QMessageBox::Apply);
    return box.exec() == QMessageBox::Apply;
}

void CMainForm::ShowNotice(const char* name, QMessageBox::Icon icon, const std::string& message,
                           const std::string& caption) {
    // Not modal: the form goes on (a search, a controller that may answer again) while the
    // operator reads. The same notice still up is raised, not stacked.
    const QString text = Text(message);
    for (QMessageBox* open : findChildren<QMessageBox*>(QString::fromLatin1(name)))
        if (open->isVisible() && open->text() == text) {
            open->raise();
            return;
        }
    auto* box = new QMessageBox(icon, Text(caption), text, QMessageBox::Ok, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void CMainForm::ShowWarning(const std::string& message, const std::string& caption) {
    ShowNotice("warningBox", QMessageBox::Warning, message, caption);
}

void CMainForm::ShowInformation(const std::string& message, const std::string& caption) {
    ShowNotice("informationBox", QMessageBox::Information, message, caption);
}

} // namespace talvo
