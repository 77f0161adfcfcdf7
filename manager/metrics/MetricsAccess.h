#pragma once
// Who may read the metrics and where they are served: the listening address given on the
// command line (loopback unless another address is named) and optional basic authentication
// with a user name and a password kept in a file. Plain logic; the HTTP server applies it.
#include <string>

namespace talvo::metrics {

struct MetricsAddress {
    std::string host = "127.0.0.1"; // an IPv4 address
    int port = 9464;                // 0: a free port the system picks
};

// "PORT", "HOST:PORT" or "localhost:PORT" with HOST an IPv4 address and PORT 0 to 65535.
// False with a reason for anything else.
bool ParseMetricsAddress(const std::string& text, MetricsAddress& out, std::string* error);
// 127.0.0.0/8: only this machine can connect.
bool IsLoopbackHost(const std::string& host);

struct BasicCredentials {
    std::string user;
    std::string password;
    bool Enabled() const { return !user.empty(); }
};

// The password is the file's first line. The file must be a regular file that other users
// can neither read nor write (a password everyone can read protects nothing), and the
// password must not be empty. False with a reason otherwise.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string* error);

// The access code of the shared server opens every project on it; a scraper must not hold it.
// False with a reason when the password is that code.
bool IsAcceptableMetricsPassword(const std::string& password, const std::string& sharedServerCode, std::string* error);

// Whether an Authorization header carries these credentials ("Basic " and base64 of
// "user:password"); compared in constant time. Always true when credentials are not enabled.
bool IsAuthorized(const char* authorizationHeader, const BasicCredentials& credentials);

} // namespace talvo::metrics
