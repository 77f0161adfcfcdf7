#pragma once
// The options dialog: start-up, pop-up, error-report, event-log and auto-shutdown settings, and
// beside them the alerts' desktop notifications, alarm chime and quiet hours. It shows a
// dialogs::OptionsState, keeps the enable rules of dialogs::EnabledControls while the operator
// clicks, and on OK tells what dialogs::CheckOptions refuses or hands the state to
// dialogs::ApplyOptions with the effects it was given (settings in memory, event log, logon
// entry, settings file). Cancel changes nothing.
#include <QDialog>
#include <memory>

#include "manager/dialogs/OptionsForm.h"

class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace Ui {
class CDlgOptions;
}

namespace talvo::ui {

class CDlgOptions : public QDialog {
    Q_OBJECT
public:
    CDlgOptions(ManagerSettings& settings, dialogs::IOptionsEffects& effects, QWidget* parent = nullptr);
    ~CDlgOptions() override;

    // The controls' state now.
    dialogs::OptionsState State() const;
    // What the last OK did.
    const dialogs::OptionsOutcome& Outcome() const { return m_outcome; }

    void accept() override;

private:
    void ShowState(const dialogs::OptionsState& state);
    void ApplyEnabling();
    void ChooseLogFolder();
    QCheckBox* Box(const char* name) const;
    QCheckBox* DayBox(const char* prefix, int day) const;
    QSpinBox* Spin(const char* name) const;
    QTimeEdit* TimeField(const char* name) const;

    std::unique_ptr<Ui::CDlgOptions> m_ui;
    ManagerSettings& m_settings;
    dialogs::IOptionsEffects& m_effects;
    dialogs::OptionsOutcome m_outcome;
};

} // namespace talvo::ui
