#pragma once
// Where the event log reports failures to the operator (the main window shows an error box).
#include <string>

namespace talvo {

class ILogErrorSink {
public:
    virtual ~ILogErrorSink() = default;
    // Called on the thread that met the failure (the writing thread or the log's saving thread),
    // never while the log holds its lock; the implementation hands it to its own thread.
    virtual void OnLogError(const std::string& message) = 0;
};

} // namespace talvo
