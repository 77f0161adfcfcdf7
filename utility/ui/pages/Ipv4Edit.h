#pragma once
// An IPv4 address box: four dotted numbers 0-255, or empty for "no address" (0.0.0.0).
#include <QLineEdit>

#include "utility/config/SettingsRecord.h"

namespace talvo {

class CIpv4Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit CIpv4Edit(QWidget* parent = nullptr);

    // 0.0.0.0 clears the box.
    void SetAddress(const Ipv4& address);
    // The typed address; missing or unreadable parts count as 0, an empty box as 0.0.0.0.
    Ipv4 Address() const;
    bool IsEmpty() const { return text().trimmed().isEmpty(); }
};

} // namespace talvo
