/*
 * Reads an SVG asset, checks it, rasterises it to a 64 x 64 surface and hands that to the window;
 * a step that fails prints one line and returns before the window is touched.
 */
#include "render/WindowIcon.hpp"

#include "engine/platform/Assets.hpp"
#include "render/SvgDocument.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>

namespace engine {

void SetWindowIcon(SDL_Window* window, const char* asset) {
    constexpr int Side = 64;
    const std::optional<std::string> text = Assets::ReadFile(Assets::Path(asset));
    if (!text) {
        std::fprintf(stderr, "cratefall: window icon %s not found\n", asset);
        return;
    }
    if (const auto problem = SvgDocument::Problem(*text)) {
        std::fprintf(stderr, "cratefall: window icon %s: %s\n", asset, problem->c_str());
        return;
    }
    // The stream points into `text` without copying it, so `text` must outlive it; closing it
    // frees no string memory.
    SDL_RWops* rw = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
    SDL_Surface* icon = rw != nullptr ? IMG_LoadSizedSVG_RW(rw, Side, Side) : nullptr;
    if (rw != nullptr) {
        SDL_RWclose(rw);
    }
    if (icon == nullptr) {
        std::fprintf(stderr, "cratefall: window icon %s cannot be drawn: %s\n", asset, IMG_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace engine
