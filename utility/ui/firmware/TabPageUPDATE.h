#pragma once
// The firmware page: the controller's firmware version, the file chooser, the start button
// and the progress bar with its stage texts. The decisions are CUpdateForm's; this class
// shows its state, forwards clicks and puts up its messages.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "utility/form/UpdateForm.h"

namespace Ui {
class TabPageUPDATE;
}

namespace talvo {

class CProgTextCtrl;

class CTabPageUPDATE : public QWidget, private IUpdatePageView {
    Q_OBJECT
public:
    explicit CTabPageUPDATE(CMainFormLogic& form, QWidget* parent = nullptr);
    ~CTabPageUPDATE() override;

    CUpdateForm& Logic() { return m_logic; }
    CProgTextCtrl* Progress() const;
    // The texts of the current language, then the page's state again.
    void ApplyLanguage();
    // Opens the file chooser (the browse button); window-modal, so the event loop goes on.
    // While one is open, another click (the second of a double-click) brings it forward.
    void Browse();

private:
    // IUpdatePageView
    void PageStateChanged() override;
    void ProgressMoved() override;
    void ShowMessage(bool error, const std::string& message, const std::string& caption) override;
    bool AskYesNo(const std::string& message, const std::string& caption) override;

    std::unique_ptr<Ui::TabPageUPDATE> m_ui;
    CUpdateForm m_logic;
    QPointer<QWidget> m_chooser; // the open file chooser, if any
};

} // namespace talvo
