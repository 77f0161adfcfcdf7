// The window's shared-server commands and notices.
#include <QStatusBar>

#include "common/LanguageText.h"
#include "manager/model/ProjectPaths.h"
#include "manager/ui/InetFilesDlg.h"
#include "manager/ui/InetMessageBox.h"
#include "manager/ui/InetSettingDlg.h"
#include "manager/ui/MainApp.h"

namespace talvo::ui {

// Nothing opens before the core exists. While the settings dialog runs, each sharedStateChanged
// refreshes it, and the connection ends when the dialog is destroyed. Any other id opens the files
// dialog with that id as its mode.
void CMainApp::runInetCommand(int id) {
    if (!m_core) return;
    if (id == frame::kCmdInetSetting) {
        CDlgInetSetting dialog(*m_core, m_frame.get());
        connect(this, &CMainApp::sharedStateChanged, &dialog, &CDlgInetSetting::refresh);
        dialog.exec();
        return;
    }
    CDlgInetFiles dialog(*m_core, id, m_frame.get());
    dialog.exec();
}

void CMainApp::OnSharedStateChanged() { emit sharedStateChanged(); }

// Each kind of kept edit picks its own message key, and any kind other than the first three gets
// the unsent-edit message. The box text is given the project name derived from slashName and the
// path the edit was kept at.
void CMainApp::SharedEditKept(KeptEdit why, const std::string& slashName, const std::string& keptAs) {
    if (!m_frame) return;
    const char* key = why == KeptEdit::NotLoaded         ? "IDS_MSG_INET_EDITKEPT"
                      : why == KeptEdit::ConflictOnServer ? "IDS_MSG_INET_CONFLICT"
                      : why == KeptEdit::ConflictLocal    ? "IDS_MSG_INET_CONFLICTLOCAL"
                                                          : "IDS_MSG_INET_UNSENTKEPT";
    const std::string name = SharedProjectName(slashName);
    // Until the operator has read it, the status bar also says where the edit is.
    m_frame->showStatusMessage(QString::fromStdString(keptAs));
    OpenMessageBox(m_frame.get(), QMessageBox::Warning, key, FormatText(key, name, keptAs));
}

}  // namespace talvo::ui
