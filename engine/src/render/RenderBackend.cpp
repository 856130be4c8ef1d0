/*
 * Opens the window with its SDL renderer and decides between GPU and software drawing. For Auto,
 * Open first looks at the video driver, the environment and the device files, then makes an
 * accelerated renderer and asks GL for its name, since only a live context can tell what it really
 * runs on. A GL renderer that fails or is turned down goes together with its window, and the
 * software renderer is tried in a new one, even when GL was asked for. The reason gathered on the
 * way ends up in the choice text.
 */
#include "engine/render/RenderBackend.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Unset, empty, 0, false, no and off count as false in any letter case; anything else is true.
bool Truthy(const char* value) {
    if (value == nullptr || *value == '\0') {
        return false;
    }
    const std::string v = Lower(value);
    return v != "0" && v != "false" && v != "no" && v != "off";
}

// A cheap look before any GL library is loaded: without a GPU device, or with Mesa told to draw in
// software, GL can only be a software rasteriser. Answers false with the reason then.
bool MayHaveGpu(std::string& reason) {
#if defined(__linux__) && !defined(__ANDROID__)
    if (Truthy(std::getenv("LIBGL_ALWAYS_SOFTWARE"))) {
        reason = "LIBGL_ALWAYS_SOFTWARE is set";
        return false;
    }
    if (const char* gallium = std::getenv("GALLIUM_DRIVER");
        gallium != nullptr && RenderBackend::IsSoftwareGl(gallium)) {
        reason = std::string("GALLIUM_DRIVER is ") + gallium;
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidiactl", ec)) {
        return true;
    }
    // If the folder is missing, the error code leaves the iterator at its end, so the loop is
    // skipped and the answer is no GPU device.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) {
            return true;
        }
    }
    reason = "no GPU device";
    return false;
#else
    (void)reason;
    return true;
#endif
}

// GL_RENDERER of the current context, or "" when the renderer does not run on GL.
std::string GlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // The prefix takes in SDL's opengles drivers too. Other drivers give an empty name, which
    // IsSoftwareGl does not match, so Auto keeps them.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).rfind("opengl", 0) != 0) {
        return {};
    }
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
    // This placeholder matches no software name either, so Auto accepts a GL that will not tell
    // its name.
    return name != nullptr ? reinterpret_cast<const char*>(name) : "an unknown GL";
}

SDL_Window* CreateWindow(const std::string& title, int width, int height, unsigned flags) {
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "cratefall: cannot open a window (%s); running without one\n", SDL_GetError());
    }
    return window;
}

} // namespace

// Looks for the word anywhere in the name, as GL adds details around it: "llvmpipe (LLVM ...)" is
// a match. MayHaveGpu uses it for the Gallium driver name as well.
bool RenderBackend::IsSoftwareGl(std::string_view glRenderer) {
    const std::string name = Lower(glRenderer);
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

RenderBackend::Opened RenderBackend::Open(const std::string& title, int width, int height, unsigned flags,
                                          RendererKind kind) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string videoDriver = driver != nullptr ? driver : "";
    // Stays empty for Gl until the attempt fails and fills it in.
    std::string reason = kind == RendererKind::Software ? "asked for" : "";
    bool tryGl = kind == RendererKind::Gl;
    if (kind == RendererKind::Auto) {
        if (videoDriver == "offscreen" || videoDriver == "dummy") {
            reason = "auto: drawing offscreen";
        } else if (MayHaveGpu(reason)) {
            tryGl = true;
        } else {
            reason = "auto: " + reason;
        }
    }
    Opened opened;
    if (tryGl) {
        opened.window = CreateWindow(title, width, height, flags);
        if (opened.window == nullptr) {
            return {};
        }
        opened.renderer = SDL_CreateRenderer(opened.window, -1, SDL_RENDERER_ACCELERATED);
        if (opened.renderer != nullptr) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(opened.renderer, &info);
            const std::string gl = GlRendererName(opened.renderer);
            // A software GL is turned down only for Auto; a caller who asked for GL gets it
            // whatever it runs on.
            if (kind == RendererKind::Gl || !IsSoftwareGl(gl)) {
                opened.choice = std::string("renderer ") + (info.name != nullptr ? info.name : "?") +
                                (gl.empty() ? "" : " on " + gl) +
                                (kind == RendererKind::Gl ? " (asked for)" : " (auto: a hardware GPU)");
                return opened;
            }
            reason = "auto: GL would run on " + gl + ", a software rasteriser";
            SDL_DestroyRenderer(opened.renderer);
        } else {
            // SDL's error is read before the window is destroyed, as later SDL calls may overwrite
            // it.
            reason = std::string(kind == RendererKind::Gl ? "" : "auto: ") + "no GPU renderer (" +
                     SDL_GetError() + ")";
        }
        // A fresh window, so that nothing of the GL attempt stays attached to it.
        SDL_DestroyWindow(opened.window);
        // Clears the pointers to the window and renderer just destroyed.
        opened = {};
    }
    // The software renderer presents through the window's own framebuffer; without this hint SDL
    // would bring up a GL renderer just to show that framebuffer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    opened.window = CreateWindow(title, width, height, flags);
    if (opened.window == nullptr) {
        return {};
    }
    opened.renderer = SDL_CreateRenderer(opened.window, -1, SDL_RENDERER_SOFTWARE);
    if (opened.renderer == nullptr) {
        std::fprintf(stderr, "cratefall: cannot draw into the window (%s); running without one\n",
                     SDL_GetError());
        SDL_DestroyWindow(opened.window);
        return {};
    }
    // Without a GPU device, Auto gives "renderer software (auto: no GPU device)".
    opened.choice = "renderer software (" + reason + ")";
    return opened;
}

} // namespace engine
