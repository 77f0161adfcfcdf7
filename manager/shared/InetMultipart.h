#pragma once
// Bodies and headers of the shared-server POST requests (multipart/form-data with one
// fixed boundary).
#include <string>
#include <vector>

namespace talvo {

// 27 hyphens and "7d13a23b368", as declared in the Content-Type header.
extern const char kInetBoundary[];

// "Accept", "Content-Type" with the boundary, "User-Agent", and an empty "Expect" so that
// no "Expect: 100-continue" is added.
std::vector<std::string> InetPostHeaders();

// The body of every request but the upload: the closing delimiter only.
std::string InetClosingBody();

// The part header of the upload field "upload_file" for the given file name; empty when
// the name cannot be carried in a well-formed header (empty, longer than 255 bytes, or
// holding a quote, a line break or NUL).
std::string InetUploadHead(const std::string& fileName);

// The file name of a local path as the upload sends it: the text after the last "/".
std::string LocalFileName(const std::string& path);

}  // namespace talvo
