#pragma once
// Types and icons for file dialogs taken from the listed names alone. Qt's own provider reads
// the start of a listed file whose name does not settle its type, and it does so on the window
// thread whenever the folder changes: a folder of large files, or one on a slow share, then
// holds the whole window. Every file dialog of the programs uses this one instead.
class QFileDialog;

namespace talvo::qt {

void UseNameOnlyFileIcons(QFileDialog& dialog);

} // namespace talvo::qt
