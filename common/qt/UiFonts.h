#pragma once
// The embedded user-interface font (NanumGothicCoding, built into the program) registered for
// this process only, and the 9-point normal and bold fonts made from a descriptor's face name.
#include <QFont>
#include <QString>
#include <QStringList>

namespace talvo::qt {

// A font descriptor: the face name and a file name joined by "|".
struct FontDescriptor {
    QString face;
    QString fileName;
};
// The descriptor of the embedded font (the same for both programs).
FontDescriptor EmbeddedFontDescriptor();
bool ParseFontDescriptor(const QString& text, FontDescriptor& out);

// Registers each built-in font file whose face is not available yet; the families it added
// stay registered until UninstallFonts. Returns the number of files registered now.
int InstallFonts();
// Removes every font InstallFonts registered.
void UninstallFonts();
// Whether a family of that name is available, ignoring case.
bool FontFamilyAvailable(const QString& face);
// The family that stands for the face: the face itself when known, else the embedded family.
QString UiFontFamily(const QString& face);

// The 9-point user-interface font of the face, bold or normal, fixed pitch.
QFont CreateUiFont(bool bold, const QString& face);

}  // namespace talvo::qt
