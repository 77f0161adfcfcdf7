/*
 * Connects the basic settings page's check boxes and eight seconds boxes to a CBasicForm, which
 * holds the values and decides what to write. Checks are copied into the form on click. Typed
 * seconds go to the form on each change; the form may rewrite the box and start that box's
 * single-shot timer, whose timeout asks the form to write. ShowState pushes the form's whole state
 * back into the widgets with signals blocked.
 */
#include "utility/ui/pages/TabPageDEF.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

#include "common/qt/FormTexts.h"
#include "ui_TabPageDEF.h"
#include "utility/ui/pages/PageTexts.h"
#include "utility/ui/pages/SecondsSpinBox.h"

namespace talvo {

namespace {
// The labels that follow each time box, in time-box order.
const char* const kTimeLabels[8] = {
    "IDC_MOTOR_STATIC_PROJONDELAYM1",  "IDC_MOTOR_STATIC_PROJONTIMEM1",   "IDC_MOTOR_STATIC_PROJONDELAYM2",
    "IDC_MOTOR_STATIC_PROJONTIMEM2",   "IDC_MOTOR_STATIC_PROJOFFDELAYM1", "IDC_MOTOR_STATIC_PROJOFFTIMEM1",
    "IDC_MOTOR_STATIC_PROJOFFDELAYM2", "IDC_MOTOR_STATIC_PROJOFFTIMEM2",
};
} // namespace

CTabPageDEF::CTabPageDEF(CDunvelProc& session, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TabPageDEF>()), m_form(session) {
    m_ui->setupUi(this);
    // The order of both arrays is the index the form uses: a check's position is cast to
    // BasicCheck, and a time box's position indexes the form's spins and times and the labels
    // table.
    m_checks = {m_ui->IDC_PAD_CHECK_BEEP,        m_ui->IDC_PWRMACRO_CHECK_PONPD,    m_ui->IDC_PWRMACRO_CHECK_PONPROJ,
                m_ui->IDC_PWRMACRO_CHECK_POFFPD, m_ui->IDC_PWRMACRO_CHECK_POFFPROJ, m_ui->IDC_MOTOR_CHECK_PROJONM1,
                m_ui->IDC_MOTOR_CHECK_PROJONM2,  m_ui->IDC_MOTOR_CHECK_PROJOFFM1,   m_ui->IDC_MOTOR_CHECK_PROJOFFM2};
    m_times = {m_ui->IDC_MOTOR_SPIN_PROJONDELAYM1,  m_ui->IDC_MOTOR_SPIN_PROJONTIMEM1,
               m_ui->IDC_MOTOR_SPIN_PROJONDELAYM2,  m_ui->IDC_MOTOR_SPIN_PROJONTIMEM2,
               m_ui->IDC_MOTOR_SPIN_PROJOFFDELAYM1, m_ui->IDC_MOTOR_SPIN_PROJOFFTIMEM1,
               m_ui->IDC_MOTOR_SPIN_PROJOFFDELAYM2, m_ui->IDC_MOTOR_SPIN_PROJOFFTIMEM2};
    for (int i = 0; i < kBasicCheckCount; ++i)
        connect(m_checks[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i] { OnCheck(i); });
    for (int e = 0; e < 8; ++e) {
        // Each time box has its own single-shot timer, so typing in one box never delays another
        // box's write.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kTimeWriteDelayMs);
        connect(timer, &QTimer::timeout, this, [this, e] { m_form.OnTimeTimer(e); });
        m_timers[static_cast<size_t>(e)] = timer;
        connect(m_times[static_cast<size_t>(e)], &QSpinBox::textChanged, this, [this, e] { OnTimeText(e); });
    }
    ShowState();
}

CTabPageDEF::~CTabPageDEF() = default;

bool CTabPageDEF::TimeWritePending(int edit) const {
    // An index outside 0 to 7 reports no pending write.
    return edit >= 0 && edit < 8 && m_timers[static_cast<size_t>(edit)]->isActive();
}

void CTabPageDEF::ShowRecord() {
    // Pending time writes are dropped before the form reloads, so no timer fires for typing made
    // before the record was shown again.
    for (QTimer* timer : m_timers)
        timer->stop();
    m_form.ShowRecord();
    ShowState();
}

void CTabPageDEF::ShowState() {
    m_filling = true;
    for (int i = 0; i < kBasicCheckCount; ++i) {
        QSignalBlocker block(m_checks[static_cast<size_t>(i)]);
        m_checks[static_cast<size_t>(i)]->setChecked(m_form.checks[static_cast<size_t>(i)]);
    }
    for (int e = 0; e < 8; ++e) {
        CSecondsSpinBox* box = m_times[static_cast<size_t>(e)];
        QSignalBlocker block(box);
        box->setValue(m_form.spins[static_cast<size_t>(e)]);
        // The edit text is set after the value because it holds what the form keeps as typed,
        // which can differ from the number.
        box->SetEditText(ToQt(m_form.times[static_cast<size_t>(e)]));
        const bool on = m_form.TimesEnabled(e);
        box->setEnabled(on);
        if (QWidget* label = findChild<QWidget*>(QString::fromLatin1(kTimeLabels[e]))) label->setEnabled(on);
    }
    m_filling = false;
}

void CTabPageDEF::OnCheck(int which) {
    m_form.checks[static_cast<size_t>(which)] = m_checks[static_cast<size_t>(which)]->isChecked();
    m_form.OnCheckClicked(static_cast<BasicCheck>(which));
    // A click can change which time boxes apply, so only their enabled state is refreshed; their
    // values stay as they are.
    for (int e = 0; e < 8; ++e) {
        const bool on = m_form.TimesEnabled(e);
        m_times[static_cast<size_t>(e)]->setEnabled(on);
        if (QWidget* label = findChild<QWidget*>(QString::fromLatin1(kTimeLabels[e]))) label->setEnabled(on);
    }
}

void CTabPageDEF::OnTimeText(int edit) {
    if (m_filling) return;
    CSecondsSpinBox* box = m_times[static_cast<size_t>(edit)];
    m_timers[static_cast<size_t>(edit)]->stop();
    m_form.times[static_cast<size_t>(edit)] = FromQt(box->EditText());
    // The form may rewrite the typed text or the value. The box is updated only when either
    // differs, and with signals blocked, so this handler is not re-entered. Each change stops the
    // timer, which restarts only when the form asks, so the write waits until typing pauses.
    const bool restart = m_form.OnTimeTyped(edit);
    const QString shown = ToQt(m_form.times[static_cast<size_t>(edit)]);
    if (box->EditText() != shown || box->value() != m_form.spins[static_cast<size_t>(edit)]) {
        QSignalBlocker block(box);
        box->setValue(m_form.spins[static_cast<size_t>(edit)]);
        box->SetEditText(shown);
    }
    if (restart) m_timers[static_cast<size_t>(edit)]->start();
}

void CTabPageDEF::ApplyLanguage() {
    qt::ApplyFormTexts(this);
}

} // namespace talvo
