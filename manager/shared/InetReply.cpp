/*
 * Turns raw reply bytes into the server's line-based answers: the bytes are made valid UTF-8,
 * split at the first line feed into status line and body, and the body is read as a stamp or a
 * list of items.
 */
#include "manager/shared/InetReply.h"

#include "common/AsciiText.h"
#include "common/Utf.h"

namespace talvo {

std::string ReplyText(std::string bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    // The round trip through UTF-16 replaces each malformed sequence and leaves well-formed text
    // as it was.
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

InetReply SplitReply(std::string text) {
    std::size_t lineFeed = text.find('\n');
    // Without a line feed both parts hold the whole text: "1" gives status line "1" and body "1",
    // so ReplyStamp would give "1".
    if (lineFeed == std::string::npos) return InetReply{text, text};
    InetReply reply{text.substr(0, lineFeed), std::string()};
    text.erase(0, lineFeed + 1);
    reply.body = std::move(text);
    return reply;
}

int ReplyStatus(const InetReply& reply) {
    if (reply.statusLine == "1") return kInetOk;
    if (reply.statusLine == "0") return kInetRefused;
    return kInetBadReply;
}

std::string ReplyStamp(const InetReply& reply) {
    std::string stamp = reply.body;
    if (!stamp.empty() && stamp.back() == '\n') stamp.pop_back();
    return stamp;
}

std::vector<std::string> ReplyItems(const InetReply& reply, std::size_t maxItems) {
    std::vector<std::string> items;
    const std::string_view body = reply.body;
    // Example: body "a\nb\n" gives "a", "b" and an empty last item; maxItems 0 gives no items.
    for (std::size_t start = 0; items.size() < maxItems;) {
        const std::size_t end = body.find('\n', start);
        items.emplace_back(TrimBlanks(body.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

}  // namespace talvo
