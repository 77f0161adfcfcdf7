#pragma once
// Checks every program's language-file test makes: one language of a program's sub-folder is
// loaded on its own (no fallback file), and the program's key list is held against it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/LanguageText.h"
#include "common/ProfileFile.h"

namespace talvo::langcheck {

// A format key with what its caller passes: the function formats the file's text with the
// caller's arguments (a mismatch returns the text unchanged).
using TextFormats = std::map<std::string, std::function<std::string(const std::string&)>>;

// Parameterised by the language name ("Korean", "English").
class LanguageFileTest : public ::testing::TestWithParam<const char*> {
protected:
    void LoadLanguage(const std::string& resources, const std::string& subFolder) {
        LanguageSource source;
        source.subFolder = subFolder;
        source.fallbackName = ""; // each file must stand on its own
        source.baseFolder = resources;
        SetLanguageSource(source);
        ASSERT_TRUE(SetLanguage(GetParam()));
        ASSERT_TRUE(m_file.Load(GetLanguageFilePath())) << GetLanguageFilePath();
    }

    // Every key has an entry, and a text unless it may be empty on purpose.
    void ExpectATextForEveryKey(const std::vector<std::string>& keys,
                                const std::function<bool(const std::string&)>& mayBeEmpty = {}) const {
        for (const std::string& key : keys) {
            EXPECT_TRUE(m_file.HasKey("STRING", key)) << GetParam() << " lacks " << key;
            if (!mayBeEmpty || !mayBeEmpty(key)) {
                EXPECT_FALSE(LoadText(key).empty()) << GetParam() << " " << key;
            }
        }
    }

    // Formats take exactly their caller's arguments; every other text holds no conversion.
    void ExpectFormatsFitTheirCallers(const std::vector<std::string>& keys, const TextFormats& formats) const {
        for (const std::string& key : keys) {
            const std::string text = LoadText(key);
            auto format = formats.find(key);
            if (format == formats.end()) {
                EXPECT_EQ(text.find('%'), std::string::npos) << GetParam() << " " << key << " is not a format: " << text;
                continue;
            }
            const std::string formatted = format->second(text);
            EXPECT_NE(formatted, text) << GetParam() << " " << key << " does not fit its arguments: " << text;
            EXPECT_EQ(formatted.find('%'), std::string::npos) << GetParam() << " " << key;
        }
    }

    // Texts made of two parts (message and caption, filter list and default extension).
    template <typename Keys>
    void ExpectTwoParts(const Keys& keys) const {
        for (const auto& key : keys) {
            EXPECT_FALSE(TextBeforeLastBreak(key).empty()) << GetParam() << " " << key;
            EXPECT_FALSE(TextAfterLastBreak(key).empty()) << GetParam() << " " << key;
        }
    }

    CProfileFile m_file;
};

inline std::string LanguageTestName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

inline const char* const kBothLanguages[] = {"Korean", "English"};

} // namespace talvo::langcheck
