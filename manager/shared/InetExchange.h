#pragma once
// What became of one exchange with the shared server, for the operator and the logs: whether
// any HTTP reply arrived, its status, and why the exchange failed. A failure names its reason
// in libcurl's words (a refused connection, a certificate that does not verify, a time-out)
// or says which HTTP status or redirect the server sent instead of a reply.
#include <string>

#include <curl/curl.h>

namespace talvo {

struct InetExchange {
    bool attempted = false; // the request went out to the server (or was tried)
    bool answered = false;  // an HTTP reply arrived (whatever its status)
    long httpStatus = 0;    // its status code; 0 without a reply
    std::string failure;    // why the exchange gave no usable reply; empty when it did
    CURLcode transferResult = CURLE_OK; // libcurl's result of the transfer
};

// True when the server answered in a way the manager can work with, a refusal or a missing
// file included; false for no answer at all, a redirect, a server error, or a reply that broke
// off or was not what the request asks for (its failure says which).
bool ServerAnswers(const InetExchange& exchange);

// Whether two failed exchanges failed the same way: the same libcurl result and HTTP status, or
// for failures found before any transfer the same reason. libcurl's reasons carry timings
// ("after 3 ms"), so their texts differ between two tries of one outage.
bool SameFailure(const InetExchange& a, const InetExchange& b);

// The outcome of a finished libcurl transfer: result and error buffer as libcurl left them,
// the reply's status and, for a redirect, where it points.
InetExchange DescribeExchange(CURLcode result, const char* errorBuffer, long httpStatus,
                              const char* redirectUrl);
// The same, read from the handle the transfer ran on.
InetExchange DescribeTransfer(CURL* curl, CURLcode result, const char* errorBuffer);

}  // namespace talvo
