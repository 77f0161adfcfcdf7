/*
 * Keeps one process-wide list of id, data and size entries behind a mutex. Registering an id that
 * is already listed replaces its data and size in place, so each id appears once. Lookup scans the
 * list for the id.
 */
#include "common/BinResource.h"

#include <mutex>
#include <vector>

namespace talvo {
namespace {
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// Function-local statics are built on first call, so registering from start-up code does not
// depend on the order in which static objects are initialised.
std::vector<BinResource>& registry() {
    static std::vector<BinResource> r;
    return r;
}
}  // namespace

void RegisterBinResource(int id, const unsigned char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto& r : registry()) {
        if (r.id == id) {
            r.data = data;
            r.size = size;
            return;
        }
    }
    registry().push_back({id, data, size});
}

const BinResource* FindBinResource(int id) {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto& r : registry())
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace talvo
