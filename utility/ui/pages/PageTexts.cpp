#include "utility/ui/pages/PageTexts.h"

#include <QComboBox>

namespace talvo {

void SelectItem(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace talvo
