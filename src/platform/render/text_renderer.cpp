/*
 * Lays out, measures and rasterises text with SDL_ttf, and turns world-space text components into
 * draw list items. Breaking, measuring and rasterising share one layout routine and the same
 * cached fonts, so a measured size agrees with the picture drawn later. Layout works with the
 * font's outline at 0 and accounts for the outline separately, while rasterising switches the
 * shared font's outline on and off for each line. The cache starts SDL_ttf on first use, and
 * callers get a fallback result when no font can be had.
 */
#include "platform/render/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <tuple>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/font_finder.h"

namespace ink {

namespace {
constexpr int kMaxFontPx = 400;
}  // namespace

// Sizes that round alike share a font size and a picture: 23.6 and 24.4 both give 24. The lower
// bound of 1 keeps tiny text from asking for size 0.
int fontPixels(float sizePx) {
    return std::clamp(static_cast<int>(std::lround(sizePx)), 1, kMaxFontPx);
}

// A thin outline is raised to one pixel instead of vanishing: 0.3 rounds to 0 but gives 1. Zero or
// less means no outline.
int outlinePixels(const TextStyle& style) {
    return style.outlinePx > 0 ? std::max(1, static_cast<int>(std::lround(style.outlinePx))) : 0;
}

namespace {

// One open font per weight, set to the size and outline each use asks for;
// closed at exit. Opening a face and hinting its first glyph costs a few hundred
// microseconds, resizing an open one a few: text that grows and shrinks (the
// pulsing countdown) would otherwise stall a frame at every new size. Text
// pictures are kept by the backends, so a font is seldom used twice in a row.
class FontCache {
  public:
    ~FontCache() {
        // Fonts must be closed before TTF_Quit, which frees the library they live in.
        for (Face& face : faces_)
            if (face.font) TTF_CloseFont(face.font);
        if (initialised_) TTF_Quit();
    }

    // The pointer stays owned by the cache and is shared by all uses of that weight. A later call
    // with another size or outline changes the same font, so ask again before relying on either.
    TTF_Font* get(float sizePx, bool bold, int outlinePx) {
        if (!ready()) return nullptr;
        Face& face = faces_[bold ? 1 : 0];
        const int px = fontPixels(sizePx);
        // A first opening already sets the size, so the resize below is then passed over.
        if (!face.opened) open(face, bold, px);
        if (!face.font) return nullptr;
        // The size is recorded only after it has been set, so after a failure the next call tries
        // again.
        if (face.px != px) {
            if (TTF_SetFontSize(face.font, px) != 0) {
                log::error(std::string("text: cannot size the font to ") + std::to_string(px) +
                           " px: " + TTF_GetError());
                return nullptr;
            }
            face.px = px;
        }
        if (face.outlinePx != outlinePx) {
            TTF_SetFontOutline(face.font, outlinePx);
            face.outlinePx = outlinePx;
        }
        return face.font;
    }

  private:
    struct Face {
        TTF_Font* font = nullptr;
        bool opened = false;  // a failure is remembered too: one error, not one per frame
        int px = 0, outlinePx = 0;
    };

    void open(Face& face, bool bold, int px) {
        face.opened = true;
        std::string error;
        // `error` is filled either by the font search or by the failed opening, and logged once
        // below.
        if (const FontChoice* choice = gameFonts(&error)) {
            const FontFace& file = bold ? choice->bold : choice->regular;
            face.font = TTF_OpenFont(file.file.c_str(), px);
            if (!face.font) error = "cannot open " + file.file + ": " + TTF_GetError();
            if (face.font && file.syntheticBold) TTF_SetFontStyle(face.font, TTF_STYLE_BOLD);
        }
        if (!face.font) {
            log::error("text: " + error);
            return;
        }
        face.px = px;
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
    }

    bool ready() {
        if (initialised_) return true;
        // A failed start is remembered, so it is logged once and later calls return at once.
        if (failed_) return false;
        if (TTF_Init() != 0) {
            log::error(std::string("text: SDL_ttf does not start: ") + TTF_GetError());
            failed_ = true;
            return false;
        }
        initialised_ = true;
        return true;
    }

    Face faces_[2];
    bool initialised_ = false, failed_ = false;
};

FontCache& fonts() {
    static FontCache cache;
    return cache;
}

// Text that cannot be measured counts as 0 wide, the same as an empty line.
int lineWidth(TTF_Font* font, const std::string& line) {
    int w = 0, h = 0;
    if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Bytes of the UTF-8 character starting at s[i].
size_t charLength(const std::string& s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. The cap below
    // keeps a character cut off at the end from reaching past the string.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - i);
}

// Greedy word wrap; a word wider than the line is broken between characters.
void wrapParagraph(TTF_Font* font, const std::string& para, float maxWidth, std::vector<std::string>& out) {
    std::string line;
    size_t i = 0;
    // The bound includes size(), so an empty paragraph still passes once and yields an empty line,
    // and a trailing space yields a last empty word.
    while (i <= para.size()) {
        size_t space = para.find(' ', i);
        if (space == std::string::npos) space = para.size();
        std::string word = para.substr(i, space - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (lineWidth(font, candidate) <= maxWidth) {
            line = std::move(candidate);
        } else {
            // The word that did not fit goes to a fresh line; the loop below splits it only if it
            // is too wide even there.
            if (!line.empty()) out.push_back(std::move(line));
            line.clear();
            // The word alone: split it where it overflows.
            std::string piece;
            for (size_t k = 0; k < word.size();) {
                size_t len = charLength(word, k);
                std::string next = piece + word.substr(k, len);
                // A line takes at least one character however narrow it is, so no empty pieces are
                // put out.
                if (!piece.empty() && lineWidth(font, next) > maxWidth) {
                    out.push_back(std::move(piece));
                    piece = word.substr(k, len);
                } else {
                    piece = std::move(next);
                }
                k += len;
            }
            // The rest of a split word stays open, so the words after it can join its line.
            line = std::move(piece);
        }
        i = space + 1;
    }
    out.push_back(std::move(line));
}

// Newlines are kept as line breaks, so "a\n" gives "a" and an empty line, and empty text gives one
// empty line. Each paragraph is wrapped on its own.
std::vector<std::string> layout(TTF_Font* font, const std::string& utf8, const TextStyle& style,
                                float maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t nl = utf8.find('\n', start);
        if (nl == std::string::npos) nl = utf8.size();
        std::string para = utf8.substr(start, nl - start);
        if (style.wrap && maxWidth > 0)
            wrapParagraph(font, para, maxWidth, lines);
        else
            lines.push_back(std::move(para));
        start = nl + 1;
    }
    return lines;
}

// Alpha is passed apart from the colour so that the fill can be made opaque while the outline
// keeps its own alpha.
SDL_Color toSdl(Color c, float alpha) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(alpha)};
}

}  // namespace

std::vector<std::string> breakTextLines(const std::string& utf8, const TextStyle& style, float maxWidth) {
    TTF_Font* font = fonts().get(style.sizePx, style.bold, 0);
    if (!font) return {utf8};
    // The outline takes room on both sides: at 100 pixels with an outline of 3, the glyphs get 94.
    return layout(font, utf8, style, maxWidth - 2.0f * static_cast<float>(outlinePixels(style)));
}

Vec2 measureText(const std::string& utf8, const TextStyle& style, float maxWidth) {
    TTF_Font* font = fonts().get(style.sizePx, style.bold, 0);
    // Without a font the size is a guess from the byte count: 10 bytes at size 20 give 110 x 24.
    if (!font) return {style.sizePx * 0.55f * static_cast<float>(utf8.size()), style.sizePx * 1.2f};
    if (utf8.empty()) return {0, static_cast<float>(TTF_FontLineSkip(font))};
    int outline = outlinePixels(style);
    auto lines = layout(font, utf8, style, maxWidth - 2.0f * static_cast<float>(outline));
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, lineWidth(font, l));
    // The same sums as in rasterizeText, which must stay in step or boxes and pictures will differ
    // in size.
    return {static_cast<float>(widest + 2 * outline),
            static_cast<float>(static_cast<int>(lines.size()) * TTF_FontLineSkip(font) + 2 * outline)};
}

SDL_Surface* rasterizeText(const std::string& utf8, const TextStyle& style, float maxWidth) {
    TTF_Font* font = fonts().get(style.sizePx, style.bold, 0);
    int outline = outlinePixels(style);
    if (!font || utf8.empty()) return nullptr;
    auto lines = layout(font, utf8, style, maxWidth - 2.0f * static_cast<float>(outline));
    int skip = TTF_FontLineSkip(font);
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, lineWidth(font, l));
    int w = widest + 2 * outline, h = static_cast<int>(lines.size()) * skip + 2 * outline;
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!block) return nullptr;
    SDL_FillRect(block, nullptr, 0);
    // Alpha stays out of the fill colour so that fades reuse the same pixels.
    SDL_Color fill = toSdl(style.color, 1), edge = toSdl(style.outlineColor, style.outlineColor.a);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but still takes up its row, since y comes from the index.
        if (lines[i].empty()) continue;
        int lw = lineWidth(font, lines[i]);
        // Lines are aligned within the widest one, not within maxWidth: for 60 in 100, Start gives
        // 0, End 40 and Center 20.
        int x = style.horizontal == TextAlign::Start ? 0
                : style.horizontal == TextAlign::End ? widest - lw
                                                     : (widest - lw) / 2;
        int y = static_cast<int>(i) * skip;
        // Onto clear pixels the first layer is copied, not blended, or its edges would darken.
        if (outline > 0) {
            if (SDL_Surface* o = TTF_RenderUTF8_Blended(fonts().get(style.sizePx, style.bold, outline),
                                                        lines[i].c_str(), edge)) {
                SDL_SetSurfaceBlendMode(o, SDL_BLENDMODE_NONE);
                SDL_Rect at{x, y, o->w, o->h};
                SDL_BlitSurface(o, nullptr, block, &at);
                SDL_FreeSurface(o);
            }
        }
        font = fonts().get(style.sizePx, style.bold, 0);  // the same font, its outline set back
        if (SDL_Surface* g = TTF_RenderUTF8_Blended(font, lines[i].c_str(), fill)) {
            SDL_SetSurfaceBlendMode(g, outline > 0 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            // The outlined glyphs extend by the outline on every side, so the fill is moved in by
            // that much to sit in their middle.
            SDL_Rect at{x + outline, y + outline, g->w, g->h};
            SDL_BlitSurface(g, nullptr, block, &at);
            SDL_FreeSurface(g);
        }
    }
    return block;
}

void TextRenderer::draw(DrawList& out, const RenderView& view) {
    if (text.empty() || color_.a <= 0) return;
    const Affine& world = gameObject()->worldMatrix();
    // The square root of the area scale gives one size for uneven scaling: 2 by 8 gives 4. The
    // absolute value keeps mirrored objects visible, as their determinant is negative.
    float scale = std::sqrt(std::fabs(world.det2())) * view.pixelsPerUnit;
    // Written this way round so that NaN is turned away along with zero.
    if (!(scale > 0)) return;
    Vec2 anchor = view.worldToPixels.apply(world.t.xy());
    TextStyle style;
    style.sizePx = size * scale;
    style.color = color_;
    style.horizontal = alignment;
    style.vertical = verticalAlignment;
    style.bold = bold;
    style.outlinePx = outlineWidth * scale;
    style.outlineColor = outlineColor;
    // A box of no size at the anchor: the backend aligns the text about it.
    PixelRect box{anchor.x, anchor.y, 0, 0};
    if (width > 0) {
        box.w = width * scale;
        // The box is placed so that aligning inside it still lands on the anchor: 200 wide at 500,
        // it starts at 500, 400 or 300 for Start, Center or End.
        box.x -= alignment == TextAlign::Start ? 0 : alignment == TextAlign::End ? box.w : box.w / 2;
    }
    out.text(text, box, style);
}

void TextRenderer::describe(ComponentFields& f) {
    Drawable::describe(f);
    f.field("text", &TextRenderer::text);
    f.field("size", &TextRenderer::size);
    f.field("color", &TextRenderer::color_);
    f.field("alignment", &TextRenderer::alignment);
    f.field("verticalAlignment", &TextRenderer::verticalAlignment);
    f.field("bold", &TextRenderer::bold);
    f.field("width", &TextRenderer::width);
    f.field("outlineWidth", &TextRenderer::outlineWidth);
    f.field("outlineColor", &TextRenderer::outlineColor);
}

}  // namespace ink
