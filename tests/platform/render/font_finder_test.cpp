/*
 * Checks font choice against the fonts installed on the machine running the tests, so the first
 * test needs the game's family present in regular and bold.
 */
#include "platform/render/font_finder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ink {
namespace {

TEST(FontFinderTest, TheGamesFamilyIsChosenWhenItCoversTheText) {
    std::string error;
    // Latin with diacritics, Cyrillic and Vietnamese, as the translations use them.
    auto fonts = findFonts("Protégez les inklings! Защитите Bảo vệ các inkling khỏi những tảng đá", &error);
    // Stops before the result is dereferenced and prints the finder's own reason.
    ASSERT_TRUE(fonts) << error;
    EXPECT_EQ(fonts->family, kGameFontFamily);
    EXPECT_TRUE(std::filesystem::is_regular_file(fonts->regular.file));
    EXPECT_NE(fonts->regular.file, fonts->bold.file) << "a real bold face is installed";
}

TEST(FontFinderTest, TextNoFontCoversIsAnErrorNamingTheCharacterAndTheFamiliesTried) {
    std::string error;
    // The Latin letters before it are easy to cover, so this one character must make the whole
    // search fail.
    EXPECT_FALSE(findFonts("plain \xF4\x8F\xBF\xBD", &error));  // U+10FFFD, private use
    EXPECT_NE(error.find("U+10FFFD"), std::string::npos) << error;
    EXPECT_NE(error.find(kGameFontFamily), std::string::npos) << error;
    EXPECT_NE(error.find("sans-serif"), std::string::npos) << error;
}

}  // namespace
}  // namespace ink
