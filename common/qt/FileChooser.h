#pragma once
// The modal file dialog every open, save, import and export of both programs shows: it
// belongs to the top-level window of the control it was opened from, tells file types from
// names alone, and gives back the one file chosen.
#include <QString>

class QWidget;

namespace talvo::qt {

struct FileChoice {
    QString filter;        // name filters, separated by ";;"
    bool save = false;     // a save dialog (any name) rather than an open one (an existing file)
    QString folder;        // where the dialog starts; empty: where Qt starts it
    QString name;          // the name it proposes; empty: none
    QString defaultSuffix; // added to a typed name that has none (without the dot); empty: none
};

// The chosen file's path, or an empty string when the operator cancelled.
QString ChooseFile(QWidget* from, const FileChoice& choice);

} // namespace talvo::qt
