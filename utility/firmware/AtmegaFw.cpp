#include "utility/firmware/AtmegaFw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvo {

namespace {
// Reads a whole regular file; a device or a pipe is not a firmware file.
bool ReadRegularFile(const char* path, std::vector<uint8_t>& out) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= 0x7FFFFFFF;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}
} // namespace

void CAtmegaFw::Clear() {
    m_image.clear();
    m_image.shrink_to_fit();
    m_size = m_cursor = m_recordLength = m_repeats = 0;
}

int CAtmegaFw::LoadFile(const char* path) {
    Clear();
    if (path == nullptr || !ReadRegularFile(path, m_image)) {
        Clear();
        return 0;
    }
    m_size = static_cast<uint32_t>(m_image.size() - 1);
    if (!IsWellFormed()) {
        Clear();
        return 0;
    }
    return 1;
}

bool CAtmegaFw::IsWellFormed() const {
    if (m_image[m_size] != kEndMark) return false;
    uint64_t o = 0;
    // o + 1 is at most m_size here, the end mark's own offset, so both length bytes exist.
    while (o < m_size)
        o += 2 + (static_cast<uint64_t>(m_image[o]) << 8) + m_image[o + 1];
    return o == m_size;
}

uint32_t CAtmegaFw::RecordCount() const {
    uint32_t count = 0;
    // A loaded image is well formed, so the walk ends exactly at the end mark.
    for (uint64_t o = 0; o < m_size; ++count)
        o += 2 + (static_cast<uint64_t>(m_image[o]) << 8) + m_image[o + 1];
    return count;
}

int64_t CAtmegaFw::NextRecord(bool repeat) {
    if (repeat) {
        if (m_repeats++ >= kMaxRepeats) return -1;
    } else {
        m_cursor += m_recordLength;
        m_repeats = 0;
    }
    // Past the last record (also for an image of the end mark alone) there is nothing to read.
    if (m_cursor >= m_size) return m_cursor;
    m_recordLength = 2 + ((static_cast<uint32_t>(m_image[m_cursor]) << 8) | m_image[m_cursor + 1]);
    return m_cursor;
}

} // namespace talvo
