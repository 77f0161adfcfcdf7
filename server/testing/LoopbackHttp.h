#pragma once
// A raw HTTP exchange with a loopback server: the request bytes go out exactly as given.
#include <chrono>
#include <cstdint>
#include <string>

namespace talvo::testing {

struct RawHttpReply {
    int status = 0;        // HTTP status code, 0 when no status line arrived
    std::string headers;   // status line and headers
    std::string body;
};

// Sends the bytes to 127.0.0.1:port and reads until the server closes (or the time-out).
RawHttpReply SendRawHttp(uint16_t port, const std::string& request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A POST of the given body to the path (with query) in the manager's multipart framing.
std::string MultipartPost(const std::string& pathAndQuery, uint16_t port, const std::string& body);
// The closing delimiter alone, as the manager's requests but the upload send it.
std::string ClosingBody();
// An upload body for the field "upload_file" with the file name exactly as given.
std::string UploadBody(const std::string& fileName, const std::string& content);

}  // namespace talvo::testing
