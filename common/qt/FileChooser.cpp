/*
 * Shows one modal QFileDialog set up from a FileChoice and returns the first selected path. It
 * returns an empty string when the dialog is not accepted or nothing is selected.
 */
#include "common/qt/FileChooser.h"

#include <QFileDialog>

#include "common/qt/DialogParent.h"
#include "common/qt/NameOnlyFileIcons.h"

namespace talvo::qt {

QString ChooseFile(QWidget* from, const FileChoice& choice) {
    QFileDialog dialog(DialogParent(from));
    UseNameOnlyFileIcons(dialog);
    dialog.setNameFilter(choice.filter);
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog accepts a name that does not exist yet; an open dialog accepts only an
    // existing file.
    dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!choice.folder.isEmpty()) dialog.setDirectory(choice.folder);
    if (!choice.name.isEmpty()) dialog.selectFile(choice.name);
    if (!choice.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(choice.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

} // namespace talvo::qt
