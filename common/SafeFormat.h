#pragma once
// printf-style formatting of a format text that comes from outside (a language file).
// Every conversion is checked against the arguments actually passed, by count and kind,
// before anything is formatted; a text that does not match is returned unformatted, so a
// translated text can never read or write past the arguments.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace talvo {

struct FormatArg {
    enum class Kind { Signed, Unsigned, Floating, Text };
    Kind kind = Kind::Signed;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    double floatingValue = 0;
    std::string_view text;
};

// Longest result, in UTF-16 code units.
inline constexpr std::size_t kMaxFormattedLength = 8192;

// Formats with the checked arguments. Accepted conversions: d i u o x X c (integers),
// f F e E g G a A (floating point), s (texts) and %%, with the flags "-+ #0", a decimal width
// and precision and the usual length modifiers. Anything else ("%n", "%p", "%*d", "%1$s"),
// a conversion whose argument has another kind, or a count that differs from the arguments
// gives the format text itself. The result is cut to kMaxFormattedLength.
std::string FormatCheckedArgs(std::string_view format, const FormatArg* args, std::size_t count);

template <typename T>
FormatArg MakeFormatArg(const T& value) {
    using V = std::decay_t<T>;
    FormatArg arg;
    if constexpr (std::is_array_v<T>) {
        // A character array (a literal or a fixed buffer): its text ends at the first NUL or its end.
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>, "texts are char arrays");
        arg.kind = FormatArg::Kind::Text;
        arg.text = std::string_view(value, ::strnlen(value, std::extent_v<T>));
    } else if constexpr (std::is_enum_v<V>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        arg.kind = FormatArg::Kind::Signed;
        arg.signedValue = value;
    } else if constexpr (std::is_integral_v<V>) {
        arg.kind = FormatArg::Kind::Unsigned;
        arg.unsignedValue = value;
    } else if constexpr (std::is_floating_point_v<V>) {
        arg.kind = FormatArg::Kind::Floating;
        arg.floatingValue = static_cast<double>(value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        arg.kind = FormatArg::Kind::Text;
        if (value) arg.text = value;
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        arg.kind = FormatArg::Kind::Text;
        arg.text = value;
    } else {
        static_assert(std::is_integral_v<V>, "format arguments are integers, floating point numbers or texts");
    }
    return arg;
}

// The format text with the arguments, or the format text itself when they do not match.
template <typename... Args>
std::string SafeFormat(std::string_view format, const Args&... args) {
    const FormatArg list[] = {MakeFormatArg(args)..., FormatArg{}};
    return FormatCheckedArgs(format, list, sizeof...(Args));
}

}  // namespace talvo
