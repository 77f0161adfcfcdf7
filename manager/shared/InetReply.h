#pragma once
// The short text replies of the shared server: status line, reply body and status value.
#include <cstdint>
#include <string>
#include <vector>

namespace talvo {

// Results of the shared-server operations.
enum InetStatus : int {
    kInetOk = 1,             // the status line is exactly "1"
    kInetRefused = 0,        // the status line is exactly "0"
    kInetNotConnected = -1,  // no request was sent
    kInetBadReply = -2,      // any other reply, also an empty one after a network failure
    kInetNoFileName = -4,    // the file name rule left nothing; no request was sent
};

struct InetReply {
    std::string statusLine;  // text before the first line feed, or the whole text
    std::string body;        // text after the first line feed, or the whole text
};

// The reply bytes as text: well-formed UTF-8 stays, anything else is decoded with U+FFFD.
// Both take their text by value, so that a long reply moves through without copies.
std::string ReplyText(std::string bytes);
InetReply SplitReply(std::string text);
// kInetOk, kInetRefused or kInetBadReply; a carriage return before the line feed is not
// accepted, the server must end its lines with a bare line feed.
int ReplyStatus(const InetReply& reply);
// The stamp of a check or upload reply: the body without the line feed that ends it.
std::string ReplyStamp(const InetReply& reply);
// The list reply body split at every line feed, each item trimmed; an empty last item is kept.
// At most maxItems items are made (the rest of the body is not looked at).
std::vector<std::string> ReplyItems(const InetReply& reply, std::size_t maxItems = SIZE_MAX);

}  // namespace talvo
