/*
 * A spin box whose validator accepts any run of digits and whose value clamps to the range, so an
 * over-long number is taken whole and corrected when the box is left.
 */
#include "utility/ui/pages/DigitsSpinBox.h"

#include <QLineEdit>
#include <algorithm>

namespace talvo {

CDigitsSpinBox::CDigitsSpinBox(QWidget* parent) : QSpinBox(parent) {
    // Group separators would put non-digits into the text, which validate rejects.
    setGroupSeparatorShown(false);
}

QString CDigitsSpinBox::EditText() const {
    return lineEdit()->text();
}

void CDigitsSpinBox::SetEditText(const QString& text) {
    lineEdit()->setText(text);
}

QValidator::State CDigitsSpinBox::validate(QString& text, int&) const {
    // Digits only; a number beyond the range is taken and clamped.
    for (QChar c : text)
        if (!c.isDigit()) return QValidator::Invalid;
    // Empty text is Intermediate, so the box can be cleared while typing; a minus sign is never
    // accepted.
    return text.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

int CDigitsSpinBox::valueFromText(const QString& text) const {
    // At most 15 digits are read, which fits in a long long; with a maximum of 255, "99999" gives
    // 255, and empty text reads as 0 and clamps to the minimum.
    return static_cast<int>(std::clamp<qlonglong>(text.left(15).toLongLong(), minimum(), maximum()));
}

} // namespace talvo
