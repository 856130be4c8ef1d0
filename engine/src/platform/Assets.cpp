/*
 * Locates the assets folder and reads files through SDL. The first Root() call searches for the
 * folder and keeps the answer in assetsRoot, unless SetRoot() has already filled it. Path() and
 * ReadText() resolve names against that root, while ReadFile() opens the path it is given.
 */
#include "engine/platform/Assets.hpp"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <stdexcept>

namespace engine {

namespace {
// The assets folder once found or set; empty means "look it up".
std::filesystem::path assetsRoot;

// The environment variable wins without a check that its folder exists; the source folder, as last
// resort, is returned unchecked too.
std::filesystem::path Find() {
    if (const char* env = std::getenv("CRATEFALL_ASSETS"); env != nullptr && *env != '\0') {
        return env;
    }
    // With an error code, is_directory answers false on failure instead of throwing, so the search
    // moves on.
    std::error_code ec;
    if (char* base = SDL_GetBasePath()) {
        const std::filesystem::path exe(base);
        SDL_free(base);
        for (const auto& candidate : {exe / "assets", exe / ".." / "share" / "cratefall" / "assets"}) {
            if (std::filesystem::is_directory(candidate, ec)) {
                return candidate;
            }
        }
    }
    if (std::filesystem::is_directory(CRATEFALL_INSTALLED_ASSETS, ec)) {
        return CRATEFALL_INSTALLED_ASSETS;
    }
    return CRATEFALL_SOURCE_ASSETS;
}
} // namespace

std::filesystem::path Assets::Root() {
    if (assetsRoot.empty()) {
        assetsRoot = Find();
    }
    return assetsRoot;
}

// An empty path makes the next Root() search again.
void Assets::SetRoot(std::filesystem::path root) {
    assetsRoot = std::move(root);
}

std::filesystem::path Assets::Path(const std::string& relative) {
    return Root() / relative;
}

std::filesystem::path Assets::FontFile() {
    if (const char* env = std::getenv("CRATEFALL_FONT"); env != nullptr && *env != '\0') {
        return env;
    }
    return CRATEFALL_DEFAULT_FONT;
}

std::string Assets::ReadText(const std::string& relative) {
    const auto path = Path(relative);
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        throw std::runtime_error("cannot read asset " + path.string());
    }
    return std::move(*text);
}

// An empty file gives an empty string; nullopt means it could not be opened.
std::optional<std::string> Assets::ReadFile(const std::filesystem::path& file) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (rw == nullptr) {
        return std::nullopt;
    }
    std::string data;
    char chunk[16384];
    size_t got = 0;
    while ((got = SDL_RWread(rw, chunk, 1, sizeof chunk)) > 0) {
        data.append(chunk, got);
    }
    SDL_RWclose(rw);
    return data;
}

} // namespace engine
