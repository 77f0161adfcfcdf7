/*
 * Registers the font files built into the program's resources with the application font database
 * when the embedded faces are not yet known. It remembers their ids so that UninstallFonts removes
 * exactly those. It also builds the 9-point, fixed-pitch interface font from a face name, falling
 * back to the embedded family when the face is unknown.
 */
#include "common/qt/UiFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

namespace talvo::qt {

namespace {

// The built-in font files (the bold cut makes bold text real bold rather than smeared).
const char* const kFontResources[] = {":/talvo/fonts/NanumGothicCoding.ttf",
                                      ":/talvo/fonts/NanumGothicCodingBold.ttf"};
constexpr const char* kEmbeddedFamily = "NanumGothicCoding";

// A function-local list that InstallFonts and UninstallFonts share; it is created on first use.
QList<int>& InstalledIds() {
    static QList<int> ids;
    return ids;
}

}  // namespace

FontDescriptor EmbeddedFontDescriptor() {
    FontDescriptor d;
    ParseFontDescriptor(QStringLiteral("나눔고딕코딩|f_ngc.tmp"), d);
    return d;
}

bool ParseFontDescriptor(const QString& text, FontDescriptor& out) {
    QStringList pieces = text.split(QLatin1Char('|'));
    // Exactly one '|' is required: "a" or "a|b|c" gives false and leaves out unchanged.
    if (pieces.size() != 2) return false;
    out.face = pieces[0].trimmed();
    out.fileName = pieces[1].trimmed();
    return true;
}

bool FontFamilyAvailable(const QString& face) {
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (family.compare(face, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int InstallFonts() {
    const FontDescriptor d = EmbeddedFontDescriptor();
    // Nothing is registered when both the descriptor's face and the embedded family are already
    // known, so a repeated call then returns 0.
    if (FontFamilyAvailable(d.face) && FontFamilyAvailable(QString::fromLatin1(kEmbeddedFamily))) return 0;
    int registered = 0;
    for (const char* resource : kFontResources) {
        QFile file(QString::fromLatin1(resource));
        // A resource that cannot be opened, or data the database rejects (id below 0), is skipped.
        // Only successes are counted and remembered.
        if (!file.open(QIODevice::ReadOnly)) continue;
        int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        if (id < 0) continue;
        InstalledIds().append(id);
        ++registered;
    }
    return registered;
}

void UninstallFonts() {
    for (int id : InstalledIds()) QFontDatabase::removeApplicationFont(id);
    // Clearing the list makes a second call remove nothing.
    InstalledIds().clear();
}

QString UiFontFamily(const QString& face) {
    // An empty or unknown face goes straight to the embedded family.
    if (!face.isEmpty() && FontFamilyAvailable(face)) return face;
    return QString::fromLatin1(kEmbeddedFamily);
}

QFont CreateUiFont(bool bold, const QString& face) {
    QFont font(UiFontFamily(face));
    font.setPointSize(9);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace talvo::qt
