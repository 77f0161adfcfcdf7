/*
 * Shows a dialogs::OptionsState in the options dialog's controls and reads it back, using tables
 * that pair each control's object name with a pointer to the OptionsState member it shows.
 * ShowState and State walk the same tables in opposite directions, so a row added to a table is
 * both shown and read back. The constructor sets the field ranges, shows the loaded settings and
 * links the master check boxes to ApplyEnabling. ApplyEnabling reads the current controls through
 * State and asks dialogs::EnabledControls which controls to enable. On OK, accept settles typed
 * digits, checks the state and applies it, keeping the outcome for Outcome().
 */
#include "manager/ui/OptionsDlg.h"

#include <QFileDialog>
#include <algorithm>
#include <QTime>

#include "common/qt/FormTexts.h"
#include "common/qt/NameOnlyFileIcons.h"
#include "common/qt/UiFonts.h"
#include "manager/ui/WarningBox.h"
#include "ui_OptionsDlg.h"

namespace talvo::ui {

namespace {

// The check boxes by name and the switches of the state they show.
struct CheckBoxField {
    // Object name of the check box, looked up with findChild, so it must match a control in the
    // form.
    const char* name;
    // The bool member this box shows; ShowState reads it and State writes it.
    bool dialogs::OptionsState::*field;
};
// Each row maps one check box to one switch. To add a switch, add a row here; no other code has to
// change.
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
    {"IDC_OPTIONS_CHECK_NOTIFYERROR", &dialogs::OptionsState::notifyErrors},
    {"IDC_OPTIONS_CHECK_NOTIFYEVENT", &dialogs::OptionsState::notifyEvents},
    {"IDC_OPTIONS_CHECK_SOUND", &dialogs::OptionsState::soundUsed},
    {"IDC_OPTIONS_CHECK_QUIETUSED", &dialogs::OptionsState::quietUsed},
};

// The weekly windows' day boxes (by name prefix) and time fields, and the state they show.
struct WeekWindowFields {
    // Day boxes are named this prefix followed by the day index 0 to 6, so day 3 of the quiet row
    // is "IDC_OPTIONS_CHECK_QUIETDAY3".
    const char* dayPrefix;
    const char* startName;
    const char* endName;
    // Index d of the array goes with the box whose name ends in d.
    std::array<bool, 7> dialogs::OptionsState::*days;
    // Start and end are held as seconds since midnight, which TimeOf and SecondsOf convert.
    int dialogs::OptionsState::*start;
    int dialogs::OptionsState::*end;
};
// Row order matters: ApplyEnabling takes row 0 as the shutdown window and row 1 as the quiet
// hours.
const WeekWindowFields kWeekWindows[] = {
    {"IDC_OPTIONS_CHECK_SHUTDOWNDAY", "IDC_OPTIONS_TIME_SHUTDOWNSTART", "IDC_OPTIONS_TIME_SHUTDOWNEND",
     &dialogs::OptionsState::days, &dialogs::OptionsState::startSeconds, &dialogs::OptionsState::endSeconds},
    {"IDC_OPTIONS_CHECK_QUIETDAY", "IDC_OPTIONS_TIME_QUIETSTART", "IDC_OPTIONS_TIME_QUIETEND",
     &dialogs::OptionsState::quietDays, &dialogs::OptionsState::quietStartSeconds,
     &dialogs::OptionsState::quietEndSeconds},
};

// The spin boxes that take typed digits, their range and the state they show.
struct SpinField {
    const char* name;
    // Inclusive bounds, used by the constructor's setRange and by the clamp in accept.
    int min, max;
    int dialogs::OptionsState::*field;
};
const SpinField kSpins[] = {
    {"IDC_OPTIONS_SPIN_SHUTDOWNTERM", dialogs::kShutdownTermMin, dialogs::kShutdownTermMax,
     &dialogs::OptionsState::term},
    {"IDC_OPTIONS_SPIN_SOUNDREPEAT", dialogs::kSoundRepeatMin, dialogs::kSoundRepeatMax,
     &dialogs::OptionsState::soundRepeat},
};

// Adds the seconds to midnight, so 3661 gives 01:01:01. QTime::addSecs wraps at a day, so 86400
// gives 00:00:00.
QTime TimeOf(int seconds) { return QTime(0, 0).addSecs(seconds); }
// The inverse of TimeOf: 22:00:00 gives 22*3600 = 79200. Within the fields' time range the result
// is 0 to 86399.
int SecondsOf(const QTime& time) { return time.hour() * 3600 + time.minute() * 60 + time.second(); }

} // namespace

CDlgOptions::CDlgOptions(ManagerSettings& settings, dialogs::IOptionsEffects& effects, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CDlgOptions>()), m_settings(settings), m_effects(effects) {
    m_ui->setupUi(this);
    setFont(qt::CreateUiFont(false, qt::EmbeddedFontDescriptor().face));
    qt::ApplyFormTexts(this);
    // The ranges must be set before ShowState, because QSpinBox::setValue clamps to the current
    // range, and the default range could cut the loaded value.
    for (const SpinField& f : kSpins) {
        // The period and the repeat take typed digits as well as their arrows; a number outside
        // the range becomes the nearest one the moment the field is left, so OK stores what the
        // field shows.
        Spin(f.name)->setRange(f.min, f.max);
        Spin(f.name)->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }
    // This range covers every value SecondsOf can return, so any stored start or end can be shown.
    for (const WeekWindowFields& w : kWeekWindows)
        for (const char* name : {w.startName, w.endName})
            TimeField(name)->setTimeRange(QTime(0, 0), QTime(23, 59, 59));
    // ShowState ends with ApplyEnabling, so the controls start enabled to match the loaded
    // settings.
    ShowState(dialogs::LoadOptions(settings));
    // Only these master boxes change what is enabled. clicked fires on user clicks and not on
    // setChecked, which is why ShowState calls ApplyEnabling itself.
    for (QCheckBox* box : {m_ui->IDC_OPTIONS_CHECK_APPSTARTUP, m_ui->IDC_OPTIONS_CHECK_LOGUSED,
                           m_ui->IDC_OPTIONS_CHECK_SHUTDOWNUSED, m_ui->IDC_OPTIONS_CHECK_SOUND,
                           m_ui->IDC_OPTIONS_CHECK_QUIETUSED})
        connect(box, &QCheckBox::clicked, this, &CDlgOptions::ApplyEnabling);
    connect(m_ui->IDC_OPTIONS_BUTTON_LOGPATH, &QPushButton::clicked, this, &CDlgOptions::ChooseLogFolder);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &CDlgOptions::accept);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &CDlgOptions::reject);
    // The dialog takes its layout's size and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

CDlgOptions::~CDlgOptions() = default;

// findChild searches all descendants by object name and returns nullptr when nothing matches.
QCheckBox* CDlgOptions::Box(const char* name) const { return findChild<QCheckBox*>(QLatin1String(name)); }

QCheckBox* CDlgOptions::DayBox(const char* prefix, int day) const {
    // For example, the prefix with day 6 gives the name of the seventh box in the row.
    return findChild<QCheckBox*>(QLatin1String(prefix) + QString::number(day));
}

QSpinBox* CDlgOptions::Spin(const char* name) const { return findChild<QSpinBox*>(QLatin1String(name)); }

QTimeEdit* CDlgOptions::TimeField(const char* name) const { return findChild<QTimeEdit*>(QLatin1String(name)); }

void CDlgOptions::ShowState(const dialogs::OptionsState& s) {
    for (const CheckBoxField& box : kCheckBoxes) Box(box.name)->setChecked(s.*box.field);
    for (const WeekWindowFields& w : kWeekWindows) {
        for (int d = 0; d < 7; ++d) DayBox(w.dayPrefix, d)->setChecked((s.*w.days)[d]);
        TimeField(w.startName)->setTime(TimeOf(s.*w.start));
        TimeField(w.endName)->setTime(TimeOf(s.*w.end));
    }
    for (const SpinField& f : kSpins) Spin(f.name)->setValue(s.*f.field);
    m_ui->IDC_OPTIONS_EDIT_LOGPATH->setText(QString::fromStdString(s.logPath));
    ApplyEnabling();
}

// Starts from a default OptionsState. Only the tables' fields and logPath are overwritten, so any
// other member keeps its default.
dialogs::OptionsState CDlgOptions::State() const {
    dialogs::OptionsState s;
    for (const CheckBoxField& box : kCheckBoxes) s.*box.field = Box(box.name)->isChecked();
    for (const WeekWindowFields& w : kWeekWindows) {
        for (int d = 0; d < 7; ++d) (s.*w.days)[d] = DayBox(w.dayPrefix, d)->isChecked();
        s.*w.start = SecondsOf(TimeField(w.startName)->time());
        s.*w.end = SecondsOf(TimeField(w.endName)->time());
    }
    for (const SpinField& f : kSpins) s.*f.field = Spin(f.name)->value();
    s.logPath = m_ui->IDC_OPTIONS_EDIT_LOGPATH->text().toStdString();
    return s;
}

void CDlgOptions::ApplyEnabling() {
    // Works from the controls as they are now, so clicks the user has not saved yet count.
    const dialogs::OptionsEnabled enabled = dialogs::EnabledControls(State());
    m_ui->IDC_OPTIONS_CHECK_TRAYSTARTUP->setEnabled(enabled.trayStartup);
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->IDC_OPTIONS_STATIC_LOGPATH, m_ui->IDC_OPTIONS_EDIT_LOGPATH,
                                                      m_ui->IDC_OPTIONS_BUTTON_LOGPATH})
        w->setEnabled(enabled.logFolder);
    QList<QWidget*> details{m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTIME1, m_ui->IDC_OPTIONS_TIME_SHUTDOWNSTART,
                            m_ui->shutdownTimeSeparator,            m_ui->IDC_OPTIONS_TIME_SHUTDOWNEND,
                            m_ui->IDC_OPTIONS_STATIC_SHUTDOWNDAY,   m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTERM1,
                            m_ui->IDC_OPTIONS_SPIN_SHUTDOWNTERM,    m_ui->IDC_OPTIONS_STATIC_SHUTDOWNTERM2};
    // The shutdown row's seven day boxes are enabled and disabled together with its times and
    // period.
    for (int d = 0; d < 7; ++d) details << DayBox(kWeekWindows[0].dayPrefix, d);
    for (QWidget* w : details) w->setEnabled(enabled.shutdownDetails);
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->IDC_OPTIONS_STATIC_SOUNDREPEAT1,
                                                      m_ui->IDC_OPTIONS_SPIN_SOUNDREPEAT,
                                                      m_ui->IDC_OPTIONS_STATIC_SOUNDREPEAT2})
        w->setEnabled(enabled.soundRepeat);
    QList<QWidget*> quiet{m_ui->IDC_OPTIONS_STATIC_QUIETDAY, m_ui->IDC_OPTIONS_STATIC_QUIETTIME,
                          m_ui->IDC_OPTIONS_TIME_QUIETSTART, m_ui->quietTimeSeparator,
                          m_ui->IDC_OPTIONS_TIME_QUIETEND};
    // The quiet-hours row's seven day boxes follow the quiet-hours switch in the same way.
    for (int d = 0; d < 7; ++d) quiet << DayBox(kWeekWindows[1].dayPrefix, d);
    for (QWidget* w : quiet) w->setEnabled(enabled.quietDetails);
}

void CDlgOptions::ChooseLogFolder() {
    // The dialog's caption is the label's text, and it opens at the folder the edit currently
    // holds.
    QFileDialog dialog(this, m_ui->IDC_OPTIONS_STATIC_LOGPATH->text(), m_ui->IDC_OPTIONS_EDIT_LOGPATH->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    qt::UseNameOnlyFileIcons(dialog);
    // On cancel or an empty selection, the edit keeps its text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString folder = dialog.selectedFiles().first();
    // An empty path never replaces the current text.
    if (!folder.isEmpty()) m_ui->IDC_OPTIONS_EDIT_LOGPATH->setText(folder);
}

void CDlgOptions::accept() {
    // Enter may reach OK while a spin field still holds typed digits: the field takes the value
    // it will be stored as first.
    for (const SpinField& f : kSpins) {
        QSpinBox* spin = Spin(f.name);
        bool number = false;
        // cleanText drops any prefix and suffix. When it holds no number, such as an empty field,
        // the spin keeps its current value.
        const int typed = spin->cleanText().toInt(&number);
        // A typed value above max is stored as max and one below min as min, the same result the
        // field would give when left.
        spin->setValue(number ? std::clamp(typed, f.min, f.max) : spin->value());
    }
    // The state is read after the spins settle, so the check and the stored values see the clamped
    // numbers.
    const dialogs::OptionsState state = State();
    const std::string wrong = dialogs::CheckOptions(state);
    // A refusal shows the keyed warning and returns without closing, leaving m_outcome and the
    // settings as they were.
    if (!wrong.empty()) return ShowKeyedWarning(this, wrong);
    // The outcome is stored before the dialog closes, so Outcome() can report it once exec
    // returns.
    m_outcome = dialogs::ApplyOptions(state, m_settings, m_effects);
    QDialog::accept();
}

} // namespace talvo::ui
