/*
 * Hands out message numbers by name from one locked map: a new name gets 0xC000 plus the count so
 * far, so the first is 0xC000 and the second 0xC001.
 */
#include "utility/link/WindowMessages.h"

#include <map>
#include <mutex>

namespace talvo {

MessageId RegisterWindowMessage(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, MessageId> registered;
    std::lock_guard<std::mutex> guard(lock);
    auto it = registered.find(name);
    if (it != registered.end()) return it->second;
    MessageId id = static_cast<MessageId>(0xC000 + registered.size());
    registered.emplace(name, id);
    return id;
}

} // namespace talvo
