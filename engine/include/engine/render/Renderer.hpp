#pragma once
// Draws the loaded scenes: world sprites and texts through the main camera, then the UI.
// The headless backend has no window and draws nothing; layout and hit-testing are shared.

#include "engine/core/Math.hpp"
#include "engine/render/ArtAhead.hpp"
#include "engine/render/RenderBackend.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class GameObject;

/// Owned by the Engine; main thread only unless a member says otherwise. Owns the window, the SDL renderer,
/// the textures and the glyph caches.
class Renderer final {
public:
    /// Headless when `headless`; else opens a window (hidden windows work with SDL's offscreen driver)
    /// drawn by the `kind` of renderer; `verbose` writes the choice to stderr. The `ahead` art is begun
    /// at once, through the disk cache `rasterCache` (a folder kept across runs; empty: none), while the
    /// window opens.
    Renderer(bool headless, int width, int height, bool fullscreen, bool resizable, const std::string& title,
             RendererKind kind = RendererKind::Auto, bool verbose = false,
             const std::filesystem::path& rasterCache = {}, const std::vector<ArtAhead>& ahead = {});
    /// Frees the textures, the SDL renderer and the window.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// True when there is no window (asked for, or it could not be opened).
    bool Headless() const { return headless; }
    /// Window width in pixels (the configured width when headless).
    int Width() const { return width; }
    /// Window height in pixels (the configured height when headless).
    int Height() const { return height; }
    /// Follows a window resize: takes the output size (pixels, which on a high-density screen can differ
    /// from the window's own size) from SDL; headless keeps its size. Layout and hit-testing use the new
    /// size at once.
    void FollowOutputSize();
    /// Switches between a window and desktop fullscreen (F11).
    void ToggleFullscreen();
    /// True while the window is fullscreen (false when headless).
    bool Fullscreen() const;

    /// Sets the order of draw layers, back to front. Unknown layers draw after the listed ones.
    void SetLayerOrder(std::vector<std::string> layers);
    /// Frame phase 6: draws and presents the frame when it differs from the one shown (does nothing
    /// while drawing is off).
    void Render();
    /// Makes the next Render() draw and present even if nothing changed (window exposed, device reset).
    void Invalidate();
    /// How many frames were presented so far: an unchanged picture is not presented again.
    unsigned long long PresentedFrames() const;
    /// Bytes of pixels the rendered texts hold now.
    size_t TextBytes() const;
    /// Bytes of pixels held in window-sized pictures of zooming panels and what lies under them.
    size_t PanelPictureBytes() const;
    /// True while art or text that changed size is drawn scaled from another size and will be drawn
    /// sharp at its own once it holds still (a frame or a few later, its picture made on a worker).
    bool Settling() const;
    /// Turns per-frame drawing off (fast simulated runs); screenshots still draw their frame.
    void SetDrawEveryFrame(bool draw) { drawEveryFrame = draw; }
    /// Draws the scenes as they are now (even with drawing off) and writes that picture as PNG in window
    /// pixels, without presenting it. Answers false (with a message on stderr) on failure or headless.
    bool SaveScreenshot(const std::filesystem::path& file);

    /// Preloads an asset's raster at a pixel size, so the first frame does not stall on it (nothing when
    /// headless).
    void Preload(const std::string& asset, int pixelW, int pixelH);
    /// Rasterises an asset at a pixel size into a new surface the caller owns, or null. Safe on any
    /// thread: big art can be prepared off the main thread and handed to Adopt.
    static SDL_Surface* Rasterise(const std::string& asset, int pixelW, int pixelH);
    /// Where this renderer keeps rasterised art on disk (empty: nowhere).
    std::filesystem::path RasterCacheFolder() const;
    /// Makes the raster of an asset at a pixel size ready in the disk cache `folder` (one that a
    /// renderer's RasterCacheFolder() named), so that its first draw only reads it back and nothing
    /// is held in memory until then. False when that art does not go through a disk cache: then
    /// Rasterise and Adopt prepare it. Safe on any thread.
    static bool PrepareOnDisk(const std::filesystem::path& folder, const std::string& asset, int pixelW,
                              int pixelH);
    /// Makes the rasters of art a later scene will draw (at the sizes it will draw them at) on workers
    /// and leaves them in the disk cache only, so that scene's first frame reads them back instead of
    /// rasterising them; nothing is held in memory. Nothing without a disk cache or a window.
    void PrepareOnDiskAhead(const std::vector<ArtAhead>& art);
    /// The same for the pictures of an interface subtree, shown or not, at the sizes it draws them
    /// at as it is laid out now (a panel before it first opens). Its shown texts are rendered too, at
    /// the sizes it draws them at rest, one a frame while the text cache has room for them.
    void PrepareOnDiskAhead(const GameObject& uiRoot);
    /// Takes a copy of a raster made by Rasterise as the asset's picture at that pixel size, so its
    /// first draw costs only the copy (the caller keeps and frees the surface). Main thread.
    void Adopt(const std::string& asset, int pixelW, int pixelH, SDL_Surface* raster);

    /// The window, or null when headless. Owned by the renderer; valid as long as it is.
    SDL_Window* Window() const { return window; }

    /// The textures and caches behind the renderer (Renderer.cpp).
    struct Impl;

private:
    void Draw();
    void DrawOnce();
    void DrawImage(const class Image& img, float cx, float cy, float w, float h, Color color);
    std::unique_ptr<Impl> impl;
    bool headless;
    bool verbose;
    bool drawEveryFrame = true;
    int width;
    int height;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
};

} // namespace engine
