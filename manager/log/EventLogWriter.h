#pragma once
// Where recorded events go: one row of the day's event log per call. CLog is the real one;
// the headless monitor also prints each row it passes on.
#include <string>

#include "manager/log/LocalClock.h"

namespace talvo {

class IEventLogWriter {
public:
    virtual ~IEventLogWriter() = default;
    // at: the event's time, read once by whoever records the event, so that every place that
    // shows the event shows the same second.
    virtual void Write(const LocalTime& at, const std::string& tab, const std::string& group, const std::string& site,
                       const std::string& address, const std::string& category, const std::string& text) = 0;
};

} // namespace talvo
