#pragma once
// Reads the whole content of a regular file, bounded in size.
#include <cstddef>
#include <limits>
#include <string>

namespace talvo {

// The content of path when it is a regular file of at most limit bytes. The file is opened
// without blocking, so a pipe or device in its place cannot hold the caller. On failure bytes
// is empty and *error (when given) holds errno, or EIO for a file that is not regular, too
// large or unreadable.
bool ReadRegularFile(const std::string& path, std::string& bytes,
                     std::size_t limit = std::numeric_limits<std::size_t>::max(), int* error = nullptr);

}  // namespace talvo
