/*
 * Asks fontconfig for each candidate family in turn and takes the first whose regular and bold
 * matches both cover the needed characters. The choice and its error text sit in function-local
 * statics, written either by a blocking call or by a worker. Waiting on the worker's future is all
 * that orders access to them, so chooseFonts, chooseFontsInBackground and gameFonts are to be
 * called from one thread.
 */
#include "platform/render/font_finder.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "platform/core/frame_stats.h"

namespace ink {

namespace {

// After the game's family: common families that cover Latin, Cyrillic and
// Vietnamese, then whatever the system calls its sans-serif.
constexpr const char* kFallbackFamilies[] = {"Noto Sans", "Liberation Sans", "FreeSans", "sans-serif"};

struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetFree>;
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// An empty text still yields the 94 printable ASCII characters from U+0021 to U+007E.
CharSet charactersOf(const std::string& text) {
    CharSet set(FcCharSetCreate());
    const auto* p = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
        FcChar32 c = 0;
        int used = FcUtf8ToUcs4(p, &c, left);
        if (used <= 0) break;  // broken UTF-8: the rest cannot be read as characters
        // Spaces and control characters are left out, or a newline in the sample could make a good
        // font look incomplete.
        if (c > 0x20) FcCharSetAddChar(set.get(), c);
        p += used, left -= used;
    }
    for (FcChar32 c = 0x21; c < 0x7f; ++c)
        FcCharSetAddChar(set.get(), c);  // digits and signs are always shown
    return set;
}

// Finds the lowest code point in `need` that `have` lacks. Each page covers 256 code points as
// eight 32-bit words, so in the page at U+0400, word 1 and bit 17 give 0x400 + 32 + 17, printed as
// U+0431.
std::string firstMissing(const FcCharSet* need, const FcCharSet* have) {
    CharSet missing(FcCharSetSubtract(need, have));
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    FcChar32 base = FcCharSetFirstPage(missing.get(), map, &next);
    for (; base != FC_CHARSET_DONE; base = FcCharSetNextPage(missing.get(), map, &next))
        for (int i = 0; i < FC_CHARSET_MAP_SIZE; ++i)
            for (int bit = 0; bit < 32; ++bit)
                if (map[i] & (1u << bit)) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "U+%04X", base + static_cast<FcChar32>(i * 32 + bit));
                    return buf;
                }
    return "?";
}

// The face fontconfig gives for the family and weight, when it has every character needed.
std::optional<FontFace> matchFace(const char* family, int weight, const FcCharSet* need, std::string& why) {
    Pattern query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(query.get(), FC_WEIGHT, weight);
    FcPatternAddBool(query.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: the first applies the configured rules and
    // aliases, the second fills in what the query leaves unset.
    FcConfigSubstitute(nullptr, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    // fontconfig returns the nearest font it has, even when the family is not installed, so the
    // file may belong to another family. What settles whether it will do is the character check
    // below.
    Pattern found(FcFontMatch(nullptr, query.get(), &result));
    // These will point into `found`, which owns them: they are not to be freed, and the path is
    // copied to outlive it.
    FcChar8* file = nullptr;
    FcCharSet* have = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) {
        why = "no font";
        return std::nullopt;
    }
    std::error_code ec;
    std::string path = reinterpret_cast<const char*>(file);
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = path + " is not readable";
        return std::nullopt;
    }
    if (FcPatternGetCharSet(found.get(), FC_CHARSET, 0, &have) != FcResultMatch ||
        !FcCharSetIsSubset(need, have)) {
        why = path + " lacks " + (have ? firstMissing(need, have) : "a character map");
        return std::nullopt;
    }
    int got = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &got);
    // A family without a bold face answers a bold request with, say, its regular one of weight 80.
    // That is under demibold (180), so the face is marked for emboldening; a demibold face is used
    // as it is.
    return FontFace{path, weight >= FC_WEIGHT_BOLD && got < FC_WEIGHT_DEMIBOLD};
}

std::optional<FontChoice>& chosen() {
    static std::optional<FontChoice> fonts;
    return fonts;
}
std::string& chosenError() {
    static std::string error;
    return error;
}
// The background choice under way, if any; everything above is settled once it is.
std::future<void>& choosing() {
    static std::future<void> pending;
    return pending;
}
// get() leaves the future invalid, so later calls return at once. It also rethrows here anything
// the worker threw.
void waitForChoice() {
    if (choosing().valid()) choosing().get();
}

}  // namespace

std::optional<FontChoice> findFonts(const std::string& sampleText, std::string* error) {
    if (!FcInit()) {
        if (error) *error = "no usable font: fontconfig does not start";
        return std::nullopt;
    }
    CharSet need = charactersOf(sampleText);
    std::vector<const char*> families{kGameFontFamily};
    families.insert(families.end(), std::begin(kFallbackFamilies), std::end(kFallbackFamilies));
    std::string tried;
    for (const char* family : families) {
        std::string why;
        auto regular = matchFace(family, FC_WEIGHT_REGULAR, need.get(), why);
        // Bold is tried only once regular has matched, so `why` tells of the face that failed.
        auto bold = regular ? matchFace(family, FC_WEIGHT_BOLD, need.get(), why) : std::nullopt;
        if (regular && bold) return FontChoice{family, *regular, *bold};
        if (!tried.empty()) tried += "; ";
        tried += std::string(family) + ": " + why;
    }
    if (error) *error = "no usable font for the game's text (" + tried + ")";
    return std::nullopt;
}

bool chooseFonts(const std::string& sampleText, std::string* error) {
    waitForChoice();
    // findFonts writes the error only on failure, so an old message would otherwise outlive a
    // later success.
    chosenError().clear();
    chosen() = findFonts(sampleText, &chosenError());
    if (!chosen() && error) *error = chosenError();
    return chosen().has_value();
}

void chooseFontsInBackground(std::function<std::string()> sampleText) {
    // What the worker writes must outlive its future: statics are undone in reverse.
    chosen();
    chosenError();
    // The new worker would start before the assignment below let go of the old one, and both would
    // write the same statics.
    waitForChoice();
    choosing() = std::async(std::launch::async, [sampleText = std::move(sampleText)] {
        chosenError().clear();
        chosen() = findFonts(sampleText(), &chosenError());
        FrameStats::instance().markStartup("fonts");
    });
}

const FontChoice* gameFonts(std::string* error) {
    waitForChoice();
    // A failed choice leaves its error text behind, which keeps this from searching again at every
    // call; only when nothing has been tried are both empty.
    if (!chosen() && chosenError().empty()) chooseFonts("");
    if (!chosen() && error) *error = chosenError();
    // The pointer leads into the shared static, so the next choice changes or empties what it
    // points to.
    return chosen() ? &*chosen() : nullptr;
}

}  // namespace ink
