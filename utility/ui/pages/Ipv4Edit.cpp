/*
 * Sets up the IPv4 box with a pattern of up to four dot-separated groups of one to three digits,
 * at most 15 characters.
 */
#include "utility/ui/pages/Ipv4Edit.h"

#include <QRegularExpressionValidator>

namespace talvo {

CIpv4Edit::CIpv4Edit(QWidget* parent) : QLineEdit(parent) {
    static const QRegularExpression kDotted(QStringLiteral("^(\\d{1,3}(\\.(?!$)|$)){0,4}$"));
    setValidator(new QRegularExpressionValidator(kDotted, this));
    setMaxLength(15);
    setPlaceholderText(QStringLiteral("0.0.0.0"));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 16);
}

} // namespace talvo
