/*
 * Builds the multipart/form-data pieces of the shared-server POST requests around one fixed
 * boundary: the header list, the closing delimiter that is the whole body of plain requests, and
 * the upload's part header, after which the caller appends the file bytes and the closing
 * delimiter.
 */
#include "manager/shared/InetMultipart.h"

namespace talvo {

const char kInetBoundary[] = "---------------------------7d13a23b368";

namespace {

constexpr std::size_t kMaxUploadNameBytes = 255;

// Starts with CRLF so that the same text also ends the part before it.
std::string Delimiter() { return std::string("\r\n--") + kInetBoundary; }

}  // namespace

std::vector<std::string> InetPostHeaders(std::size_t bodyBytes) {
    return {
        "Accept: text/*",
        std::string("Content-Type: multipart/form-data; boundary=") + kInetBoundary,
        "User-Agent: InetFileClass",
        bodyBytes > kInetLargestTakenBody ? "Expect: 100-continue" : "Expect:",
    };
}

std::string InetClosingBody() { return Delimiter() + "--\r\n"; }

std::string InetUploadHead(const std::string& fileName) {
    if (fileName.empty() || fileName.size() > kMaxUploadNameBytes) return std::string();
    // The explicit length 4 puts NUL into the set; built from the literal alone, the string would
    // stop before it.
    if (fileName.find_first_of(std::string("\"\r\n\0", 4)) != std::string::npos) return std::string();
    return Delimiter() + "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string LocalFileName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace talvo
