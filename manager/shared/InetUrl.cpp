#include "manager/shared/InetUrl.h"

namespace talvo {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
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
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ServerFileName(const std::string& name) {
    if (name.find('\\') != std::string::npos) return std::string();
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string IndexUrl(const std::string& host, const std::string& code) {
    return "http://" + host + "/index.php?code=" + PercentEncode(code);
}

std::string ListUrl(const std::string& indexUrl) { return indexUrl + "&get_files"; }

std::string CheckUrl(const std::string& indexUrl, const std::string& fileName) {
    return indexUrl + "&check_file=" + PercentEncode(fileName);
}

std::string DeleteUrl(const std::string& indexUrl, const std::string& fileName) {
    return indexUrl + "&delete_file=" + PercentEncode(fileName);
}

std::string DownloadUrl(const std::string& host, const std::string& code, const std::string& fileName) {
    return "http://" + host + "/" + PercentEncode(code) + "/" + PercentEncode(fileName);
}

std::string MaskAccessCode(const std::string& text, const std::string& code) {
    std::string masked = text;
    ReplaceAll(masked, PercentEncode(code), "****");
    ReplaceAll(masked, code, "****");
    return masked;
}

}  // namespace talvo
