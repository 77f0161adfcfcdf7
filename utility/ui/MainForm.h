#pragma once
// Talvoset's main form: the connection box, the connect button, the status line, the
// language box, the factory-reset button and the tab control with the five pages. It shows
// the state of the form logic (utility/form) and forwards the user's input to it; the pages
// hook in through the page slots and the signals below.
#include <QMessageBox>
#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "common/Dispatcher.h"
#include "utility/form/MainFormLogic.h"

namespace Ui {
class MainForm;
}

namespace talvo {

class CMainForm : public QWidget, private IMainFormView {
    Q_OBJECT
public:
    // Tabs in order; their object names are the label keys.
    enum Tab { kTabBasic = 0, kTabProjector = 1, kTabNetwork = 2, kTabExtension = 3, kTabFirmware = 4, kTabCount = 5 };
    static const char* const kTabKeys[kTabCount];

    explicit CMainForm(IDispatcher& dispatcher, QWidget* parent = nullptr);
    ~CMainForm() override;

    // Fills the language box from the language folder and applies the stored language, then
    // fills the connection box; with an address ("/ip=") selects it and connects.
    void Create(const std::optional<std::string>& address = std::nullopt);
    // Sets the language, stores it and re-labels the form and every page.
    void ApplyLanguage(const std::string& name);

    CMainFormLogic& Logic() { return m_logic; }
    CDunvelProc& Session() { return m_logic.Session(); }
    QTabWidget* TabControl() const;
    // The page of a tab; SetPage puts a page in its place, keeping the tab's label key.
    QWidget* Page(int tab) const;
    void SetPage(int tab, QWidget* page);

signals:
    // Connect steps, in this order, on the first read-all reply of a connection.
    void firmwareInfoRefreshRequested();
    void networkRecordRequested();
    void projectorRecordRequested();
    void basicRecordRequested();
    // After every enable-state refresh (the basic page refreshes its controls).
    void enableStateRefreshed();
    // A status reply arrived (the network page's status picture).
    void networkStatusRequested();
    // The language changed; pages set their texts.
    void languageApplied();
    // One boot-loader byte during a firmware upload.
    void firmwareByteArrived(quint8 byte);
    // A message of the form's window the form does not handle (a page's timer).
    void otherMessageArrived(quint32 message, quintptr wParam, qintptr lParam);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // IMainFormView
    void FormStateChanged() override;
    void EnableStateRefreshed() override;
    bool AskYesNo(const std::string& message, const std::string& caption) override;
    bool AskApplyOrDiscard(const std::string& message, const std::string& caption) override;
    void ShowWarning(const std::string& message, const std::string& caption) override;
    void ShowInformation(const std::string& message, const std::string& caption) override;
    void RefreshFirmwareInfo() override { emit firmwareInfoRefreshRequested(); }
    void ShowNetworkRecord() override { emit networkRecordRequested(); }
    void ShowProjectorRecord() override { emit projectorRecordRequested(); }
    void ShowBasicRecord() override { emit basicRecordRequested(); }
    void ShowNetworkStatus() override { emit networkStatusRequested(); }
    void FirmwareByteArrived(uint8_t byte) override { emit firmwareByteArrived(byte); }
    void OtherMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override {
        emit otherMessageArrived(message, wParam, lParam);
    }

    void ApplyTexts();
    void ShowNotice(const char* name, QMessageBox::Icon icon, const std::string& message, const std::string& caption);

    std::unique_ptr<Ui::MainForm> m_ui;
    CMainFormLogic m_logic;
    bool m_shown = false;
    bool m_syncing = false;
};

} // namespace talvo
