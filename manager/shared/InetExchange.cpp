#include "manager/shared/InetExchange.h"

namespace talvo {

namespace {

// The failure is shown to the operator and written to logs: a redirect's address comes from the
// server, and control characters in it could rewrite a terminal or a log line.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

}  // namespace

bool ServerAnswers(const InetExchange& exchange) {
    const long status = exchange.httpStatus;
    if (!exchange.answered) return false;
    if (status >= 400 && status < 500) return true;  // a refusal is an answer
    // A reply that broke off, ran over its size or said nothing the manager could use is none.
    return status < 300 && exchange.failure.empty();
}

bool SameFailure(const InetExchange& a, const InetExchange& b) {
    if (a.transferResult != b.transferResult || a.httpStatus != b.httpStatus) return false;
    const bool transferFailed = a.transferResult != CURLE_OK || a.httpStatus != 0;
    return transferFailed || a.failure == b.failure;
}

InetExchange DescribeExchange(CURLcode result, const char* errorBuffer, long httpStatus, const char* redirectUrl) {
    InetExchange exchange;
    exchange.attempted = true;
    exchange.httpStatus = httpStatus;
    exchange.transferResult = result;
    // A transfer that broke off after the status line still got an answer from the server;
    // an error status explains more than the transfer's end (which may be this side's refusal
    // to store an error page).
    exchange.answered = httpStatus > 0;
    if (httpStatus >= 300 && httpStatus < 400) {
        // Never followed: it could lead to another host or from HTTPS to plain HTTP.
        exchange.failure = "the server redirects (HTTP " + std::to_string(httpStatus) + ") to " +
                           (redirectUrl && *redirectUrl ? redirectUrl : "another address") +
                           "; redirects are not followed";
    } else if (httpStatus == 413) {
        exchange.failure = "the server refuses a request this large (HTTP 413)";
    } else if (httpStatus >= 400) {
        exchange.failure = "the server answered with HTTP status " + std::to_string(httpStatus);
    } else if (result != CURLE_OK) {
        exchange.failure = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(result);
    }
    exchange.failure = Printable(std::move(exchange.failure));
    return exchange;
}

InetExchange DescribeTransfer(CURL* curl, CURLcode result, const char* errorBuffer) {
    long httpStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    char* redirect = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
    return DescribeExchange(result, errorBuffer, httpStatus, redirect);
}

}  // namespace talvo
