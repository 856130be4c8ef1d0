#pragma once
// Opens the window and picks what draws into it: the GPU through SDL's GL renderer, or SDL's
// software renderer. A GL that is itself a software rasteriser (Mesa's llvmpipe, softpipe, swrast)
// is slower and far hungrier than the software renderer, so `Auto` takes it for no GPU at all.

#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

/// Which renderer to draw with.
/// Auto: GL when it is a real GPU, else software; Software: SDL's software renderer; Gl: GL whatever it is.
enum class RendererKind { Auto, Software, Gl };

/// Static helpers for the Renderer; main thread only (SDL video).
class RenderBackend final {
public:
    /// True when a GL_RENDERER string names a software rasteriser.
    static bool IsSoftwareGl(std::string_view glRenderer);

    /// What Open() made. Both pointers are null when no window could be opened (the reason is on stderr).
    struct Opened {
        SDL_Window* window = nullptr;     ///< owned by the caller (SDL_DestroyWindow, after the renderer)
        SDL_Renderer* renderer = nullptr; ///< owned by the caller (SDL_DestroyRenderer)
        std::string choice;               ///< one line saying which renderer runs and why
    };
    /// Opens a centred window of `width` x `height` with the SDL window `flags`, and its renderer.
    static Opened Open(const std::string& title, int width, int height, unsigned flags, RendererKind kind);
};

} // namespace engine
