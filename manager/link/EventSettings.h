#pragma once
// The operator's switches that decide what happens to a detected event: whether its category
// is recorded ([LOG] *_INFO) and whether a recorded event brings the main window up
// ([DEFAULT] ERROR_POPUP or EVENT_POPUP, which have the same effect).
#include "manager/link/StatusEvents.h"
#include "manager/model/ManagerSettings.h"

namespace talvo::keldra {

class IEventSettings {
public:
    virtual ~IEventSettings() = default;
    virtual bool IsRecorded(EventCategory category) const = 0;
    virtual bool PopsUp() const = 0;
};

// Reads the live values of the manager's settings (user-interface thread only).
class CManagerEventSettings : public IEventSettings {
public:
    explicit CManagerEventSettings(const ManagerSettings& settings) : m_settings(settings) {}
    bool IsRecorded(EventCategory category) const override;
    bool PopsUp() const override { return m_settings.errorPopup || m_settings.eventPopup; }

private:
    const ManagerSettings& m_settings;
};

} // namespace talvo::keldra
