#pragma once
// A site's note is stored without real line breaks: carriage return and line feed are kept
// as the two-character sequences backslash-r and backslash-n.
#include <string>

namespace talvo {

// The note as typed (real line breaks) to the stored form.
std::string EscapeNoteLineBreaks(const std::string& typed);
// The stored form back to real line breaks; every other backslash stays as it is.
std::string UnescapeNoteLineBreaks(const std::string& stored);

} // namespace talvo
