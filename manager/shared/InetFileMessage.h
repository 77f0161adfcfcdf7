#pragma once
// What the download worker tells its owner: the "UWM_INETFILE_MESSAGE" notices, delivered
// on the dispatcher's thread.
#include <cstdint>
#include <functional>

#include "common/Dispatcher.h"

namespace talvo {

inline constexpr const char kInetFileMessageName[] = "UWM_INETFILE_MESSAGE";

// wParam values. Progress carries the local file's length so far (low 32 bits); complete
// carries the result word 0 and comes only after the whole file was stored under its
// final name. Failed (lParam 0) ends a transfer that broke off after it had started; the
// file under the final name is then left as it was.
inline constexpr unsigned kInetFileProgress = 1;
inline constexpr unsigned kInetFileComplete = 16;
inline constexpr unsigned kInetFileFailed = 32;

struct InetFileNotify {
    IDispatcher* dispatcher = nullptr;  // none: the download runs without notices
    std::function<void(unsigned wParam, uint32_t lParam)> handler;
};

}  // namespace talvo
