// The game's icon, drawn from its own vector art ("Art/AppIcon") at any size: for the
// window's title bar and for the icons installed with the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ink {

inline constexpr const char* kAppIconArt = "Art/AppIcon";

struct IconPicture {
    int size = 0;                    // pixels, square
    std::vector<std::uint8_t> rgba;  // straight (not premultiplied) alpha, rows top down
};

// Nothing, with the reason in `error`, when the art or an offscreen renderer is missing.
std::optional<IconPicture> renderAppIcon(int sizePx, std::string* error = nullptr);
bool saveIconPng(const IconPicture& icon, const std::string& path, std::string* error = nullptr);

}  // namespace ink
