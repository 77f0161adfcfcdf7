#pragma once
// Where recorded events go: one row of the day's event log per call. CLog is the real one;
// the headless monitor also prints each row it passes on.
#include <string>

namespace talvo {

class IEventLogWriter {
public:
    virtual ~IEventLogWriter() = default;
    virtual void Write(const std::string& tab, const std::string& group, const std::string& site,
                       const std::string& address, const std::string& category, const std::string& text) = 0;
};

} // namespace talvo
