#pragma once
// The main form's export-all and import-all commands: the whole configuration of the
// connected controller to a file and back, with a preview of what would change.
#include <QString>
#include <functional>

#include "utility/config/ConfigTransfer.h"

class QWidget;

namespace talvo {

class CImportPreviewDialog;

// The dialogs the commands open; tests replace them.
struct SettingsFileDialogs {
    // The file to save (save = true) or open; empty cancels.
    std::function<QString(QWidget* parent, bool save)> chooseFile;
    // Shows the preview and returns true when the operator confirmed.
    std::function<bool(CImportPreviewDialog& preview)> confirm;
    // Shows a message built from a language key (text, line break, caption): a warning when
    // something was refused or failed, else what was done and where.
    std::function<void(QWidget* parent, const QString& text, const QString& caption, bool warning)> notify;
};
SettingsFileDialogs DefaultSettingsFileDialogs();

// Asks for a file and writes the whole configuration; false when cancelled or not written.
// A message says where it was written, or why not.
bool ExportAllSettings(QWidget* parent, const CDunvelProc& session,
                       const SettingsFileDialogs& dialogs = DefaultSettingsFileDialogs());
// Asks for a file, shows what would change and, once confirmed, writes the changed blocks.
// Returns the number of block writes sent; 0 when cancelled, refused or nothing changed. A
// message says what was written from where, or why nothing was.
// The caller shows the pages again when it is above 0.
int ImportAllSettings(QWidget* parent, CDunvelProc& session,
                      const SettingsFileDialogs& dialogs = DefaultSettingsFileDialogs());

} // namespace talvo
