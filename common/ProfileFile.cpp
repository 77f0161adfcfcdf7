/*
 * Keeps an INI file as a vector of lines, each tagged by Classify as a section header, a key entry
 * or other, with the file's encoding and line-end style kept beside them. Parse, which Load calls,
 * strips a BOM, decodes UTF-16LE to UTF-8 and splits the lines; Serialize reverses this, and Save
 * writes its result. Lookups scan linearly: FindSection takes the first matching header,
 * SectionEnd runs to the next header, and FindKey searches only that span, so a later duplicate
 * section or key is never read. The setters rewrite or insert single lines and leave all other
 * lines as they were.
 */
#include "common/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <unordered_set>

#include "common/AsciiText.h"
#include "common/AtomicFile.h"
#include "common/FileRead.h"
#include "common/Utf.h"

namespace talvo {
namespace {

// A NUL byte ends what the platform's text reading sees of a line.
std::string_view Visible(std::string_view line) {
    // Only matching and reading stop at a NUL; the stored line keeps every byte, so a save writes
    // it back unchanged.
    auto nul = line.find('\0');
    return nul == std::string_view::npos ? line : line.substr(0, nul);
}

std::string_view SectionName(std::string_view line) {
    std::string_view s = TrimBlanks(Visible(line));
    auto close = s.find(']');
    // Used only on Section lines, which hold a ']'. Takes what lies between the '[' and the first
    // ']' and drops anything after it: "[ Net ] x" gives "Net".
    return TrimBlanks(s.substr(1, close - 1));
}

std::string_view KeyName(std::string_view line) {
    std::string_view s = Visible(line);
    // Key and value split at the first '=', so a value may itself hold '=': "a = b=c" gives the
    // key "a" and the value "b=c".
    return TrimBlanks(s.substr(0, s.find('=')));
}

std::string_view ValueText(std::string_view line) {
    std::string_view s = Visible(line);
    return TrimBlanks(s.substr(s.find('=') + 1));
}

// Lowers ASCII letters only, so the name lists drop duplicates by the same ASCII case rule the
// lookups follow.
std::string LowerKey(std::string_view s) {
    std::string lower(s);
    for (auto& c : lower) c = LowerAscii(c);
    return lower;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool HoldsNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

std::string DecodeUtf16Le(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Joins each byte pair low byte first; an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return Utf16ToUtf8(units);
}

std::string EncodeUtf16Le(const std::string& text) {
    std::u16string units = Utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

}  // namespace

CProfileFile::Kind CProfileFile::Classify(std::string_view text) {
    std::string_view s = TrimBlanks(Visible(text));
    // Blank lines and ';' comments are Other. A '[' line with no ']' and a line with nothing
    // before its '=' (such as "=x") are also Other, so they are kept but never matched.
    if (s.empty() || s.front() == ';') return Kind::Other;
    if (s.front() == '[') return s.find(']') != std::string_view::npos ? Kind::Section : Kind::Other;
    auto eq = s.find('=');
    if (eq == std::string_view::npos || TrimBlanks(s.substr(0, eq)).empty()) return Kind::Other;
    return Kind::Entry;
}

void CProfileFile::Clear() {
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    m_crlf = false;
}

bool CProfileFile::Load(const std::string& path) {
    // Cleared first so that a failed read leaves the object empty.
    Clear();
    std::string bytes;
    if (!ReadRegularFile(path, bytes, kMaxFileSize)) return false;
    Parse(bytes);
    return true;
}

void CProfileFile::Parse(std::string_view bytes) {
    Clear();
    if (bytes.size() > kMaxFileSize) bytes = bytes.substr(0, kMaxFileSize);
    std::string decoded;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        m_encoding = Encoding::Utf16LeBom;
        decoded = DecodeUtf16Le(bytes.substr(2));
        // bytes now views decoded, which is declared outside the branch so that it lives until
        // parsing ends.
        bytes = decoded;
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        m_encoding = Encoding::Utf8Bom;
        bytes.remove_prefix(3);
    }
    auto firstBreak = bytes.find('\n');
    // The line-end style is judged from the first line alone: CR LF only when the first line feed
    // follows a carriage return. A file with mixed ends is saved all in that one style.
    m_crlf = firstBreak != std::string_view::npos && firstBreak > 0 && bytes[firstBreak - 1] == '\r';
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // Stepping past the break means a file that ends in a line feed gets no extra empty last
        // line, while a last line with no break is still kept. Example: "a", CR LF, "b" gives the
        // lines "a" and "b" with CR LF ends.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.push_back(Line{std::string(line), Classify(line)});
    }
}

std::string CProfileFile::Serialize() const {
    const char* lineEnd = m_crlf ? "\r\n" : "\n";
    std::string text;
    for (const auto& line : m_lines) {
        text += line.text;
        text += lineEnd;
    }
    switch (m_encoding) {
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    // The BOM is written as raw bytes, and the rest, line ends included, is encoded as UTF-16LE.
    case Encoding::Utf16LeBom: return "\xFF\xFE" + EncodeUtf16Le(text);
    case Encoding::Utf8: break;
    }
    return text;
}

bool CProfileFile::Save(const std::string& path) const { return WriteFileAtomically(path, Serialize()); }

std::size_t CProfileFile::FindSection(std::string_view section) const {
    section = TrimBlanks(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && EqualIgnoringCase(SectionName(m_lines[i].text), section)) return i;
    return std::string::npos;
}

std::size_t CProfileFile::SectionEnd(std::size_t sectionLine) const {
    // Runs to the next header or to the end of the file, so comments and blank lines before the
    // next header count as part of this section.
    std::size_t i = sectionLine + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section) ++i;
    return i;
}

std::size_t CProfileFile::FindKey(std::string_view section, std::string_view key) const {
    std::size_t start = FindSection(section);
    if (start == std::string::npos) return std::string::npos;
    key = TrimBlanks(key);
    for (std::size_t i = start + 1, end = SectionEnd(start); i < end; ++i)
        if (m_lines[i].kind == Kind::Entry && EqualIgnoringCase(KeyName(m_lines[i].text), key)) return i;
    return std::string::npos;
}

bool CProfileFile::GetString(std::string_view section, std::string_view key, std::string& value) const {
    value.clear();
    std::size_t line = FindKey(section, key);
    if (line == std::string::npos) return false;
    value = CutToUtf16Units(std::string(ValueText(m_lines[line].text)), kMaxValueLength);
    return true;
}

std::string CProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::string value;
    return GetString(section, key, value) ? value : std::string(fallback);
}

int CProfileFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    std::string value;
    if (!GetString(section, key, value)) return fallback;
    std::size_t i = 0;
    bool negative = false;
    // Digits are read up to the first non-digit: "+12abc" gives 12, and "-" or "abc" give 0. The
    // running number stops growing at 2147483648. Negated, that is INT_MIN; unsigned, it is
    // brought down to INT_MAX. So "-3000000000" gives INT_MIN and "3000000000" gives INT_MAX.
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) number = -number;
    if (number > INT_MAX) number = INT_MAX;
    return static_cast<int>(number);
}

bool CProfileFile::HasSection(std::string_view section) const { return FindSection(section) != std::string::npos; }

bool CProfileFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != std::string::npos;
}

std::vector<std::string> CProfileFile::GetSectionNames() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& line : m_lines) {
        if (line.kind != Kind::Section) continue;
        std::string_view name = SectionName(line.text);
        // The first spelling of each name is kept; a later header that differs only in case adds
        // nothing.
        if (seen.insert(LowerKey(name)).second) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> CProfileFile::GetKeyNames(std::string_view section) const {
    std::vector<std::string> names;
    std::size_t start = FindSection(section);
    if (start == std::string::npos) return names;
    std::unordered_set<std::string> seen;
    for (std::size_t i = start + 1, end = SectionEnd(start); i < end; ++i) {
        if (m_lines[i].kind != Kind::Entry) continue;
        std::string_view name = KeyName(m_lines[i].text);
        if (seen.insert(LowerKey(name)).second) names.emplace_back(name);
    }
    return names;
}

bool CProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // Refuses a key or value whose line would not read back as this entry: a '=' in the key would
    // move the split, a leading '[' or ';' would make the line a header or a comment, and a line
    // break would split it. Blanks around the value are accepted but are trimmed when the value is
    // read.
    if (!IsValidSectionName(section) || key.empty() || HasLineBreak(key) || HasLineBreak(value) || HoldsNul(key) ||
        HoldsNul(value) || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return false;
    // An existing line is replaced whole, so its former spacing and key spelling give way to the
    // given key.
    Line entry{std::string(key) + "=" + std::string(value), Kind::Entry};
    if (std::size_t line = FindKey(section, key); line != std::string::npos) {
        m_lines[line] = std::move(entry);
        return true;
    }
    std::size_t start = FindSection(section);
    if (start == std::string::npos) {
        m_lines.push_back(Line{"[" + std::string(section) + "]", Kind::Section});
        m_lines.push_back(std::move(entry));
        return true;
    }
    // After the section's last key, so that blank lines and comments before the next
    // section stay where they are.
    std::size_t insertAt = start + 1;
    for (std::size_t i = start + 1, end = SectionEnd(start); i < end; ++i)
        if (m_lines[i].kind == Kind::Entry) insertAt = i + 1;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    return true;
}

bool CProfileFile::IsValidSectionName(std::string_view section) {
    section = TrimBlanks(section);
    // A ']' in the name would end it early when the header is read back.
    return !section.empty() && !HasLineBreak(section) && !HoldsNul(section) && section.find(']') == std::string_view::npos;
}

bool CProfileFile::AddSection(std::string_view section) {
    section = TrimBlanks(section);
    if (!IsValidSectionName(section)) return false;
    // Also true when the section already exists.
    if (FindSection(section) == std::string::npos) m_lines.push_back(Line{"[" + std::string(section) + "]", Kind::Section});
    return true;
}

bool CProfileFile::SetInt(std::string_view section, std::string_view key, int value) {
    return SetString(section, key, std::to_string(value));
}

bool CProfileFile::RemoveKey(std::string_view section, std::string_view key) {
    std::size_t line = FindKey(section, key);
    if (line == std::string::npos) return false;
    // Only the first matching line is removed; a later duplicate of the key in the same section
    // then becomes the one read.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
}

}  // namespace talvo
