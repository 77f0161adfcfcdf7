#pragma once
// Bodies and headers of the shared-server POST requests (multipart/form-data with one
// fixed boundary).
#include <cstddef>
#include <string>
#include <vector>

namespace talvo {

// 27 hyphens and "7d13a23b368", as declared in the Content-Type header.
extern const char kInetBoundary[];

// The largest request body the reference server takes: its 8 MiB project limit.
constexpr std::size_t kInetLargestTakenBody = 8u << 20;

// "Accept", "Content-Type" with the boundary, "User-Agent", and "Expect". Expect is empty, so
// that the body follows the headers at once, unless the body is larger than the server
// takes: such a body waits for "100 Continue", so that the server's refusal (413) arrives as
// its status instead of a connection reset while the body is still being sent.
std::vector<std::string> InetPostHeaders(std::size_t bodyBytes);

// The body of every request but the upload: the closing delimiter only.
std::string InetClosingBody();

// The part header of the upload field "upload_file" for the given file name; empty when
// the name cannot be carried in a well-formed header (empty, longer than 255 bytes, or
// holding a quote, a line break or NUL).
std::string InetUploadHead(const std::string& fileName);

// The file name of a local path as the upload sends it: the text after the last "/".
std::string LocalFileName(const std::string& path);

}  // namespace talvo
