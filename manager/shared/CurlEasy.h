#pragma once
// Owned libcurl handles with the options every shared-server exchange shares.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "manager/shared/InetTimeouts.h"

namespace talvo {

struct CurlEasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A new easy handle (libcurl initialised once per process) with: no signals (threads),
// HTTP(S) only, no redirects, the URL path sent as given, the connect and idle
// time-outs, and the proxy taken from the environment as libcurl does by default.
// HTTPS peers are verified (certificate chain and host name) against the system's
// certificate store, or against the certificates of caFile when one is named.
CurlEasyPtr NewCurlEasy(const InetTimeouts& timeouts, const std::string& caFile = std::string());

CurlSlistPtr MakeHeaderList(const std::vector<std::string>& lines);

// The host part of the URL, or empty when the URL has none or cannot be parsed.
std::string UrlHost(const std::string& url);
// The URL without user and password parts; empty when it cannot be parsed.
std::string UrlWithoutCredentials(const std::string& url);

}  // namespace talvo
