/*
 * Converts a note between its typed and stored forms: each carriage-return or line-feed byte
 * becomes a backslash and a letter, and back again. Unescaping only recognises backslash-r and
 * backslash-n, so a backslash before any other character, or a lone trailing backslash, is copied
 * unchanged.
 */
#include "manager/model/NoteText.h"

namespace talvo {

std::string EscapeNoteLineBreaks(const std::string& typed) {
    std::string out;
    out.reserve(typed.size() + 8);
    for (char c : typed) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string UnescapeNoteLineBreaks(const std::string& stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && (stored[i + 1] == 'r' || stored[i + 1] == 'n')) {
            out += stored[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

} // namespace talvo
