#include "common/qt/NameOnlyFileIcons.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace talvo::qt {

namespace {

class CNameOnlyFileIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return QFileIconProvider::icon(Drive);
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

// Owns a dialog's provider. Made after the dialog's file model, it is deleted after it too
// (children go in the order they came), so the model's lister thread never outlives it.
class CIconsKeeper : public QObject {
public:
    explicit CIconsKeeper(QObject* dialog) : QObject(dialog) {}
    CNameOnlyFileIcons icons;
};

} // namespace

void UseNameOnlyFileIcons(QFileDialog& dialog) {
    auto* keeper = new CIconsKeeper(&dialog);
    dialog.setIconProvider(&keeper->icons);
}

} // namespace talvo::qt
