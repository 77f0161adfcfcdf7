#include "manager/shared/InetExchange.h"

namespace talvo {

bool ServerAnswers(const InetExchange& exchange) {
    const long status = exchange.httpStatus;
    return exchange.answered && (status < 300 || (status >= 400 && status < 500));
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
