// The alerts' tests read the English language file of the source tree.
#include <gtest/gtest.h>

#include "common/LanguageText.h"

namespace {

class EnglishTexts : public ::testing::Environment {
public:
    void SetUp() override {
        talvo::LanguageSource source;
        source.baseFolder = TALVO_SOURCE_RESOURCES;
        talvo::SetLanguageSource(source);
        talvo::SetLanguage("English");
    }
};

const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

} // namespace
