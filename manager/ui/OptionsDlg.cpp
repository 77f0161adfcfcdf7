#include "manager/ui/OptionsDlg.h"

#include <QFileDialog>
#include <QTime>

#include "common/qt/FormTexts.h"
#include "common/qt/UiFonts.h"
#include "ui_OptionsDlg.h"

namespace talvo::ui {

namespace {

// The check boxes by name and the switches of the state they show.
struct CheckBoxField {
    const char* name;
    bool dialogs::OptionsState::*field;
};
const CheckBoxField kCheckBoxes[] = {
    {"IDC_OPTIONS_CHECK_APPSTARTUP", &dialogs::OptionsState::appStartup},
    {"IDC_OPTIONS_CHECK_TRAYSTARTUP", &dialogs::OptionsState::trayStartup},
    {"IDC_OPTIONS_CHECK_ERRORPOPUP", &dialogs::OptionsState::errorPopup},
    {"IDC_OPTIONS_CHECK_EVENTPOPUP", &dialogs::OptionsState::eventPopup},
    {"IDC_OPTIONS_CHECK_ERRORPAD", &dialogs::OptionsState::errorPad},
    {"IDC_OPTIONS_CHECK_ERRORPROJ", &dialogs::OptionsState::errorProj},
    {"IDC_OPTIONS_CHECK_ERRORAMP", &dialogs::OptionsState::errorAmp},
    {"IDC_OPTIONS_CHECK_LOGUSED", &dialogs::OptionsState::logUsed},
    {"IDC_OPTIONS_CHECK_LOGAPP", &dialogs::OptionsState::logApp},
    {"IDC_OPTIONS_CHECK_CONNLOG", &dialogs::OptionsState::logConn},
    {"IDC_OPTIONS_CHECK_ERRORLOG", &dialogs::OptionsState::logError},
    {"IDC_OPTIONS_CHECK_SYSPWRLOG", &dialogs::OptionsState::logSystem},
    {"IDC_OPTIONS_CHECK_PCPWRLOG", &dialogs::OptionsState::logPc},
    {"IDC_OPTIONS_CHECK_PROJPWRLOG", &dialogs::OptionsState::logProj},
    {"IDC_OPTIONS_CHECK_MOTORLOG", &dialogs::OptionsState::logMotor},
    {"IDC_OPTIONS_CHECK_SHUTDOWNUSED", &dialogs::OptionsState::shutdownUsed},
};

QTime TimeOf(int seconds) { return QTime(0, 0).addSecs(seconds); }
int SecondsOf(const QTime& time) { return time.hour() * 3600 + time.minute() * 60 + time.second(); }

} // namespace

CDlgOptions::CDlgOptions(ManagerSettings& settings, dialogs::IOptionsEffects& effects, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgOptions>()), m_settings(settings), m_effects(effects) {
    m_ui->setupUi(this);
    setFont(qt::CreateUiFont(false, qt::EmbeddedFontDescriptor().face));
    qt::ApplyFormTexts(this);
    m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM->setRange(dialogs::kShutdownTermMin, dialogs::kShutdownTermMax);
    // The period takes typed digits as well as its arrows; a number outside the range becomes
    // the nearest one the moment the field is left, so OK stores what the field shows.
    m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    for (QTimeEdit* time : {m_ui->IDC_OPTIONS_TIME_SHUTDOWNSTART, m_ui->IDC_OPTIONS_TIME_SHUTDOWNEND})
        time->setTimeRange(QTime(0, 0), QTime(23, 59, 59));
    ShowState(dialogs::LoadOptions(settings));
    for (QCheckBox* box : {m_ui->IDC_OPTIONS_CHECK_APPSTARTUP, m_ui->IDC_OPTIONS_CHECK_LOGUSED,
                           m_ui->IDC_OPTIONS_CHECK_SHUTDOWNUSED})
        connect(box, &QCheckBox::clicked, this, &CDlgOptions::ApplyEnabling);
    connect(m_ui->IDC_OPTIONS_BUTTON_LOGPATH, &QPushButton::clicked, this, &CDlgOptions::ChooseLogFolder);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &CDlgOptions::accept);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &CDlgOptions::reject);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgOptions::~CDlgOptions() = default;

QCheckBox* CDlgOptions::Box(const char* name) const { return findChild<QCheckBox*>(QLatin1String(name)); }

QCheckBox* CDlgOptions::DayBox(int day) const {
    return findChild<QCheckBox*>(QStringLiteral("IDC_OPTIONS_CHECK_SHUTDOWNDAY%1").arg(day));
}

void CDlgOptions::ShowState(const dialogs::OptionsState& s) {
    for (const CheckBoxField& box : kCheckBoxes) Box(box.name)->setChecked(s.*box.field);
    for (int d = 0; d < 7; ++d) DayBox(d)->setChecked(s.days[d]);
    m_ui->IDC_OPTIONS_EDIT_LOGPATH->setText(QString::fromStdString(s.logPath));
    m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM->setValue(s.term);
    m_ui->IDC_OPTIONS_TIME_SHUTDOWNSTART->setTime(TimeOf(s.startSeconds));
    m_ui->IDC_OPTIONS_TIME_SHUTDOWNEND->setTime(TimeOf(s.endSeconds));
    ApplyEnabling();
}

dialogs::OptionsState CDlgOptions::State() const {
    dialogs::OptionsState s;
    for (const CheckBoxField& box : kCheckBoxes) s.*box.field = Box(box.name)->isChecked();
    for (int d = 0; d < 7; ++d) s.days[d] = DayBox(d)->isChecked();
    s.logPath = m_ui->IDC_OPTIONS_EDIT_LOGPATH->text().toStdString();
    s.term = m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM->value();
    s.startSeconds = SecondsOf(m_ui->IDC_OPTIONS_TIME_SHUTDOWNSTART->time());
    s.endSeconds = SecondsOf(m_ui->IDC_OPTIONS_TIME_SHUTDOWNEND->time());
    return s;
}

void CDlgOptions::ApplyEnabling() {
    const dialogs::OptionsEnabled enabled = dialogs::EnabledControls(State());
    m_ui->IDC_OPTIONS_CHECK_TRAYSTARTUP->setEnabled(enabled.trayStartup);
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->IDC_OPTIONS_STATIC_LOGPATH, m_ui->IDC_OPTIONS_EDIT_LOGPATH,
                                                      m_ui->IDC_OPTIONS_BUTTON_LOGPATH})
        w->setEnabled(enabled.logFolder);
    QList<QWidget*> details{m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTIME1, m_ui->IDC_OPTIONS_TIME_SHUTDOWNSTART,
                            m_ui->shutdownTimeSeparator,            m_ui->IDC_OPTIONS_TIME_SHUTDOWNEND,
                            m_ui->IDC_OPTIONS_STATIC_SHUTDOWNDAY,   m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTERM1,
                            m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM,    m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTERM2};
    for (int d = 0; d < 7; ++d) details << DayBox(d);
    for (QWidget* w : details) w->setEnabled(enabled.shutdownDetails);
}

void CDlgOptions::ChooseLogFolder() {
    const QString folder = QFileDialog::getExistingDirectory(this, m_ui->IDC_OPTIONS_STATIC_LOGPATH->text(),
                                                             m_ui->IDC_OPTIONS_EDIT_LOGPATH->text());
    if (!folder.isEmpty()) m_ui->IDC_OPTIONS_EDIT_LOGPATH->setText(folder);
}

void CDlgOptions::accept() {
    // Enter may reach OK while the period's field still holds typed digits: the field takes
    // the value it will be stored as first.
    QSpinBox* term = m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM;
    bool number = false;
    const int typed = term->cleanText().toInt(&number);
    term->setValue(number ? dialogs::ClampShutdownTerm(typed) : term->value());
    m_outcome = dialogs::ApplyOptions(State(), m_settings, m_effects);
    QDialog::accept();
}

} // namespace talvo::ui
