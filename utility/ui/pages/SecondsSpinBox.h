#pragma once
// The seconds box of a motor time: digits while typing, clamped by the page to 0-240 and
// shown clamped.
#include "utility/ui/pages/DigitsSpinBox.h"

namespace talvo {

class CSecondsSpinBox : public CDigitsSpinBox {
    Q_OBJECT
public:
    explicit CSecondsSpinBox(QWidget* parent = nullptr);
};

} // namespace talvo
