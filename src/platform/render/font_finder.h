// Which font files text is drawn with, found through fontconfig: the game's own
// family first, then any installed font that has every character the shipped
// translations use. No usable font is an error the program stops on, never
// silently empty labels.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ink {

inline constexpr const char* kGameFontFamily = "DejaVu Sans";

struct FontFace {
    std::string file;
    bool syntheticBold = false;  // the family has no bold face: embolden the regular one
};

struct FontChoice {
    std::string family;
    FontFace regular, bold;
};

// Looks for fonts covering every character of `sampleText` (UTF-8). Nothing, with
// the families tried and what they lacked in `error`, when none does.
std::optional<FontChoice> findFonts(const std::string& sampleText, std::string* error = nullptr);

// The fonts in use. chooseFonts fixes them for the text the game will show;
// until it is called, the first use picks fonts for plain ASCII.
bool chooseFonts(const std::string& sampleText, std::string* error = nullptr);
// chooseFonts on a worker, for the text that `sampleText` returns there: fontconfig's
// first query takes a while, and the window can open meanwhile. gameFonts() waits for it.
void chooseFontsInBackground(std::function<std::string()> sampleText);
const FontChoice* gameFonts(std::string* error = nullptr);

}  // namespace ink
