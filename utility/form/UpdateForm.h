#pragma once
// The firmware page without a toolkit: the information line, the chosen file and its
// checks, the page's four states (no file, ready, uploading, network), and the upload to
// the controller's boot loader with its watchdog, its completion and its failures. The Qt
// page (CTabPageUPDATE) only shows this object's state and forwards clicks; tests drive it
// without a window.
#include <chrono>
#include <cstdint>
#include <string>

#include "utility/firmware/AtmegaFw.h"
#include "utility/firmware/FirmwareUpload.h"
#include "utility/form/MainFormLogic.h"

namespace talvo {

enum class UpdatePageState { NoFile, Ready, Uploading, Network };

// What the firmware page asks of whatever shows it; every call comes on the user-interface
// thread.
class IUpdatePageView {
public:
    virtual ~IUpdatePageView() = default;
    // Texts, enable states, the progress range or the stage text changed.
    virtual void PageStateChanged() = 0;
    // Only the progress position moved (once for every record sent).
    virtual void ProgressMoved() {}
    // A message box with an information or an error icon.
    virtual void ShowMessage(bool error, const std::string& message, const std::string& caption) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const std::string& message, const std::string& caption) = 0;
};

class CUpdateForm : public IFirmwarePage {
public:
    static constexpr uint32_t kWatchdogTimerId = 10010;
    static constexpr const char* kModelName = "DUNVEL CONTROLLER";

    static constexpr const char* kKeyInfo = "IDC_FIRMWARE_STATIC_INFO2";
    static constexpr const char* kKeyFilter = "IDS_FILTER_FWFILE";
    static constexpr const char* kKeyFileError = "IDS_FWMSG_FILE_ERROR";
    static constexpr const char* kKeyCompleted = "IDS_FWMSG_UPLOAD_COMPLETED";
    static constexpr const char* kKeyFailed = "IDS_FWMSG_UPLOAD_FAILED";
    static constexpr const char* kKeyReasonRepeats = "IDS_FWMSG_REASON_REPEATS";
    static constexpr const char* kKeyReasonSilent = "IDS_FWMSG_REASON_SILENT";
    static constexpr const char* kKeyReasonNoStart = "IDS_FWMSG_REASON_NOSTART";
    static constexpr const char* kKeyCloseQuestion = "IDS_FWMSG_CLOSE_UPLOADING";
    // Stage texts of the progress bar: file ready, uploading, not over the network.
    static constexpr const char* kKeyStageReady = "IDC_PROGRESS_FWPROC1";
    static constexpr const char* kKeyStageUploading = "IDC_PROGRESS_FWPROC2";
    static constexpr const char* kKeyStageNetwork = "IDC_PROGRESS_FWPROC3";

    // Hooks itself into the form, which hands it the boot loader's bytes, the watchdog's
    // ticks and the connect step.
    explicit CUpdateForm(CMainFormLogic& form, IUpdatePageView* view = nullptr);
    ~CUpdateForm() override;
    CUpdateForm(const CUpdateForm&) = delete;
    CUpdateForm& operator=(const CUpdateForm&) = delete;

    void SetView(IUpdatePageView* view) { m_view = view; }
    // The user's data folder; the file chooser starts in its "firmware/" until a file was
    // chosen elsewhere.
    void SetDataFolder(std::string folder) { m_dataFolder = std::move(folder); }
    // Tests and the benchmark may tick the watchdog faster; the limit stays 41 ticks.
    void SetWatchdogPeriod(std::chrono::milliseconds period) { m_watchdogPeriod = period; }

    // The folder the file chooser opens: the last one used, else "firmware/" in the data
    // folder (made when missing).
    std::string BrowseFolder() const;
    // The file chooser's filter list, from the language file.
    std::string FileFilter() const;

    // A file chosen with the browse button: loaded (its folder is where the chooser opens
    // next time), or refused with the error message.
    bool ChooseFile(const std::string& path);
    // The start button.
    void ClickStart();
    // Closing the window: true when it may close. While an upload runs the operator is
    // asked first; a Yes abandons the upload.
    bool ConfirmClose();

    // IFirmwarePage
    void RefreshInfo() override;
    void OnBootLoaderAnswer(uint8_t answer) override;
    void OnWatchdogTick() override;

    UpdatePageState State() const;
    // The information line: model and firmware version while connected, else empty.
    std::string InfoText() const;
    const std::string& Path() const { return m_path; }
    bool PathEnabled() const { return m_pathEnabled; }
    bool BrowseEnabled() const { return m_browseEnabled; }
    bool StartEnabled() const { return m_startEnabled; }
    int ProgressRange() const { return m_progressRange; }
    int ProgressPosition() const { return m_progressPosition; }
    // Language key of the stage text shown on the progress bar; empty for none.
    const std::string& StageKey() const { return m_stageKey; }

    bool UploadRunning() const { return m_upload.IsRunning(); }
    // How the last upload ended (Idle before the first one).
    CFirmwareUpload::State LastResult() const { return m_upload.GetState(); }
    const CFirmwareUpload& Upload() const { return m_upload; }
    const CAtmegaFw& Image() const { return m_image; }
    // The file of the settings backup written before the last upload; empty when none.
    const std::string& UploadBackup() const { return m_backup; }

private:
    // Loads the file and arms the page for it; a refused file clears the path.
    bool Load(const std::string& path);
    // Ends an upload or re-arms the page: the form is usable again and the file is loaded
    // again; over the network everything stays disabled.
    void Finish();
    void Ended();
    void ReportFailure();
    void Changed();

    CMainFormLogic& m_form;
    IUpdatePageView* m_view;
    CAtmegaFw m_image;
    CFirmwareUpload m_upload{m_image};
    std::string m_dataFolder;
    std::chrono::milliseconds m_watchdogPeriod{CFirmwareUpload::kWatchdogMs};
    std::string m_path;
    bool m_network = false;
    bool m_pathEnabled = true;
    bool m_browseEnabled = true;
    bool m_startEnabled = false;
    int m_progressRange = 0;
    int m_progressPosition = 0;
    std::string m_stageKey;
    std::string m_backup;
};

} // namespace talvo
