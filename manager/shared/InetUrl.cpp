/*
 * Builds the shared server's request URLs from the host setting, percent-encoding the access code
 * and file names, and masks the code in traced text. ServerBaseUrl gates every builder: when it
 * gives an empty base, every URL built from it is empty and no request is made.
 */
#include "manager/shared/InetUrl.h"

namespace talvo {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains what is not
    // scanned again. An empty what returns before the loop, which would otherwise never end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high then the low four bits pick hex digits; for example, a space (0x20) becomes
            // "%20" and "/" becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ServerFileName(const std::string& name) {
    // "dir/a.xml" gives "a.xml" and "a.xml" stays whole.
    if (name.find('\\') != std::string::npos) return std::string();
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string ServerBaseUrl(const std::string& host) {
    std::string scheme = "http://";
    std::string rest = host;
    if (StartsWithIgnoringCase(host, "https://")) {
        scheme = "https://";
        rest = host.substr(8);
    } else if (StartsWithIgnoringCase(host, "http://")) {
        rest = host.substr(7);
    } else if (host.find("://") != std::string::npos) {
        return std::string();  // another scheme: never sent over HTTP instead
    }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty() || rest[0] == '/') return std::string();
    return scheme + rest;
}

std::string IndexUrl(const std::string& host, const std::string& code) {
    const std::string base = ServerBaseUrl(host);
    return base.empty() ? std::string() : base + "/index.php?code=" + PercentEncode(code);
}

// These builders pass an empty index URL through unchanged, so a bad host stops every request.
std::string ListUrl(const std::string& indexUrl) { return indexUrl.empty() ? indexUrl : indexUrl + "&get_files"; }

std::string CheckUrl(const std::string& indexUrl, const std::string& fileName) {
    return indexUrl.empty() ? indexUrl : indexUrl + "&check_file=" + PercentEncode(fileName);
}

std::string DeleteUrl(const std::string& indexUrl, const std::string& fileName) {
    return indexUrl.empty() ? indexUrl : indexUrl + "&delete_file=" + PercentEncode(fileName);
}

std::string DownloadUrl(const std::string& host, const std::string& code, const std::string& fileName) {
    const std::string base = ServerBaseUrl(host);
    return base.empty() ? std::string() : base + "/" + PercentEncode(code) + "/" + PercentEncode(fileName);
}

std::string MaskAccessCode(const std::string& text, const std::string& code) {
    std::string masked = text;
    // Both forms are replaced because the trace holds the encoded URL. An empty code leaves the
    // text as it is, since ReplaceAll skips an empty pattern.
    ReplaceAll(masked, PercentEncode(code), "****");
    ReplaceAll(masked, code, "****");
    return masked;
}

}  // namespace talvo
