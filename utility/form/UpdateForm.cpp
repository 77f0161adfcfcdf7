#include "utility/form/UpdateForm.h"

#include "common/LanguageText.h"
#include "common/StartupUtils.h"
#include "utility/form/UtilityFolders.h"

namespace talvo {

CUpdateForm::CUpdateForm(CMainFormLogic& form, IUpdatePageView* view)
    : m_form(form), m_view(view), m_dataFolder(GetDataFolder("talvoset")) {
    m_form.SetFirmwarePage(this);
    Finish();
}

CUpdateForm::~CUpdateForm() {
    m_form.SetFirmwarePage(nullptr);
    if (m_upload.IsRunning()) {
        m_form.Window()->KillTimer(kWatchdogTimerId);
        m_form.SetUploadRunning(false);
        m_form.SetFormEnabled(true);
    }
}

std::string CUpdateForm::BrowseFolder() const {
    return FirmwareBrowseFolder(m_dataFolder);
}

std::string CUpdateForm::FileFilter() const {
    return LoadText(kKeyFilter);
}

UpdatePageState CUpdateForm::State() const {
    if (m_upload.IsRunning()) return UpdatePageState::Uploading;
    if (m_network) return UpdatePageState::Network;
    return m_path.empty() ? UpdatePageState::NoFile : UpdatePageState::Ready;
}

std::string CUpdateForm::InfoText() const {
    const CDunvelProc& session = m_form.Session();
    if (!session.IsConnected()) return std::string();
    const ControllerInfo& info = session.Info();
    return FormatText(kKeyInfo, kModelName, static_cast<unsigned>(info.FirmwareNumber(0)),
                      static_cast<unsigned>(info.FirmwareNumber(1)), static_cast<unsigned>(info.FirmwareNumber(2)),
                      static_cast<unsigned>(info.FirmwareNumber(3)));
}

bool CUpdateForm::Load(const std::string& path) {
    if (!path.empty() && m_image.LoadFile(path.c_str()) == 1) {
        m_path = path;
        m_progressRange = static_cast<int>(m_image.Size() / 100);
        m_progressPosition = 0;
        m_stageKey = kKeyStageReady;
        m_pathEnabled = m_browseEnabled = m_startEnabled = true;
        return true;
    }
    m_image.Clear();
    m_path.clear();
    m_progressRange = 0;
    m_progressPosition = 0;
    m_stageKey.clear();
    m_pathEnabled = m_browseEnabled = true;
    m_startEnabled = false;
    return false;
}

bool CUpdateForm::ChooseFile(const std::string& path) {
    if (m_upload.IsRunning() || m_network) return false;
    const bool loaded = Load(path);
    if (loaded) RememberFirmwareFolder(path);
    Changed();
    if (!loaded && m_view)
        m_view->ShowMessage(true, TextBeforeLastBreak(kKeyFileError), TextAfterLastBreak(kKeyFileError));
    return loaded;
}

void CUpdateForm::RefreshInfo() {
    // The information line is formatted when shown; re-arming is what a refresh does here.
    if (m_upload.IsRunning()) return;
    Finish();
}

void CUpdateForm::Finish() {
    m_form.SetUploadRunning(false);
    m_form.SetFormEnabled(true);
    Load(m_path);
    const CDunvelProc& session = m_form.Session();
    // An upload needs the serial line: over the network nothing on the page is usable.
    m_network = session.IsConnected() && session.NetworkLink() != nullptr;
    if (m_network) {
        m_pathEnabled = m_browseEnabled = m_startEnabled = false;
        m_stageKey = kKeyStageNetwork;
    }
    Changed();
}

void CUpdateForm::ClickStart() {
    if (m_upload.IsRunning() || !m_startEnabled) return;
    CDunvelProc& session = m_form.Session();
    bool started = false;
    if (session.SerialLink()) {
        // The new firmware may come up with other settings: keep the controller's current
        // ones in a file the operator can import afterwards.
        m_backup = m_form.SaveSettingsBackup();
        // The link is looked up at every write: it may be gone when a late answer comes.
        started = m_upload.Start([&session](const uint8_t* bytes, int n) {
            CDunvelComm* serial = session.SerialLink();
            return serial ? serial->Write(bytes, n) : 0;
        });
    }
    if (!started) {
        Finish();
        return;
    }
    m_form.SetUploadRunning(true);
    m_form.Window()->SetTimer(kWatchdogTimerId, m_watchdogPeriod);
    m_stageKey = kKeyStageUploading;
    m_pathEnabled = m_browseEnabled = m_startEnabled = false;
    m_form.SetFormEnabled(false);
    Changed();
}

void CUpdateForm::OnBootLoaderAnswer(uint8_t answer) {
    if (!m_upload.IsRunning()) return;
    if (m_upload.OnAnswer(answer) == CFirmwareUpload::State::Running) {
        m_progressPosition = static_cast<int>(m_upload.ProgressPosition());
        // A new position replaces the stage text on the bar.
        m_stageKey.clear();
        if (m_view) m_view->ProgressMoved();
        return;
    }
    Ended();
}

void CUpdateForm::OnWatchdogTick() {
    if (!m_upload.IsRunning()) {
        m_form.Window()->KillTimer(kWatchdogTimerId);
        return;
    }
    if (m_upload.OnWatchdogTick() != CFirmwareUpload::State::Running) Ended();
}

void CUpdateForm::Ended() {
    m_form.Window()->KillTimer(kWatchdogTimerId);
    Finish();
    if (m_upload.GetState() != CFirmwareUpload::State::Completed) {
        ReportFailure();
        return;
    }
    // The controller restarts with its new firmware: the connection ends here.
    if (m_form.Session().IsConnected()) m_form.ClickConnect();
    if (m_view) m_view->ShowMessage(false, TextBeforeLastBreak(kKeyCompleted), TextAfterLastBreak(kKeyCompleted));
}

void CUpdateForm::ReportFailure() {
    // A stopped upload may leave the controller in its boot loader without a usable
    // firmware; the operator must learn that it failed, where, and that it needs doing again.
    const uint32_t number = m_upload.RecordNumber();
    const char* reason = kKeyReasonSilent;
    if (m_upload.GetState() == CFirmwareUpload::State::TooManyRepeats)
        reason = kKeyReasonRepeats;
    else if (number == 0)
        reason = kKeyReasonNoStart;
    const std::string text = FormatText(kKeyFailed, static_cast<unsigned>(number == 0 ? 1 : number),
                                        static_cast<unsigned>(m_upload.RecordCount()), LoadText(reason).c_str());
    if (m_view) m_view->ShowMessage(true, TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text));
}

bool CUpdateForm::ConfirmClose() {
    if (!m_upload.IsRunning()) return true;
    if (!m_view || !m_view->AskYesNo(TextBeforeLastBreak(kKeyCloseQuestion), TextAfterLastBreak(kKeyCloseQuestion)))
        return false;
    // The answer may come after the upload ended behind the question.
    if (m_upload.IsRunning()) {
        m_form.Window()->KillTimer(kWatchdogTimerId);
        m_form.SetUploadRunning(false);
        m_form.SetFormEnabled(true);
    }
    return true;
}

void CUpdateForm::Changed() {
    if (m_view) m_view->PageStateChanged();
}

} // namespace talvo
