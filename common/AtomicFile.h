#pragma once
// Replaces a whole file so that readers see either the old or the new content, never a mix:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target. On any failure the old file stays as it was.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace talvo {

// Writes the bytes as the new content of path; true when the file was replaced.
// permissions apply to a newly written file (subject to the process umask).
bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size, mode_t permissions = 0644);
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t permissions = 0644);

}  // namespace talvo
