#pragma once
// What an accepted reply changes in the utility's copy of the controller: status bytes,
// the PAD byte, or the whole record with firmware version and current addresses. Nothing
// else is ever touched; a block-data reply carries no bytes and changes nothing.
#include <cstddef>
#include <cstdint>

#include "utility/config/ControllerInfo.h"
#include "utility/config/SettingsRecord.h"

namespace talvo {

// frame holds one whole reply of the given length, as CheckReplyFrame accepted it.
void ApplyReplyFrame(const uint8_t* frame, size_t length, SettingsRecord& record, ControllerInfo& info);

} // namespace talvo
