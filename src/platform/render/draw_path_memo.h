// What the last window learnt about this machine's renderer. Opening a GPU
// renderer only to find that it rasterises on the CPU (a virtual machine, a remote
// desktop) costs over 100 ms of start-up, so a machine known to have no GPU opens
// its window straight on our rasteriser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ink {

struct DrawPathMemo {
    std::string videoDriver;  // SDL's video driver, "x11"
    std::string display;      // the display the window opened on
    std::string renderer;     // what the renderer called itself, "opengl: llvmpipe ..."
    int64_t savedAt = 0;      // seconds since the epoch
};

// A memo older than this is looked at again, so a GPU driver installed since is found.
inline constexpr int64_t kDrawPathMemoSeconds = 7 * 24 * 3600;

// Whether `devices` ("/dev") holds a GPU's device: a DRM card or render node, or
// NVIDIA's own. Without one, GL on Linux can only rasterise on the CPU, so the
// window need not open a renderer to learn it.
bool hasGpuDevice(const std::string& devices = "/dev");

// "<data folder>/cache/draw-path.json"
std::string drawPathMemoFile();
// Nothing for a missing, unreadable or malformed memo: the renderer is then asked again.
std::optional<DrawPathMemo> readDrawPathMemo(const std::string& file);
bool writeDrawPathMemo(const std::string& file, const DrawPathMemo& memo);
// The memo may be trusted: made for the same driver and display, and not too long ago.
bool drawPathMemoHolds(const DrawPathMemo& memo, const std::string& videoDriver, const std::string& display,
                       int64_t now);

}  // namespace ink
