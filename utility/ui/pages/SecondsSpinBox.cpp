#include "utility/ui/pages/SecondsSpinBox.h"

#include <QLineEdit>
#include <algorithm>

#include "utility/config/BasicFields.h"

namespace talvo {

CSecondsSpinBox::CSecondsSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, CBasicFields::kMaxMotorSeconds);
    setValue(0);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40);
}

QString CSecondsSpinBox::EditText() const {
    return lineEdit()->text();
}

void CSecondsSpinBox::SetEditText(const QString& text) {
    lineEdit()->setText(text);
}

QValidator::State CSecondsSpinBox::validate(QString& text, int&) const {
    // Digits only; a number above the range is taken and clamped by the page.
    for (QChar c : text)
        if (!c.isDigit()) return QValidator::Invalid;
    return text.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

int CSecondsSpinBox::valueFromText(const QString& text) const {
    return static_cast<int>(std::clamp<qlonglong>(text.left(15).toLongLong(), minimum(), maximum()));
}

} // namespace talvo
