/*
 * Wraps libcurl for the shared-server code. It initialises libcurl once per process and builds
 * easy handles with common options and owned header lists. It also offers two URL helpers: one
 * strips credentials through libcurl's URL parser, and the other finds the host by hand.
 */
#include "manager/shared/CurlEasy.h"

#include <mutex>

namespace talvo {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

void EnsureCurlReady() {
    // call_once keeps concurrent first callers on worker threads from running the global init
    // twice.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlUrlPtr ParseUrl(const std::string& url) {
    CurlUrlPtr handle(curl_url());
    if (!handle) return nullptr;
    // CURLU_PATH_AS_IS keeps dot segments, matching CURLOPT_PATH_AS_IS on the handles, so the
    // rebuilt URL is the one that is sent.
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return nullptr;
    return handle;
}

std::string UrlPart(CURLU* handle, CURLUPart part) {
    char* text = nullptr;
    // An absent part and a failed get both give an empty string. The text libcurl allocates is
    // freed with curl_free.
    if (curl_url_get(handle, part, &text, 0) != CURLUE_OK || !text) return std::string();
    std::string value = text;
    curl_free(text);
    return value;
}

}  // namespace

CurlEasyPtr NewCurlEasy(const InetTimeouts& timeouts, const std::string& caFile) {
    EnsureCurlReady();
    CurlEasyPtr curl(curl_easy_init());
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    long idleSeconds = static_cast<long>(timeouts.idle.count());
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the 1 byte/s limit, the idle time-out becomes a stall limit. An idle value of
    // 0 is raised to 1 second, so it never switches the check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idleSeconds < 1 ? 1L : idleSeconds);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // A campus's own certificate authority; the system's store otherwise.
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    return curl;
}

CurlSlistPtr MakeHeaderList(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        // A failed append returns null and leaves the old list alive, so it is freed here. An
        // empty input also gives a null list.
        if (!grown) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = grown;
    }
    return CurlSlistPtr(list);
}

std::string UrlHost(const std::string& url) {
    // Parsed here rather than by libcurl, which reads "http:///a/b" as the host "a".
    std::size_t start = url.find("://");
    if (start == std::string::npos) return std::string();
    start += 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // rfind takes the last '@', so everything before it counts as user information.
    std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

std::string UrlWithoutCredentials(const std::string& url) {
    CurlUrlPtr handle = ParseUrl(url);
    if (!handle) return std::string();
    // Setting the user and password parts to null removes them before the URL is rebuilt.
    curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
    return UrlPart(handle.get(), CURLUPART_URL);
}

}  // namespace talvo
