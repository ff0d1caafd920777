#include "platform/render/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/frame_stats.h"
#include "platform/core/log.h"
#include "platform/render/app_icon.h"
#include "platform/render/draw_path_memo.h"
#include "platform/render/frame_stats_overlay.h"
#include "platform/render/raster_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/window_manager.h"
#include "platform/services/device.h"
#include "platform/services/haptics.h"
#include "platform/services/sdl_subsystems.h"

namespace ink {

namespace {

// The phone's back key reads as Esc, so one binding serves both.
int gameKey(SDL_Keycode key) {
    return key == SDLK_AC_BACK ? keys::Escape : static_cast<int>(key);
}

// The game never sees a frame longer than this, however long the real one took.
constexpr float kMaxFrameSeconds = 0.1f;
// A minimised window runs the game no more often than this, and draws nothing.
constexpr double kHiddenFrameSeconds = 1.0 / 20.0;

// The frame length the loop aims for: the device's target frame rate.
double pacedFrameSeconds(bool hidden) {
    int fps = Device::targetFrameRate();
    double seconds = 1.0 / std::clamp(fps > 0 ? fps : 60, 10, 1000);
    return hidden ? std::max(seconds, kHiddenFrameSeconds) : seconds;
}

// Which rasteriser is behind a renderer, for the log and the frame-stats line.
std::string rendererDescription(const SDL_RendererInfo& info) {
    std::string name = info.name ? info.name : "?";
    if (name.rfind("opengl", 0) != 0) return name;
    // Called straight from the driver, so no GL header is needed for one string.
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* gl = getString ? getString(kGlRenderer) : nullptr;
    return gl ? name + ": " + reinterpret_cast<const char*>(gl) : name;
}

}  // namespace

bool rasterisesOnTheCpu(bool softwareRenderer, std::string description) {
    if (softwareRenderer) return true;
    std::transform(description.begin(), description.end(), description.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const char* driver : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (description.find(driver) != std::string::npos) return true;
    return false;
}

PlayArea playAreaFor(int drawableWidth, int drawableHeight, double widestAspect) {
    int w = widestAspect > 0
                ? std::min(drawableWidth, static_cast<int>(std::lround(drawableHeight * widestAspect)))
                : drawableWidth;
    return {(drawableWidth - w) / 2, 0, w, drawableHeight};
}

namespace {

class Window {
  public:
    Window(Engine& engine, const WindowOptions& options)
        : engine_(engine), widestAspect_(options.widestAspect) {
        // Windows scales unaware windows up blurrily; ask for points and real pixels instead.
#ifdef SDL_HINT_WINDOWS_DPI_AWARENESS
        SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
        SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
#endif
        // The first click on an unfocused window is a touch too, as on a phone.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The window surface, where frames drawn on the CPU go, is the window's own
        // pixels, never a texture of a GPU renderer SDL would hide behind it. SDL
        // decides that once, at the first window surface (the software renderer's too).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (std::string why; !startSdlSubsystem(SDL_INIT_VIDEO, &why)) {
            error_ = "no video: " + why;
            return;
        }
        videoStarted_ = true;
        FrameStats::instance().markStartup("video");
        int w = options.width, h = options.height;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
            // Keep the shape, but leave room for the title bar.
            double fit =
                std::min({1.0, (usable.h - 40) / static_cast<double>(h), usable.w / static_cast<double>(w)});
            if (fit > 0.2) w = static_cast<int>(w * fit), h = static_cast<int>(h * fit);
        }
        w = std::max(w, kMinimumWindowWidth), h = std::max(h, kMinimumWindowHeight);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error_ = std::string("cannot open: ") + SDL_GetError();
            return;
        }
        SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
        std::string description;
        if (!openKnownCpuPath(description) && !openRenderer(description)) return;
        FrameStats::instance().setDrawPath(raster_ ? "raster" : "gpu", description);
        log::info("window: drawing " +
                  std::string(raster_ ? "with our rasteriser (the renderer was " : "on ") + description +
                  (raster_ ? ")" : "") + (vsync_ ? ", paced by the display" : ", paced by the clock"));
        refreshScreen();
        FrameStats::instance().markStartup("window");
    }

    // A Linux desktop without a GPU device, or a machine the last window found
    // without a GPU, opens straight on our rasteriser; a renderer the player picked
    // (SDL_RENDER_DRIVER) is always opened instead.
    bool openKnownCpuPath(std::string& description) {
        if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return false;
        const std::string driver = videoDriver();
        const bool linuxDesktop = driver == "x11" || driver == "wayland" || driver == "kmsdrm";
        if (linuxDesktop && !hasGpuDevice()) {
            description = "no GPU device";
        } else {
            auto memo = readDrawPathMemo(drawPathMemoFile());
            if (!memo || !drawPathMemoHolds(*memo, driver, displayName(), secondsNow())) return false;
            description = memo->renderer + " (remembered)";
        }
        if (!SDL_GetWindowSurface(window_)) return false;
        openRaster();
        return true;
    }

    // Frames are shared among threads only when one alone would take a good part of the frame's time.
    void openRaster() {
        raster_ = std::make_unique<RasterRenderBackend>();
        raster_->shareFramesSlowerThan(pacedFrameSeconds(false) / 3);
    }

    bool openRenderer(std::string& description) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error_ = std::string("no renderer: ") + SDL_GetError();
            return false;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        description = rendererDescription(info);
        if (rasterisesOnTheCpu(info.flags & SDL_RENDERER_SOFTWARE, description) && useWindowSurface()) {
            openRaster();
        } else if (renderer_) {
            vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
            backend_ = std::make_unique<SdlRenderBackend>(renderer_);
        } else {
            error_ = std::string("no renderer: ") + SDL_GetError();
            return false;
        }
        if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER)) rememberDrawPath(description);
        return true;
    }

    void rememberDrawPath(const std::string& description) {
        const std::string file = drawPathMemoFile();
        if (raster_) {
            if (!writeDrawPathMemo(file, {videoDriver(), displayName(), description, secondsNow()}))
                log::debug("window: cannot write " + file);
        } else {
            std::error_code ec;
            std::filesystem::remove(file, ec);  // a GPU now: the memo of its absence is gone
        }
    }

    static std::string videoDriver() {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver ? driver : "";
    }
    static std::string displayName() {
        for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
            if (const char* value = std::getenv(variable)) return value;
        return "";
    }
    static int64_t secondsNow() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // The title bar and task bar show the game's own art, drawn like every sprite.
    void setIcon() {
        auto icon = renderAppIcon(128);
        if (!icon) return;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->size, icon->size,
                                                                  32, icon->size * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    // Frames drawn on the CPU go straight into the window's pixels: the renderer
    // that told us it rasterises in software is closed.
    bool useWindowSurface() {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (SDL_GetWindowSurface(window_)) return true;
        log::error(std::string("window: no window surface, drawing through SDL: ") + SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        return false;
    }

    ~Window() {
        backend_.reset();
        raster_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) stopSdlSubsystem(SDL_INIT_VIDEO);
    }

    bool ok() const {
        return backend_ != nullptr || raster_ != nullptr;
    }
    const std::string& error() const {
        return error_;
    }

    int run() {
        // A script driving the game (the scripted player) keeps running after the events.
        std::function<void()> before = engine_.onFrameStart;
        engine_.onFrameStart = [this, before] {
            pollEvents();
            if (before) before();
        };
        Uint64 last = SDL_GetPerformanceCounter();
        const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
        FrameStats& stats = FrameStats::instance();
        while (!engine_.quitRequested) {
            Uint64 now = SDL_GetPerformanceCounter();
            double real = static_cast<double>(now - last) / tick;
            last = now;
            stats.beginFrame();
            engine_.frame(std::min(static_cast<float>(real), kMaxFrameSeconds));
            if (engine_.quitRequested) break;
            // Nobody sees a minimised window: the game runs on, slowly, and nothing is drawn.
            if (!hidden_) {
                stats.enter(FramePhase::Render);
                refreshScreen();
                drawFrame();
                stats.enter(FramePhase::Present);
                if (raster_)
                    presentRasterFrame();
                else
                    SDL_RenderPresent(renderer_);
                if (!iconSet_) {
                    stats.markStartup("firstFrame");
                    // Drawing the icon can wait until the player sees the game.
                    setIcon();
                    iconSet_ = true;
                    stats.markStartup("icon");
                }
            }
            stats.endFrame();
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / tick;
            // Vsync, where it really waits, makes frames take the display's time and no
            // sleep follows; without it (or with one that does not wait, as on a virtual
            // display), or while hidden, sleep to the target instead of spinning.
            double paced = pacedFrameSeconds(hidden_);
            // To the microsecond: a sleep in whole milliseconds falls short of the target.
            if (spent < paced) std::this_thread::sleep_for(std::chrono::duration<double>(paced - spent));
        }
        // A quit the game asked for (its quit question) leaves through the same focus
        // loss as closing the window, so the record is stored either way.
        if (focused_) {
            setFocus(false);
            if (!hidden_) engine_.setApplicationPause(true);
        }
        engine_.onFrameStart = before;
        return 0;
    }

  private:
    // Drawing happens at the drawable size, which is larger than the window on high-DPI screens.
    void refreshScreen() {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        drawableSize(pw, ph);
        SDL_GetWindowSize(window_, &ww, &wh);
        if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0) return;
        // A portrait game in a wide window (full screen on a monitor) keeps a
        // portrait play area in the middle, with bars at its sides.
        PlayArea area = playAreaFor(pw, ph, widestAspect_);
        int gw = area.width;
        game_ = {area.x, area.y, area.width, area.height};
        if (gw != engine_.screen.width || ph != engine_.screen.height)
            log::debug("window: " + std::to_string(ww) + "x" + std::to_string(wh) + " points, drawing at " +
                       std::to_string(pw) + "x" + std::to_string(ph) +
                       (gw < pw ? ", the game " + std::to_string(gw) + " wide" : std::string()));
        pixelsPerPoint_ = {static_cast<float>(pw) / static_cast<float>(ww),
                           static_cast<float>(ph) / static_cast<float>(wh)};
        engine_.screen.width = gw;
        engine_.screen.height = ph;
        float ddpi = 0;
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) != 0 || ddpi <= 0)
            ddpi = 96;
        engine_.screen.dpi = ddpi * pixelsPerPoint_.y;
    }

    void drawableSize(int& w, int& h) {
        if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &w, &h);
            return;
        }
        SDL_GetWindowSizeInPixels(window_, &w, &h);
    }

    // The side bars are the clear colour a shade darker.
    static Color barColor(Color clear) {
        return {clamp01(clear.r * 0.8f), clamp01(clear.g * 0.8f), clamp01(clear.b * 0.8f), 1};
    }

    // The frame in the play area, and the side bars when there are any.
    void drawFrame() {
        Color clear = buildFrame(engine_.scene(), engine_.screen, list_);
        if (showStats_)
            drawFrameStatsOverlay(list_, FrameStats::instance().lastSecond(), engine_.screen.height,
                                  pixelsPerPoint_.y);
        if (raster_) return rasterFrame(clear);
        SDL_RenderSetViewport(renderer_, &game_);
        backend_->render(list_, clear);
        SDL_RenderSetViewport(renderer_, nullptr);
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        if (game_.w >= pw) return;
        Color bar = barColor(clear);
        auto byte = [](float v) { return static_cast<Uint8>(v * 255.0f); };
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, byte(bar.r), byte(bar.g), byte(bar.b), 255);
        const SDL_Rect bars[2] = {{0, 0, game_.x, ph}, {game_.x + game_.w, 0, pw - game_.x - game_.w, ph}};
        SDL_RenderFillRects(renderer_, bars, 2);
    }

    // Drawn by our rasteriser into the window surface, or into a frame of our own
    // converted in one blit where the surface keeps another pixel format.
    void rasterFrame(Color clear) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const bool direct = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                            surface->format->format == SDL_PIXELFORMAT_RGB888;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        PixelTarget whole{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                          surface->pitch / 4};
        if (!direct) {
            frame_.resize(static_cast<size_t>(surface->w) * surface->h);
            whole = {frame_.data(), surface->w, surface->h, surface->w};
        }
        const int x = std::clamp(game_.x, 0, whole.width), w = std::clamp(game_.w, 0, whole.width - x);
        const int h = std::min(game_.h, whole.height);
        clear.a = 1;
        // The window's pixels stay between frames, so only what changed is drawn again.
        raster_->render(list_, clear, {whole.pixels + x, w, h, whole.stride}, true);
        gameLeft_ = x;
        if (w < whole.width) {
            TriangleRaster bars;
            bars.setTarget(whole);
            Color c = barColor(clear);
            const std::uint32_t pixel =
                packArgb(static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                         static_cast<std::uint8_t>(c.b * 255), 255);
            bars.fill({0, 0, x, whole.height}, pixel);
            bars.fill({x + w, 0, whole.width, whole.height}, pixel);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (direct) return;
        if (SDL_Surface* own = SDL_CreateRGBSurfaceWithFormatFrom(
                frame_.data(), whole.width, whole.height, 32, whole.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetSurfaceBlendMode(own, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(own, nullptr, surface, nullptr);
            SDL_FreeSurface(own);
        }
    }

    // Only the places the frame changed go to the screen, unless all of it must.
    void presentRasterFrame() {
        std::span<const PixelBox> damage = raster_->damage();
        const bool wholeGame = damage.size() == 1 && damage.front().x0 == 0 && damage.front().y0 == 0 &&
                               damage.front().x1 >= game_.w && damage.front().y1 >= game_.h;
        const bool all = presentAll_ || wholeGame;
        presentAll_ = false;
        if (all) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        rects_.clear();
        for (const PixelBox& b : damage) rects_.push_back({b.x0 + gameLeft_, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        if (!rects_.empty())
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }

    Vec2 toScreen(int x, int y) const {
        return {static_cast<float>(x) * pixelsPerPoint_.x - static_cast<float>(game_.x),
                static_cast<float>(engine_.screen.height) - static_cast<float>(y) * pixelsPerPoint_.y};
    }

    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    // Saving happens on focus loss, so closing must pass through it,
                    // even when the window never had the focus (no window manager).
                    setFocus(false);
                    if (!hidden_) engine_.setApplicationPause(true);
                    engine_.quitRequested = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        lastPointer_ = toScreen(e.button.x, e.button.y);
                        pointerHeld_ = true;
                        engine_.input.push({InputEvent::Kind::PointerDown, lastPointer_});
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && pointerHeld_) {
                        lastPointer_ = toScreen(e.button.x, e.button.y);
                        pointerHeld_ = false;
                        engine_.input.push({InputEvent::Kind::PointerUp, lastPointer_});
                    }
                    break;
                case SDL_MOUSEMOTION:
                    lastPointer_ = toScreen(e.motion.x, e.motion.y);
                    engine_.input.push({InputEvent::Kind::PointerMove, lastPointer_});
                    break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen();
                    if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) showStats_ = !showStats_;
                    // Characters arrive as text input, with shift and the keyboard layout applied.
                    engine_.input.push({InputEvent::Kind::KeyDown, {}, gameKey(e.key.keysym.sym), {}, false});
                    break;
                case SDL_TEXTINPUT:
                    engine_.input.push({InputEvent::Kind::Text, {}, 0, e.text.text});
                    break;
                case SDL_KEYUP:
                    engine_.input.push({InputEvent::Kind::KeyUp, {}, gameKey(e.key.keysym.sym)});
                    break;
                case SDL_WINDOWEVENT:
                    windowEvent(e.window.event);
                    break;
                default:
                    break;
            }
        }
    }

    void windowEvent(Uint8 event) {
        switch (event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                setFocus(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // A finger held down while the game goes away is lifted as a cancel, not left stuck.
                if (pointerHeld_) engine_.input.push({InputEvent::Kind::PointerCancel, lastPointer_});
                pointerHeld_ = false;
                setFocus(false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                if (hidden_) break;
                hidden_ = true;
                engine_.setApplicationPause(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                if (hidden_) engine_.setApplicationPause(false);
                hidden_ = false;
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                keepMinimumSize();
                refreshScreen();
                presentAll_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                presentAll_ = true;  // what the screen showed of the window may be gone
                break;
            default:
                break;
        }
    }

    // The game starts focused; it hears only changes, so a close right after a
    // focus loss does not save twice.
    void setFocus(bool focused) {
        if (focused == focused_) return;
        focused_ = focused;
        engine_.setApplicationFocus(focused);
    }

    void toggleFullscreen() {
        if (windowManagerGrantsFullscreen(SDL_GetCurrentVideoDriver())) {
            bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        // Nobody will grant full screen: cover the display with a bare window instead.
        if (!coveringDisplay_) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_Rect display;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        coveringDisplay_ = !coveringDisplay_;
    }

    // The minimum size is only a hint to the window manager; without one, a window
    // dragged smaller is put back here.
    void keepMinimumSize() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w >= kMinimumWindowWidth && h >= kMinimumWindowHeight) return;
        SDL_SetWindowSize(window_, std::max(w, kMinimumWindowWidth), std::max(h, kMinimumWindowHeight));
    }

    Engine& engine_;
    double widestAspect_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderBackend> backend_;    // on a GPU
    std::unique_ptr<RasterRenderBackend> raster_;  // on the CPU, into the window surface
    std::vector<std::uint32_t> frame_;             // only for a window surface of another format
    DrawList list_;
    Vec2 pixelsPerPoint_{1, 1};
    SDL_Rect game_{0, 0, 0, 0};      // the play area, in drawable pixels
    SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before it covered the display
    bool coveringDisplay_ = false;
    Vec2 lastPointer_;
    bool pointerHeld_ = false;
    std::string error_;
    bool videoStarted_ = false, vsync_ = false, hidden_ = false, focused_ = true, showStats_ = false;
    bool presentAll_ = true;  // the next raster frame goes to the screen whole
    int gameLeft_ = 0;        // where the game's pixels start in the window's
    std::vector<SDL_Rect> rects_;
    bool iconSet_ = false;
};

}  // namespace

int runWindow(Engine& engine, const WindowOptions& options) {
    Window window(engine, options);
    if (!window.ok()) {
        // Said on the console even when the game keeps its log quiet: nothing else shows.
        std::cerr << "inkguard: no window: " << window.error() << "\n";
        return 1;
    }
    if (options.whenOpen && !options.whenOpen()) return 1;
    return window.run();
}

void shutDownSdl() {
    closeAudio();
    Haptics::shutdown();
    stopSdl();
}

}  // namespace ink
