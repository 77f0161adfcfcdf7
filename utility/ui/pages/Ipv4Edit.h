#pragma once
// An IPv4 address box: dotted numbers, or empty for "no address" (0.0.0.0). It takes up to
// three digits per number while typing; the page reads the text strictly, so a number above
// 255 is refused with a message instead of losing a digit unseen.
#include <QLineEdit>

namespace talvo {

class CIpv4Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIpv4Edit(QWidget* parent = nullptr);
};

} // namespace talvo
