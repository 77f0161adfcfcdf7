/*
 * Limits the seconds box to zero through the basic fields' maximum motor time, starts it at zero,
 * and makes it wide enough for four digits.
 */
#include "utility/ui/pages/SecondsSpinBox.h"

#include "utility/config/BasicFields.h"

namespace talvo {

CSecondsSpinBox::CSecondsSpinBox(QWidget* parent) : CDigitsSpinBox(parent) {
    setRange(0, CBasicFields::kMaxMotorSeconds);
    setValue(0);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40);
}

} // namespace talvo
