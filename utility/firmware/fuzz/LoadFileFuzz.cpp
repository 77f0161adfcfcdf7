// Fuzz target: any file content is either loaded as a well-formed image or refused whole,
// and walking a loaded image never leaves it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "utility/firmware/AtmegaFw.h"

namespace {
// The input lives in an in-memory file so that thousands of rounds cost no disk writes.
std::string InputFile(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("talvo-fw-fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
    if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = InputFile(data, size);
    talvo::CAtmegaFw fw;
    if (!fw.LoadFile(path.c_str())) {
        if (fw.Size() != 0) std::abort();
        return 0;
    }
    if (fw.Image()[fw.Size()] != talvo::CAtmegaFw::kEndMark) std::abort();
    uint64_t sent = 0;
    for (int64_t o = fw.NextRecord(size % 2 == 0); o >= 0 && o < static_cast<int64_t>(fw.Size());
         o = fw.NextRecord(false)) {
        if (o + fw.RecordLength() > fw.Size()) std::abort();
        sent += fw.RecordLength();
    }
    if (sent != fw.Size()) std::abort();
    return 0;
}
