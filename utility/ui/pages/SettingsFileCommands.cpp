/*
 * Runs the export-all and import-all commands through a replaceable set of dialogs. Export writes
 * the connected controller's configuration to a chosen file. Import reads a backup file, shows a
 * preview dialog and, after confirmation, builds the import plan against the session and sends it.
 * Messages come either from language keys with built-in fallbacks or from PageMessage values.
 */
#include "utility/ui/pages/SettingsFileCommands.h"

#include <QMessageBox>

#include "common/LanguageText.h"
#include "common/qt/DialogParent.h"
#include "common/qt/FileChooser.h"
#include "utility/ui/pages/ImportPreviewDialog.h"
#include "utility/ui/pages/PageTexts.h"

namespace talvo {

namespace {
// The language text, or the built-in one when the key yields nothing, is split at its last line
// break: the part before is the message, the part after is the caption, and it is always shown as
// a warning.
void Notify(const SettingsFileDialogs& dialogs, QWidget* parent, const char* key, const char* builtIn) {
    std::string text = LoadText(key);
    if (text.empty()) text = builtIn;
    dialogs.notify(parent, ToQt(TextBeforeLastBreakOf(text)), ToQt(TextAfterLastBreakOf(text)), true);
}

void Inform(const SettingsFileDialogs& dialogs, QWidget* parent, const PageMessage& message) {
    dialogs.notify(parent, ToQt(message.text), ToQt(message.caption), message.warning);
}

QString FileFilter() {
    std::string text = LoadText("IDS_FILTER_SETTINGS");
    return text.empty() ? QStringLiteral("Talvoset settings (*.ini)") : ToQt(text);
}
} // namespace

SettingsFileDialogs DefaultSettingsFileDialogs() {
    SettingsFileDialogs d;
    // The save flag chooses between a save and an open chooser; both use the settings filter and
    // the ini default suffix.
    d.chooseFile = [](QWidget* parent, bool save) {
        qt::FileChoice choice;
        choice.filter = FileFilter();
        choice.save = save;
        choice.defaultSuffix = QStringLiteral("ini");
        return qt::ChooseFile(parent, choice);
    };
    d.confirm = [](CImportPreviewDialog& preview) { return preview.exec() == QDialog::Accepted; };
    d.notify = [](QWidget* parent, const QString& text, const QString& caption, bool warning) {
        ShowPageMessage(parent, PageMessage{FromQt(text), FromQt(caption), warning});
    };
    return d;
}

bool ExportAllSettings(QWidget* parent, const CDunvelProc& session, const SettingsFileDialogs& dialogs) {
    // Nothing is asked while disconnected.
    if (!session.IsConnected()) return false;
    QString path = dialogs.chooseFile(parent, true);
    if (path.isEmpty()) return false;
    if (ExportConfiguration(session, FromQt(path))) {
        Inform(dialogs, parent, InformationFrom("IDS_MSG_SETTINGS_SAVED", FromQt(path).c_str()));
        return true;
    }
    Notify(dialogs, parent, "IDS_MSG_SETTINGS_NOTSAVED", "설정 파일을 저장할 수 없습니다.\nTalvoset");
    return false;
}

int ImportAllSettings(QWidget* parent, CDunvelProc& session, const SettingsFileDialogs& dialogs) {
    if (!session.IsConnected()) return 0;
    QString path = dialogs.chooseFile(parent, false);
    if (path.isEmpty()) return 0;
    BackupFile file;
    BackupReadResult result = ReadBackupFile(FromQt(path), file);
    if (result != BackupReadResult::Ok) {
        const char* builtIn =
            result == BackupReadResult::Foreign ? "Talvoset 설정 파일이 아닙니다. 아무것도 바꾸지 않았습니다.\nTalvoset"
            : result == BackupReadResult::Damaged ? "설정 파일이 손상되었습니다. 아무것도 바꾸지 않았습니다.\nTalvoset"
                                                  : "설정 파일을 읽을 수 없습니다.\nTalvoset";
        Notify(dialogs, parent, BackupReadMessageKey(result), builtIn);
        return 0;
    }
    CImportPreviewDialog preview(session.Record(), session.Info(), file, path, qt::DialogParent(parent));
    if (!dialogs.confirm(preview)) return 0;
    // The connection may have ended while the dialog was open.
    if (!session.IsConnected()) return 0;
    // The plan is built again from the session's record as it stands now and from the IP choice
    // read from the dialog, instead of using the preview's own plan.
    ImportPlan plan = PlanImport(session.Record(), session.Info(), file, preview.CopyIp());
    const int sent = ApplyImportPlan(session, plan);
    // A positive count reports how many writes were sent; zero means nothing differed and nothing
    // was sent.
    Inform(dialogs, parent,
           sent > 0 ? InformationFrom("IDS_MSG_SETTINGS_IMPORTED", sent, FromQt(path).c_str())
                    : InformationFrom("IDS_MSG_SETTINGS_SAME", FromQt(path).c_str()));
    return sent;
}

} // namespace talvo
