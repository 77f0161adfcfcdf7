#include "utility/ui/pages/Ipv4Edit.h"

#include <QRegularExpressionValidator>

namespace talvo {

CIpv4Edit::CIpv4Edit(QWidget* parent) : QLineEdit(parent) {
    static const QRegularExpression kDotted(QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(?!$)|$)){0,4}$"));
    setValidator(new QRegularExpressionValidator(kDotted, this));
    setMaxLength(15);
    setPlaceholderText(QStringLiteral("0.0.0.0"));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 16);
}

void CIpv4Edit::SetAddress(const Ipv4& a) {
    if (a == Ipv4{})
        clear();
    else
        setText(QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]));
}

Ipv4 CIpv4Edit::Address() const {
    Ipv4 out{};
    const QStringList parts = text().trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(qBound(0, parts[i].toInt(), 255));
    return out;
}

} // namespace talvo
