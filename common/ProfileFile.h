#pragma once
// Private-profile (INI) file held in memory line by line, in file order.
// Sections "[NAME]" hold "key=value" lines; section and key names match ignoring ASCII case,
// blanks around names and values are ignored. Comment lines, unknown sections and keys and
// the file's encoding (UTF-8 with or without BOM, UTF-16LE with BOM) and line ends (CR LF or
// LF) survive a save. Malformed or binary content never fails: lines that are neither a
// section nor a key are kept and ignored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

class CProfileFile {
public:
    // Longest value returned, in UTF-16 code units (the platform's 8192-character buffer).
    static constexpr std::size_t kMaxValueLength = 8191;
    // Larger files are refused as a whole: Load fails and the object stays empty.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // Reads the file. False (and empty content) when it is missing, unreadable or too large.
    bool Load(const std::string& path);
    // Takes the bytes of a file (at most kMaxFileSize are looked at).
    void Parse(std::string_view bytes);
    void Clear();

    // The file's bytes in its own encoding and line ends; every line ends with a line end.
    std::string Serialize() const;
    // Replaces the file atomically with Serialize(); false when it could not be written.
    bool Save(const std::string& path) const;

    // The value of the first matching key of the first matching section, cut to
    // kMaxValueLength; false (value emptied) when the section or key is missing.
    bool GetString(std::string_view section, std::string_view key, std::string& value) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // The value read as a decimal number with optional sign, as the platform reads integers:
    // reading stops at the first non-digit, no digits give 0, a missing key gives fallback.
    // Numbers beyond the 32-bit range saturate.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;
    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Section names and the key names of one section, in file order, each name once.
    std::vector<std::string> GetSectionNames() const;
    std::vector<std::string> GetKeyNames(std::string_view section) const;

    // Sets a value: the existing key line is rewritten in place; a new key is appended after
    // the last key of its section; a new section is appended at the end of the file.
    // False (nothing changed) for an empty key or section name, a key with "=" or a name or
    // value with a line break, which the format cannot hold.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    bool SetInt(std::string_view section, std::string_view key, int value);
    // Appends an empty section at the end unless it exists; false for a name the format
    // cannot hold.
    bool AddSection(std::string_view section);
    // Removes the key's line; false when it was not there.
    bool RemoveKey(std::string_view section, std::string_view key);

private:
    enum class Encoding : uint8_t { Utf8, Utf8Bom, Utf16LeBom };
    enum class Kind : uint8_t { Other, Section, Entry };
    struct Line {
        std::string text;  // the line as in the file (UTF-8), without its line end
        Kind kind;
    };

    static Kind Classify(std::string_view text);
    // Index of the first section line with that name, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line that belongs to the section starting at index.
    std::size_t SectionEnd(std::size_t sectionLine) const;
    std::size_t FindKey(std::string_view section, std::string_view key) const;
    static bool IsValidSectionName(std::string_view section);

    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    bool m_crlf = false;
};

}  // namespace talvo
