#include "manager/shared/InetReply.h"

#include "common/StartupUtils.h"
#include "common/Utf.h"

namespace talvo {

std::string ReplyText(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

InetReply SplitReply(const std::string& text) {
    std::size_t lineFeed = text.find('\n');
    if (lineFeed == std::string::npos) return InetReply{text, text};
    return InetReply{text.substr(0, lineFeed), text.substr(lineFeed + 1)};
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

std::vector<std::string> ReplyItems(const InetReply& reply) {
    std::vector<std::string> items;
    SplitText(reply.body, "\n", true, items);
    return items;
}

}  // namespace talvo
