// The floor the menu is measured against: a program linked to the same libraries as the game that
// opens a window of the game's size the way the game does, presents one cleared frame, and then
// waits for events as the idle menu does. Whatever the game costs above this is the game's own.
//
//   EmptyWindow [--verbose] [--seconds S] [--renderer software|gl]
//
// --verbose prints the time of the first present in the game's own words, so one script reads
// both; --seconds 0 quits right after that present (default: runs until the window is closed).

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    bool verbose = false;
    bool gl = false;
    double seconds = -1.0; // negative: until closed
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            o.seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || o.seconds < 0.0) {
                std::fprintf(stderr, "EmptyWindow: --seconds wants a number of seconds, not %s\n", argv[i]);
                return false;
            }
        } else if (arg == "--renderer" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind != "software" && kind != "gl") {
                std::fprintf(stderr, "EmptyWindow: --renderer is software or gl, not %s\n", kind.c_str());
                return false;
            }
            o.gl = kind == "gl";
        } else {
            std::fprintf(stderr, "usage: EmptyWindow [--verbose] [--seconds S] [--renderer software|gl]\n");
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "EmptyWindow: cannot start video: %s\n", SDL_GetError());
        return 1;
    }
    // The image and font libraries are started as the game starts them, which loads nothing
    // more than their being linked does.
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    if (!o.gl) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window = SDL_CreateWindow("Cratefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window != nullptr
            ? SDL_CreateRenderer(window, -1, o.gl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE)
            : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "EmptyWindow: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 18, 20, 28, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (o.verbose) {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "cratefall: first frame shown at %.6f s since the epoch\n",
                     std::chrono::duration<double>(since).count());
    }
    const Uint64 start = SDL_GetTicks64();
    const Uint64 limit = o.seconds < 0.0 ? 0 : static_cast<Uint64>(o.seconds * 1000.0);
    bool running = o.seconds != 0.0;
    while (running) {
        int wait = -1;
        if (o.seconds > 0.0) {
            const Uint64 now = SDL_GetTicks64();
            if (now - start >= limit) {
                break;
            }
            wait = static_cast<int>(limit - (now - start));
        }
        SDL_Event ev;
        const int got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
        if (got == 1) {
            if (ev.type == SDL_QUIT) {
                running = false;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_RenderClear(renderer);
                SDL_RenderPresent(renderer);
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return 0;
}
