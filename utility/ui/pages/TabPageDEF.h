#pragma once
// The basic settings page: key beep, power macro, and the automatic screen and lift runs.
// The decisions are CBasicForm's; this class shows its state and forwards input.
#include <QWidget>
#include <array>
#include <memory>

#include "utility/config/BasicForm.h"

class QCheckBox;
class QTimer;
namespace Ui {
class TabPageDEF;
}

namespace talvo {

class CSecondsSpinBox;

class CTabPageDEF : public QWidget {
    Q_OBJECT
public:
    explicit CTabPageDEF(CDunvelProc& session, QWidget* parent = nullptr);
    ~CTabPageDEF() override;

    // Shows the three blocks, or clears the page while no controller is connected.
    void ShowRecord();
    void ApplyLanguage();

    CBasicForm& Form() { return m_form; }
    // True while the edit's 500 ms write timer runs.
    bool TimeWritePending(int edit) const;

private:
    void ShowState();
    void OnCheck(int which);
    void OnTimeText(int edit);

    std::unique_ptr<Ui::TabPageDEF> m_ui;
    CBasicForm m_form;
    std::array<QCheckBox*, kBasicCheckCount> m_checks{};
    std::array<CSecondsSpinBox*, 8> m_times{};
    std::array<QTimer*, 8> m_timers{};
    bool m_filling = false;
};

} // namespace talvo
