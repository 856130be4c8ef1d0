#include "engine/render/Renderer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/RenderBackend.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "render/CacheEviction.hpp"
#include "render/DrawColours.hpp"
#include "render/DrawList.hpp"
#include "render/ImagePainter.hpp"
#include "render/TextCache.hpp"
#include "render/TextureCache.hpp"
#include "render/WindowIcon.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <utility>

namespace engine {

namespace {
// Behind an interface with no world: a calm dark slate that suits every level's sky.
constexpr Color BarColor{0.07f, 0.08f, 0.11f, 1.0f};

int PixelSize(float px) {
    return TextureCache::PixelSize(px);
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

long long Pixels(const std::vector<SDL_Rect>& areas) {
    long long sum = 0;
    for (const SDL_Rect& r : areas) {
        sum += static_cast<long long>(r.w) * r.h;
    }
    return sum;
}

} // namespace

struct Renderer::Impl {
    SDL_Renderer* sdl = nullptr;
    std::vector<std::string> layers;
    TextureCache textures;
    TextCache texts;
    Handle<Camera> camera;
    std::vector<UiElement*> ui;
    struct Item {
        int layer;
        int order;
        size_t seq;
        Sprite* sprite;
        WorldText* text;
    };
    std::vector<Item> items;
    DrawList list;               // this frame's drawing, built before anything is drawn
    DrawList presented;          // what the window shows
    std::vector<SDL_Rect> areas; // scratch: where this frame differs from what is shown
    bool stale = true;           // the window may not show `presented` (first frame, expose, freed textures)
    bool software = false;       // the software renderer: its target keeps its pixels after a present
    ImagePainter images{textures, list};
    unsigned long long presentCount = 0;
    // A subtree drawn as one picture while it zooms: the picture, at the window's size, and the
    // drawing it holds, so it is made again only when that changes.
    struct Flat {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        DrawList holds;
        bool valid = false;
        Uint64 lastUsed = 0; // SDL ticks (ms)
    };
    // A panel that zoomed open usually zooms shut a few seconds later, over the same backdrop:
    // its pictures are kept that long instead of being made again for the closing.
    static constexpr Uint64 KeepFlatMs = 8000;
    std::vector<Flat> flats;
    size_t flatsUsed = 0;
    DrawList flatList;          // scratch: a subtree's drawing at scale 1
    std::vector<Scene*> scenes; // the scenes the last frame drew, to notice a swap
    Flat backdrop;              // what lies under the first zooming subtree, drawn as one picture
    DrawList veil;              // scratch: the shade over the backdrop, drawn on its picture
    bool backdropUsed = false;
    bool flatChanged = false;            // a flat picture was made again or freed since the last present
    std::vector<SDL_Rect> backdropDrawn; // where the backdrop picture was drawn again since the last present
    // Texts of a panel that has not opened yet, at the sizes it will draw them at rest: made one a
    // frame at the menu, so the panel's first opening does not render them all in its first frame.
    struct TextAhead {
        std::string text;
        float linePx;
        Color outline;
        TextAlign align;
        float boxW;
        float scaleX;
    };
    std::deque<TextAhead> textsAhead;
    DrawList aheadList; // scratch: where a text made ahead is drawn, never shown

    int LayerIndex(const std::string& name) const {
        for (size_t i = 0; i < layers.size(); ++i) {
            if (layers[i] == name) {
                return static_cast<int>(i);
            }
        }
        return static_cast<int>(layers.size());
    }

    void BeginFrame() {
        textures.BeginFrame();
        texts.BeginFrame();
        list.Clear();
        flatsUsed = 0;
        backdropUsed = false;
    }

    ~Impl() {
        for (Flat& f : flats) {
            Release(f);
        }
        Release(backdrop);
    }

    void Release(Flat& f) {
        if (f.texture != nullptr) {
            SDL_DestroyTexture(f.texture);
            f.texture = nullptr;
            flatChanged = true;
        }
        f.valid = false;
        f.holds.Clear();
    }

    // The flat pictures left unused for a while go: they are a window's worth of pixels each.
    void ReleaseUnusedFlats() {
        const Uint64 now = SDL_GetTicks64();
        auto old = [now](const Flat& f) { return now - f.lastUsed > KeepFlatMs; };
        while (flats.size() > flatsUsed && old(flats.back())) {
            Release(flats.back());
            flats.pop_back();
        }
        if (!backdropUsed && old(backdrop)) {
            Release(backdrop);
        }
    }

    // A panel picture kept for its closing zoom is of no use once its scene has gone, and at a
    // large window it and its backdrop are as big as the new scene's art: they go before that is made.
    void ReleaseFlatsOfLastScene() {
        while (flats.size() > flatsUsed) {
            Release(flats.back());
            flats.pop_back();
        }
        if (!backdropUsed) {
            Release(backdrop);
        }
    }

    // Draws text centred on (cx, cy) in window pixels, with a line height of `px`.
    void DrawText(const std::string& s, float cx, float cy, float linePx, Color fill, Color outline,
                  TextAlign align, float boxW, float scaleX = 1.0f, float scaleY = 1.0f,
                  bool fitBox = false) {
        if (linePx < 1.0f || fill.a <= 0.0f) {
            return;
        }
        const int px = std::max(4, static_cast<int>(std::lround(linePx)));
        TextCache::Text* t = texts.Get(s, px, outline.a > 0.0f);
        if (t == nullptr || t->fill == nullptr) {
            return;
        }
        // A label never runs out of its box: a text longer than the box (a translation, a large number)
        // is drawn smaller until it fits, outline included.
        if (fitBox && boxW > 0.0f) {
            const float drawn =
                (static_cast<float>(t->w) + (t->outline != nullptr ? 2.0f * t->outlinePx : 0.0f)) * linePx /
                static_cast<float>(t->px) * scaleX;
            if (drawn > boxW) {
                DrawText(s, cx, cy, std::floor(linePx * boxW / drawn), fill, outline, align, boxW, scaleX,
                         scaleY);
                return;
            }
        }
        // A text at rest is copied pixel for pixel on whole pixels: a scaled copy costs the software
        // renderer a great deal, and the half pixel of height given up for it cannot be seen. A
        // stand-in of another height, or a text that is being scaled, is scaled.
        const bool native = t->px == px && scaleX == 1.0f && scaleY == 1.0f;
        const float k = native ? 1.0f : linePx / static_cast<float>(t->px);
        const float w = static_cast<float>(t->w) * k * scaleX;
        const float h = static_cast<float>(t->h) * k * scaleY;
        float left = cx - w * 0.5f;
        if (align == TextAlign::Left) {
            left = cx - boxW * 0.5f;
        } else if (align == TextAlign::Right) {
            left = cx + boxW * 0.5f - w;
        }
        float top = cy - h * 0.5f;
        if (native) {
            left = std::round(left);
            top = std::round(top);
        }
        const SDL_FRect dst{left, top, w, h};
        if (t->outline != nullptr) {
            const float o = static_cast<float>(t->outlinePx) * k;
            const SDL_FRect od{dst.x - o * scaleX, dst.y - o * scaleY, dst.w + 2 * o * scaleX,
                               dst.h + 2 * o * scaleY};
            list.Copy(t->outline, Rgba({outline.r, outline.g, outline.b, outline.a * fill.a}), nullptr, od);
        }
        list.Copy(t->fill, Rgba(fill), nullptr, dst);
    }

    // Renders the next text waiting to be made ahead, exactly as the panel's draw will ask for it.
    // Only while there is room: a text made ahead that pushed out another (or one made ahead just
    // before) would be made again when drawn, and the pictures drawing the others made again too.
    void MakeTextAhead() {
        if (texts.Bytes() >= texts.Budget() - texts.Budget() / 4) {
            textsAhead.clear();
            return;
        }
        const TextAhead t = std::move(textsAhead.front());
        textsAhead.pop_front();
        std::swap(list, aheadList);
        list.Clear();
        texts.SetExact(true);
        DrawText(t.text, 0.0f, 0.0f, t.linePx, {1.0f, 1.0f, 1.0f, 1.0f}, t.outline, t.align, t.boxW, t.scaleX,
                 1.0f, true);
        texts.SetExact(false);
        std::swap(list, aheadList);
    }

    void DrawSprite(const Sprite& s, Vec2 centre, Vec3 scale, float ppu);
    void DrawWorld(Camera& cam, int width, int height);
    void DrawUi(int width, int height);
    void DrawElement(const UiElement& e, int width, int height, float k);
    size_t SubtreeEnd(size_t first) const;
    void DrawFlattened(size_t first, size_t end, Vec3 scale, int width, int height, float k,
                       const SDL_Rect& clip);
    void DrawBackdrop(int width, int height, const SDL_Rect& clip);
    SDL_Texture* Picture(Flat& f, const DrawList& drawing, int width, int height, bool opaque);
    void SeedFromWindow(Flat& f, int width, int height);
};

Renderer::Renderer(bool headlessMode, int w, int h, bool fullscreen, bool resizable, const std::string& title,
                   RendererKind kind, bool verbose, const std::filesystem::path& rasterCache,
                   const std::vector<ArtAhead>& ahead)
    : impl(std::make_unique<Impl>()), headless(headlessMode), verbose(verbose), width(std::max(1, w)),
      height(std::max(1, h)) {
    impl->textures.SetDiskCache(RasterCache(rasterCache));
    if (headless) {
        return;
    }
    ShareHeapsWithWorkers();
    impl->textures.BeginAhead(ahead);
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cratefall: cannot start video (%s); running without a window\n",
                     SDL_GetError());
        headless = true;
        return;
    }
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    RenderBackend::Opened opened = RenderBackend::Open(title, width, height, flags, kind);
    if (opened.renderer == nullptr) {
        headless = true; // the reason is on stderr
        return;
    }
    window = opened.window;
    sdl = opened.renderer;
    if (verbose) {
        std::fprintf(stderr, "cratefall: %s\n", opened.choice.c_str());
    }
#ifndef __EMSCRIPTEN__
    // In a browser the page's size is the window's, whatever it is: a minimum there would draw a larger
    // picture than the page shows (an upright phone is narrower than the minimum).
    SDL_SetWindowMinimumSize(window, CanvasMetrics::MinimumWindowWidth, CanvasMetrics::MinimumWindowHeight);
#endif
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver == nullptr || std::string(driver) != "offscreen") {
        SetWindowIcon(window, "art/app_icon.svg");
    }
    impl->sdl = sdl;
    SDL_RendererInfo info{};
    impl->software = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    impl->textures.SetRenderer(sdl, impl->software);
    impl->texts.SetRenderer(sdl, impl->software);
    impl->images.SetRenderer(sdl, impl->software);
    SDL_GetRendererOutputSize(sdl, &width, &height);
}

Renderer::~Renderer() {
    impl.reset();
    if (sdl != nullptr) {
        SDL_DestroyRenderer(sdl);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void Renderer::FollowOutputSize() {
    if (sdl != nullptr) {
        SDL_GetRendererOutputSize(sdl, &width, &height);
    }
}

void Renderer::ToggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "cratefall: cannot switch fullscreen: %s\n", SDL_GetError());
    }
    FollowOutputSize();
}

bool Renderer::Fullscreen() const {
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Renderer::SetLayerOrder(std::vector<std::string> layers) {
    impl->layers = std::move(layers);
}

void Renderer::Preload(const std::string& asset, int pixelW, int pixelH) {
    if (sdl != nullptr) {
        impl->textures.Get(asset, static_cast<float>(pixelW), static_cast<float>(pixelH));
        impl->textures.FinishPending();
    }
}

SDL_Surface* Renderer::Rasterise(const std::string& asset, int pixelW, int pixelH) {
    return TextureCache::Load(asset, PixelSize(static_cast<float>(pixelW)),
                              PixelSize(static_cast<float>(pixelH)));
}

std::filesystem::path Renderer::RasterCacheFolder() const {
    return impl->textures.DiskCache().Folder();
}

bool Renderer::PrepareOnDisk(const std::filesystem::path& folder, const std::string& asset, int pixelW,
                             int pixelH) {
    return TextureCache::PrepareOnDisk(RasterCache(folder), asset, pixelW, pixelH);
}

void Renderer::PrepareOnDiskAhead(const std::vector<ArtAhead>& art) {
    if (sdl != nullptr) {
        impl->textures.PrepareOnDiskAhead(art);
    }
}

namespace {
void CollectUiArt(const GameObject& o, float k, TextureCache& textures, std::vector<ArtAhead>& art) {
    const auto* e = o.GetComponent<UiElement>();
    const auto* img = o.GetComponent<Image>();
    if (e != nullptr && img != nullptr && !img->sprite.empty() && img->waitForPicture) {
        const Rect r = e->CanvasRect();
        float w = r.size.x * k;
        float h = r.size.y * k;
        if (img->preserveAspect && h > 0.0f) {
            const Vec2 nat = textures.Intrinsic(img->sprite);
            const float aspect = nat.y > 0.0f ? nat.x / nat.y : 1.0f;
            if (w / h > aspect) {
                w = h * aspect;
            } else {
                h = w / aspect;
            }
        }
        if (w >= 0.5f && h >= 0.5f) {
            art.push_back({img->sprite, PixelSize(w), PixelSize(h)});
        }
    }
    for (const Transform* child : o.GetTransform().Children()) {
        CollectUiArt(child->Object(), k, textures, art);
    }
}
} // namespace

namespace {
// The labels of a panel as its draw at rest will ask for them (the panel's own scale taken as 1):
// those shown when it opens, not the parts hidden in it.
void CollectUiTexts(const GameObject& o, float k, std::deque<Renderer::Impl::TextAhead>& out) {
    const auto* e = o.GetComponent<UiElement>();
    const auto* label = o.GetComponent<Label>();
    if (e != nullptr && label != nullptr && !label->text.empty() && label->color.a > 0.0f) {
        const Vec2 s = e->CanvasScale();
        const float base = std::max(std::abs(s.y), 0.0001f);
        const float linePx = label->fontSize * k * base;
        if (linePx >= 1.0f) {
            out.push_back({label->text, linePx, label->outline, label->align, e->CanvasRect().size.x * k,
                           std::abs(s.x) / base});
        }
    }
    for (const Transform* child : o.GetTransform().Children()) {
        if (child->Object().ActiveSelf()) {
            CollectUiTexts(child->Object(), k, out);
        }
    }
}
} // namespace

void Renderer::PrepareOnDiskAhead(const GameObject& uiRoot) {
    if (sdl == nullptr) {
        return;
    }
    const float k = CanvasMetrics::Scale(width, height);
    std::vector<ArtAhead> art;
    CollectUiArt(uiRoot, k, impl->textures, art);
    impl->textures.PrepareOnDiskAhead(art);
    // Laid out at rest: the panel, and any part of it that zooms, at the scale its picture is drawn at.
    std::vector<std::pair<Transform*, Vec3>> zooming;
    const auto atRest = [&zooming](const GameObject& o, const auto& self) -> void {
        const auto* e = o.GetComponent<UiElement>();
        if (zooming.empty() || (e != nullptr && e->drawAsOne)) {
            auto& t = const_cast<Transform&>(o.GetTransform());
            zooming.emplace_back(&t, t.LocalScale());
            t.SetLocalScale({1.0f, 1.0f, t.LocalScale().z});
        }
        for (const Transform* child : o.GetTransform().Children()) {
            self(child->Object(), self);
        }
    };
    atRest(uiRoot, atRest);
    CollectUiTexts(uiRoot, k, impl->textsAhead);
    for (auto it = zooming.rbegin(); it != zooming.rend(); ++it) {
        it->first->SetLocalScale(it->second);
    }
}

void Renderer::Adopt(const std::string& asset, int pixelW, int pixelH, SDL_Surface* raster) {
    if (raster != nullptr && sdl != nullptr) {
        impl->textures.Adopt(asset, pixelW, pixelH, raster);
    }
}

namespace {
void CollectWorld(GameObject& o, std::vector<Renderer::Impl::Item>& items, const Renderer::Impl& impl,
                  size_t& seq) {
    if (!o.ActiveSelf() || o.IsDestroyed()) {
        return;
    }
    for (const auto& c : o.Components()) {
        if (c->IsDestroyed()) {
            continue;
        }
        if (auto* s = dynamic_cast<Sprite*>(c.get()); s != nullptr && s->visible && !s->image.empty()) {
            items.push_back({impl.LayerIndex(s->layer), s->order, seq++, s, nullptr});
        } else if (auto* t = dynamic_cast<WorldText*>(c.get());
                   t != nullptr && t->visible && !t->text.empty()) {
            items.push_back({impl.LayerIndex(t->layer), t->order, seq++, nullptr, t});
        }
    }
    for (Transform* child : o.GetTransform().Children()) {
        CollectWorld(child->Object(), items, impl, seq);
    }
}
} // namespace

void Renderer::Render() {
    if (sdl == nullptr || !drawEveryFrame) {
        return;
    }
    if (!impl->textsAhead.empty()) {
        impl->MakeTextAhead(); // before this frame's draw, which then sees the cache as it is
    }
    Draw();
    Impl& m = *impl;
    // A freed texture's address may come back for another picture: then equal lists prove nothing.
    const bool freedTextures = m.textures.TakeFreed();
    const bool freedTexts = m.texts.TakeFreed();
    const bool freedStrip = m.images.TakeFreed();
    m.stale = m.stale || freedTextures || freedTexts || freedStrip || std::exchange(m.flatChanged, false);
    if (!m.stale && m.backdropDrawn.empty() && m.list == m.presented) {
        return; // the window already shows this picture
    }
    // The software renderer keeps the last frame in the window's pixels, so where the picture
    // changed (a falling crate, the score, a countdown ring, what moves under a panel) is drawn
    // again, and nothing else.
    bool part = !m.stale && m.software && m.list.ChangedAreas(m.presented, width, height, m.areas);
    if (part) {
        m.areas.insert(m.areas.end(), m.backdropDrawn.begin(), m.backdropDrawn.end());
        part = Pixels(m.areas) < static_cast<long long>(width) * height / 2;
    }
    m.backdropDrawn.clear();
    if (part) {
        for (const SDL_Rect& area : m.areas) {
            m.list.Replay(sdl, &area);
        }
    } else {
        m.list.Replay(sdl);
    }
    SDL_RenderPresent(sdl);
    if (++m.presentCount == 1 && verbose) {
        // For start-up measurements: a wall-clock time that a launching script can subtract from.
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const double now = std::chrono::duration<double>(since).count();
        std::fprintf(stderr, "cratefall: first frame shown at %.6f s since the epoch\n", now);
    }
    std::swap(m.list, m.presented);
    m.stale = false;
    m.textures.DropAhead(); // what the first frame did not draw is not kept
}

void Renderer::Invalidate() {
    impl->stale = true;
}

bool Renderer::Settling() const {
    return impl->textures.Settling() || impl->texts.Settling() || !impl->textsAhead.empty();
}

size_t Renderer::TextBytes() const {
    return impl->texts.Bytes();
}

size_t Renderer::PanelPictureBytes() const {
    const auto bytes = [](const Impl::Flat& f) {
        return f.texture != nullptr ? static_cast<size_t>(f.w) * static_cast<size_t>(f.h) * 4 : 0;
    };
    size_t held = bytes(impl->backdrop);
    for (const Impl::Flat& f : impl->flats) {
        held += bytes(f);
    }
    return held;
}

unsigned long long Renderer::PresentedFrames() const {
    return impl->presentCount;
}

// Pictures met for the first time are made side by side while the frame's texts are drawn; the
// frame is then drawn again with them all.
void Renderer::Draw() {
    DrawOnce();
    std::vector<Scene*> scenes = Engine::Current().Scenes().Loaded();
    if (scenes != impl->scenes) {
        if (!impl->scenes.empty()) {
            impl->textures.DropAllButThisFrames(); // a new scene: the last one's art goes first
            impl->ReleaseFlatsOfLastScene();
        }
        impl->scenes = std::move(scenes);
    }
    if (impl->textures.FinishPending()) {
        DrawOnce();
    }
}

void Renderer::DrawOnce() {
    Impl& m = *impl;
    m.BeginFrame();
    Camera* cam = m.camera.Get();
    if (cam == nullptr || !cam->IsActive()) {
        cam = Camera::Main();
        m.camera = cam;
    }
    if (cam == nullptr) {
        // No world to draw: the interface alone, on a plain ground.
        m.list.ClearTarget({Channel(BarColor.r), Channel(BarColor.g), Channel(BarColor.b), 255});
    }
    if (cam != nullptr) {
        m.DrawWorld(*cam, width, height);
    }
    m.DrawUi(width, height);
    m.ReleaseUnusedFlats();
    m.list.DropHidden(width, height);
}

void Renderer::Impl::DrawSprite(const Sprite& s, Vec2 centre, Vec3 scale, float ppu) {
    const float w = s.size.x * std::abs(scale.x) * ppu;
    const float h = s.size.y * std::abs(scale.y) * ppu;
    if (w < 0.5f || h < 0.5f || s.color.a <= 0.0f) {
        return;
    }
    SDL_Texture* tex = textures.Get(s.image, w, h);
    if (tex == nullptr) {
        return;
    }
    const SDL_Rect dst{static_cast<int>(std::lround(centre.x - w * s.pivot.x)),
                       static_cast<int>(std::lround(centre.y - h * (1.0f - s.pivot.y))), PixelSize(w),
                       PixelSize(h)};
    const bool flip = s.flipX != (scale.x < 0.0f);
    list.Copy(tex, Rgba(s.color), nullptr, ToF(dst), flip);
}

// The world through the camera, in its viewport: sprites and texts by layer, order and age.
void Renderer::Impl::DrawWorld(Camera& cam, int width, int height) {
    const Color clear = cam.clearColor;
    const Camera::Viewport vp = cam.ViewportFor(width, height);
    const SDL_Rect clip{vp.x, vp.y, vp.w, vp.h};
    list.Clip(&clip);
    list.Fill(ToF(clip), {Channel(clear.r), Channel(clear.g), Channel(clear.b), 255}, SDL_BLENDMODE_NONE);
    items.clear();
    size_t seq = 0;
    for (Scene* s : Engine::Current().Scenes().Loaded()) {
        for (const auto& root : s->Roots()) {
            CollectWorld(*root, items, *this, seq);
        }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.layer, a.order, a.seq) < std::tie(b.layer, b.order, b.seq);
    });
    const float ppu = cam.PixelsPerUnit(vp);
    for (const Item& it : items) {
        Component* c = it.sprite != nullptr ? static_cast<Component*>(it.sprite) : it.text;
        const Transform& tr = c->GetTransform();
        const Vec3 pos = Engine::Current().Physics().DrawPosition(tr);
        const Vec3 scale = tr.LossyScale();
        const Vec2 centre = cam.WorldToScreen(pos.XY(), vp);
        if (it.sprite != nullptr) {
            DrawSprite(*it.sprite, centre, scale, ppu);
        } else {
            const WorldText& t = *it.text;
            DrawText(t.text, centre.x, centre.y, t.height * (t.ignoreScale ? 1.0f : std::abs(scale.y)) * ppu,
                     t.color, t.outline, TextAlign::Center, 0.0f);
        }
    }
    list.Clip(nullptr);
}

// The UI covers the whole window as the world does, so the HUD sits on the level at any window shape.
void Renderer::Impl::DrawUi(int width, int height) {
    UiElement::DrawOrder(ui);
    const CanvasMetrics::Area area = CanvasMetrics::AreaFor(width, height);
    const float k = CanvasMetrics::Scale(width, height);
    const SDL_Rect uiClip{area.x, area.y, area.w, area.h};
    list.Clip(&uiClip);
    for (size_t i = 0; i < ui.size(); ++i) {
        const UiElement& e = *ui[i];
        if (!e.IsActive()) {
            continue;
        }
        const Vec3 s = e.GetTransform().LocalScale();
        // What lies under a panel is drawn through the backdrop picture while the panel is open, at
        // rest too: the frame it comes to rest in and the first of its zoom shut then copy one
        // picture instead of drawing every layer and the shade over the whole window again.
        if (e.drawAsOne && !backdropUsed) {
            DrawBackdrop(width, height, uiClip);
        }
        if (e.drawAsOne && (s.x != 1.0f || s.y != 1.0f)) {
            const size_t end = SubtreeEnd(i);
            DrawFlattened(i, end, s, width, height, k, uiClip);
            i = end - 1;
            continue;
        }
        DrawElement(e, width, height, k);
    }
    list.Clip(nullptr);
}

void Renderer::Impl::DrawElement(const UiElement& e, int width, int height, float k) {
    const Rect r = e.CanvasRect();
    const Vec2 centre = CanvasMetrics::ToWindow(r.center, width, height);
    const float w = r.size.x * k;
    const float h = r.size.y * k;
    Color tint{1, 1, 1, 1};
    if (const auto* b = e.Object().GetComponent<Button>()) {
        tint = !b->interactable ? b->disabledTint : (b->Pressed() ? b->pressedTint : tint);
    }
    if (const auto* img = e.Object().GetComponent<Image>(); img != nullptr && !img->IsDestroyed()) {
        images.Draw(*img, centre.x, centre.y, w, h, Multiply(img->color, tint));
    }
    if (const auto* label = e.Object().GetComponent<Label>(); label != nullptr && !label->IsDestroyed()) {
        const Vec2 s = e.CanvasScale();
        const float base = std::max(std::abs(s.y), 0.0001f);
        DrawText(label->text, centre.x, centre.y, label->fontSize * k * base, Multiply(label->color, tint),
                 label->outline, label->align, w, std::abs(s.x) / base, 1.0f, true);
    }
}

// The elements after `first` in draw order that lie under it: its subtree, which the order keeps together.
size_t Renderer::Impl::SubtreeEnd(size_t first) const {
    const Transform* top = &ui[first]->GetTransform();
    size_t end = first + 1;
    for (; end < ui.size(); ++end) {
        const Transform* t = ui[end]->GetTransform().Parent();
        while (t != nullptr && t != top) {
            t = t->Parent();
        }
        if (t == nullptr) {
            break;
        }
    }
    return end;
}

// A zooming panel: every part of it scaled on its own makes the software renderer blend several
// windows' worth of pixels a frame. It is drawn at rest (scale 1) into one picture, made again only
// when that drawing changes, and the picture is scaled as the panel would be.
void Renderer::Impl::DrawFlattened(size_t first, size_t end, Vec3 scale, int width, int height, float k,
                                   const SDL_Rect& clip) {
    const float sx = std::abs(scale.x);
    const float sy = std::abs(scale.y);
    if (sx * static_cast<float>(width) < 1.0f || sy * static_cast<float>(height) < 1.0f) {
        return;
    }
    Transform& top = ui[first]->GetTransform();
    // The panel's own centre does not move with its own scale.
    const Vec2 centre = CanvasMetrics::ToWindow(ui[first]->CanvasRect().center, width, height);
    top.SetLocalScale({1.0f, 1.0f, scale.z});
    std::swap(list, flatList);
    list.Clear();
    list.Clip(&clip);
    for (size_t i = first; i < end; ++i) {
        if (ui[i]->IsActive()) {
            DrawElement(*ui[i], width, height, k);
        }
    }
    list.Clip(nullptr);
    std::swap(list, flatList);
    top.SetLocalScale(scale);

    const SDL_Rect part = flatList.Bounds(width, height);
    if (part.w <= 0 || part.h <= 0) {
        return;
    }
    if (flats.size() <= flatsUsed) {
        flats.emplace_back();
    }
    SDL_Texture* picture = Picture(flats[flatsUsed++], flatList, width, height, false);
    if (picture == nullptr) {
        return;
    }
    const SDL_FRect dst{centre.x + (static_cast<float>(part.x) - centre.x) * sx,
                        centre.y + (static_cast<float>(part.y) - centre.y) * sy,
                        static_cast<float>(part.w) * sx, static_cast<float>(part.h) * sy};
    list.Copy(picture, {255, 255, 255, 255}, &part, dst);
}

// Under a zooming panel the rest of the frame holds still: it becomes one opaque picture, so each
// frame of the zoom copies it once instead of blending every layer under the panel again. A shade
// that fades in over the whole window as the panel opens stays out of the picture and is drawn on it
// each frame: in the picture, its every step would make the whole picture again.
void Renderer::Impl::DrawBackdrop(int width, int height, const SDL_Rect& clip) {
    backdropUsed = true;
    list.DropHidden(width, height); // as the window's frame would be, so the two compare alike
    list.SplitAt(list.VeilStart(width, height), veil);
    list.Clip(nullptr);
    SDL_Texture* picture = Picture(backdrop, list, width, height, true);
    if (picture == nullptr) {
        list.Append(veil);
        list.Clip(&clip);
        return;
    }
    list.Clear();
    list.Copy(picture, {255, 255, 255, 255}, nullptr,
              {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
    list.Append(veil);
    list.Clip(&clip);
}

// The picture of `f` holding `drawing`, made again when it held another drawing (or a texture that
// drawing named may have been freed and its address reused).
SDL_Texture* Renderer::Impl::Picture(Flat& f, const DrawList& drawing, int width, int height, bool opaque) {
    if (f.texture == nullptr || f.w != width || f.h != height) {
        Release(f);
        f.texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        f.w = width;
        f.h = height;
        if (f.texture == nullptr) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(f.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(f.texture, software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    f.lastUsed = SDL_GetTicks64();
    if (!f.valid && &f == &backdrop) {
        SeedFromWindow(f, width, height);
    }
    const bool trusted = f.valid && !textures.Freed() && !texts.Freed() && !images.Freed();
    if (trusted && f.holds == drawing) {
        return f.texture;
    }
    // The drawing under a zooming panel often changes in a small part only (a menu's animation), as
    // does a panel whose pictures arrive after its first frame: that part is drawn again into the
    // picture, not the whole window's worth of layers.
    const bool part = trusted && drawing.ChangedAreas(f.holds, width, height, areas);
    SDL_Texture* target = SDL_GetRenderTarget(sdl);
    if (SDL_SetRenderTarget(sdl, f.texture) != 0) {
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, opaque ? 255 : 0);
    if (part) {
        for (const SDL_Rect& area : areas) {
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, opaque ? 255 : 0);
            SDL_RenderFillRect(sdl, &area);
            drawing.Replay(sdl, &area);
        }
    } else {
        SDL_RenderClear(sdl);
        drawing.Replay(sdl);
    }
    SDL_SetRenderTarget(sdl, target);
    f.holds = drawing;
    f.valid = true;
    if (part && &f == &backdrop) {
        // The backdrop covers the window pixel for pixel: the window needs those parts alone again.
        backdropDrawn.insert(backdropDrawn.end(), areas.begin(), areas.end());
    } else {
        flatChanged = true;
    }
    return f.texture;
}

// When a panel starts to open, the window still shows the frame before, which is what lies under the
// panel but for a detail or two (the button pressed): its pixels become the backdrop picture, and
// only those details are drawn into it, instead of the whole window's layers. SDL's software renderer
// alone keeps what a window shows; the pixels go across a band of rows at a time, so that no second
// window's worth of memory is needed for the move.
void Renderer::Impl::SeedFromWindow(Flat& f, int width, int height) {
    if (!software || stale || presented.Size() == 0 || textures.Freed() || texts.Freed() || images.Freed() ||
        SDL_GetRenderTarget(sdl) != nullptr) {
        return;
    }
    constexpr int Band = 32;
    std::vector<Uint32> rows(static_cast<size_t>(width) * Band);
    for (int y = 0; y < height; y += Band) {
        const SDL_Rect band{0, y, width, std::min(Band, height - y)};
        if (SDL_RenderReadPixels(sdl, &band, SDL_PIXELFORMAT_ARGB8888, rows.data(), width * 4) != 0 ||
            SDL_UpdateTexture(f.texture, &band, rows.data(), width * 4) != 0) {
            return;
        }
    }
    f.holds = presented;
    f.valid = true;
}

void Renderer::DrawImage(const Image& img, float cx, float cy, float w, float h, Color color) {
    impl->images.Draw(img, cx, cy, w, h, color);
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file) {
    if (sdl == nullptr) {
        std::fprintf(stderr, "cratefall: no picture to save without a window (drop --headless)\n");
        return false;
    }
    impl->textures.SetExact(true); // every picture at the size it is drawn, as at rest
    impl->texts.SetExact(true);
    Draw();
    impl->textures.SetExact(false);
    impl->texts.SetExact(false);
    impl->list.Replay(sdl);
    impl->stale = true; // drawn but not shown
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) {
        return false;
    }
    bool ok = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (ok) {
        std::error_code ec;
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path(), ec);
        }
        ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    }
    if (!ok) {
        std::fprintf(stderr, "cratefall: cannot write screenshot %s: %s\n", file.string().c_str(),
                     SDL_GetError());
    }
    SDL_FreeSurface(s);
    return ok;
}

} // namespace engine
