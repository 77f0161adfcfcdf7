/*
 * Answers, for each event category, with the matching [LOG] switch of the live manager settings,
 * read at each call.
 */
#include "manager/link/EventSettings.h"

namespace talvo::keldra {

bool CManagerEventSettings::IsRecorded(EventCategory category) const {
    switch (category) {
    case EventCategory::App:
        return m_settings.logAppInfo;
    case EventCategory::Connection:
        return m_settings.logConnInfo;
    case EventCategory::Error:
        return m_settings.logErrorInfo;
    case EventCategory::SystemPower:
        return m_settings.logSystemInfo;
    case EventCategory::PcPower:
        return m_settings.logPcInfo;
    case EventCategory::ProjectorPower:
        return m_settings.logProjInfo;
    case EventCategory::Motor:
        return m_settings.logMotorInfo;
    }
    // A category value outside the listed ones is never recorded.
    return false;
}

} // namespace talvo::keldra
