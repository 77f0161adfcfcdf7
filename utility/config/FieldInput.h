#pragma once
// Typed values of the settings pages, read strictly: a value the controller cannot hold as
// typed is refused with a message naming the field, never stored as something else. The
// box then shows what the controller holds (fields written at once) or keeps the typed
// text for correcting (sections written by an apply button).
#include <cstdint>
#include <optional>
#include <string>

#include "common/LanguageText.h"
#include "utility/config/SettingsRecord.h"

namespace talvo {

// A message box: text and caption; a warning (something was refused or failed) or an
// information (what a command did, and where).
struct PageMessage {
    std::string text;
    std::string caption;
    bool warning = true;
};

// The message of a two-part language key (text, line break, caption) with its arguments.
template <typename... Args> PageMessage MessageFrom(std::string_view key, const Args&... args) {
    const std::string text = FormatText(key, args...);
    return {TextBeforeLastBreakOf(text), TextAfterLastBreakOf(text), true};
}
template <typename... Args> PageMessage InformationFrom(std::string_view key, const Args&... args) {
    PageMessage message = MessageFrom(key, args...);
    message.warning = false;
    return message;
}

// Message keys of refused input.
inline constexpr const char* kKeyTextTooLong = "IDS_MSG_TEXT_TOOLONG";
inline constexpr const char* kKeyCommandInvalid = "IDS_MSG_COMMAND_INVALID";
inline constexpr const char* kKeyCommandTooLong = "IDS_MSG_COMMAND_TOOLONG";
inline constexpr const char* kKeyAddressInvalid = "IDS_MSG_ADDRESS_INVALID";
inline constexpr const char* kKeyMacInvalid = "IDS_MSG_MAC_INVALID";
inline constexpr const char* kKeyPortInvalid = "IDS_MSG_PORT_INVALID";
inline constexpr const char* kKeyInputCodeInvalid = "IDS_MSG_INPUTCODE_INVALID";

// The name of a field as a message gives it: its label's text without the closing colon.
std::string FieldName(const char* labelKey);

// Dotted IPv4 text: four decimal numbers 0-255; an empty text is 0.0.0.0 (no address).
std::optional<Ipv4> ParseIpv4Text(const std::string& text);
std::string Ipv4Text(const Ipv4& address); // empty for 0.0.0.0
// One byte as one or two hexadecimal digits.
std::optional<uint8_t> ParseHexByte(const std::string& text);
// A port number 1-65535 in decimal digits.
std::optional<uint16_t> ParsePortText(const std::string& text);

// Refusals with their messages; none when the text can be stored as typed. A text field of
// `width` bytes keeps at most width - 1 bytes of UTF-8.
std::optional<PageMessage> CheckTextField(const char* labelKey, const std::string& text, uint16_t width);
std::optional<PageMessage> CheckAddress(const char* labelKey, const std::string& text, Ipv4* address);

} // namespace talvo
