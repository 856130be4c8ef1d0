#pragma once
// What the screenshot tests share: a picture read back from a PNG file, a few colour tests and the
// engine settings for SDL's offscreen driver with the software renderer.

#include "engine/core/Engine.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace game::test {

/// A drawn window of w x h pixels without a display, each frame counting 1/60 s.
inline engine::EngineDef OffscreenDef(int w = 1280, int h = 720) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::EngineDef def;
    def.headless = false;
    def.fixedFrameTime = 1.0 / 60.0;
    def.windowWidth = w;
    def.windowHeight = h;
    return def;
}

/// Where the 1280 x 720 design rectangle, which centred panels are laid out in, sits in a window
/// (x, y from the top left, w, h, in window pixels).
struct DesignArea {
    double x, y, w, h;
};
inline DesignArea DesignAreaOf(int w, int h) {
    const double s = std::min(w / 1280.0, h / 720.0);
    return {(w - 1280.0 * s) / 2.0, (h - 720.0 * s) / 2.0, 1280.0 * s, 720.0 * s};
}

struct Rgb {
    int r, g, b;
};

class Picture {
public:
    explicit Picture(const std::filesystem::path& file) : surface(IMG_Load(file.string().c_str())) {
        if (surface != nullptr) {
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
            SDL_FreeSurface(surface);
            surface = conv;
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    bool Ok() const { return surface != nullptr; }
    int W() const { return surface->w; }
    int H() const { return surface->h; }
    Rgb At(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                static_cast<int>(p & 255)};
    }
    /// Share of the pixels in a region (fractions of the picture) that match.
    double Share(double x0, double y0, double x1, double y1, const std::function<bool(Rgb)>& match) const {
        int hits = 0;
        int total = 0;
        for (int y = static_cast<int>(y0 * H()); y < static_cast<int>(y1 * H()); y += 3) {
            for (int x = static_cast<int>(x0 * W()); x < static_cast<int>(x1 * W()); x += 3) {
                hits += match(At(x, y)) ? 1 : 0;
                ++total;
            }
        }
        return total == 0 ? 0.0 : static_cast<double>(hits) / total;
    }

private:
    SDL_Surface* surface;
};

inline bool Sky(Rgb c) {
    return c.b > 200 && c.r < 200 && c.b > c.r + 30;
}
inline bool Grass(Rgb c) {
    return c.g > 140 && c.g > c.r + 30 && c.g > c.b + 30;
}
inline bool Dark(Rgb c) {
    return c.r < 90 && c.g < 90 && c.b < 120;
}

} // namespace game::test
