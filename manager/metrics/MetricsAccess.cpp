/*
 * Parses the listening address, reads and vets the password file, and checks HTTP basic
 * authentication for the metrics endpoint. Each check returns false and, through Fail, writes a
 * reason into an optional error string. SameSecret hashes both sides with libsodium's generic hash
 * and compares the fixed-length digests; IsAcceptableMetricsPassword and IsAuthorized both rely on
 * it.
 */
#include "manager/metrics/MetricsAccess.h"

#include <arpa/inet.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace talvo::metrics {
namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// At most five digits, so atoi cannot overflow. "99999" passes the digit checks and is refused by
// the range test, while an empty text or a sign is refused before it.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    port = std::atoi(text.c_str());
    return port <= 65535;
}

// Equal lengths are compared through their hashes so that the time says nothing of the
// password, not even its length.
bool SameSecret(const std::string& a, const std::string& b) {
    // sodium_init runs once, on the first comparison, through the function-local static.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    unsigned char ha[crypto_generichash_BYTES], hb[crypto_generichash_BYTES];
    crypto_generichash(ha, sizeof(ha), reinterpret_cast<const unsigned char*>(a.data()), a.size(), nullptr, 0);
    crypto_generichash(hb, sizeof(hb), reinterpret_cast<const unsigned char*>(b.data()), b.size(), nullptr, 0);
    return sodium_memcmp(ha, hb, sizeof(ha)) == 0;
}

} // namespace

bool ParseMetricsAddress(const std::string& text, MetricsAddress& out, std::string* error) {
    MetricsAddress result;
    const size_t colon = text.rfind(':');
    std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    if (!ParsePort(port, result.port)) return Fail(error, "\"" + text + "\": the port must be 0 to 65535");
    if (host == "localhost") host = "127.0.0.1";
    if (!host.empty()) {
        in_addr parsed{};
        if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
            return Fail(error, "\"" + text + "\": the address must be an IPv4 address such as 127.0.0.1");
        result.host = host;
    }
    out = result;
    return true;
}

bool IsLoopbackHost(const std::string& host) {
    in_addr parsed{};
    return inet_pton(AF_INET, host.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Fail(error, path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Fail(error, path + " is not a file");
    // Only the bits for other users are checked, so a group-readable file (640) is accepted.
    if (info.st_mode & (S_IROTH | S_IWOTH))
        return Fail(error, path + " can be read or written by every user; make it private (chmod 600 or 640)");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, path + ": cannot be read");
    std::string line;
    std::getline(in, line);
    // Drops the carriage return that a file saved with CRLF line ends leaves on the first line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return Fail(error, path + ": the first line (the password) is empty");
    password = line;
    return true;
}

bool IsAcceptableMetricsPassword(const std::string& password, const std::string& sharedServerCode,
                                 std::string* error) {
    if (!sharedServerCode.empty() && SameSecret(password, sharedServerCode))
        return Fail(error, "the metrics password must not be the shared server's access code; choose another one");
    return true;
}

bool IsAuthorized(const char* header, const BasicCredentials& credentials) {
    if (!credentials.Enabled()) return true;
    if (!header) return false;
    constexpr char kScheme[] = "Basic ";
    if (strncasecmp(header, kScheme, sizeof(kScheme) - 1) != 0) return false;
    const char* encoded = header + sizeof(kScheme) - 1;
    while (*encoded == ' ')
        ++encoded;
    const size_t length = std::strlen(encoded);
    // Base64 decodes to at most three quarters of its length, so length+1 bytes hold any result.
    // Spaces inside the encoded text are skipped.
    std::vector<unsigned char> decoded(length + 1);
    size_t decodedLength = 0;
    if (sodium_base642bin(decoded.data(), decoded.size(), encoded, length, " ", &decodedLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    const std::string given(reinterpret_cast<const char*>(decoded.data()), decodedLength);
    // Both parts are always compared, so a wrong user takes as long as a wrong password.
    const size_t colon = given.find(':');
    const std::string user = colon == std::string::npos ? given : given.substr(0, colon);
    const std::string password = colon == std::string::npos ? std::string() : given.substr(colon + 1);
    const bool userMatches = SameSecret(user, credentials.user);
    const bool passwordMatches = SameSecret(password, credentials.password);
    return colon != std::string::npos && userMatches && passwordMatches;
}

} // namespace talvo::metrics
