#include "engine/render/Renderer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Threads.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/platform/Assets.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/RenderBackend.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "render/DrawList.hpp"
#include "render/SvgDocument.hpp"
#include "render/WindowIcon.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace engine {

namespace {
constexpr size_t MaxTextures = 384;
constexpr size_t MaxTexts = 256;
// The bars beside a letterboxed picture: a calm dark slate that suits every level's sky.
constexpr Color BarColor{0.07f, 0.08f, 0.11f, 1.0f};

// Rasters are made at the whole-pixel size they are drawn at, so a copy is a plain blit (the
// software renderer is slow at scaling); sizes that animate make a few more, which the cache evicts.
int PixelSize(float px) {
    return std::clamp(static_cast<int>(std::lround(px)), 1, 4096);
}

bool FullyOpaque(SDL_Surface* s) {
    if (s->format->Amask == 0) {
        return true;
    }
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) {
        return false;
    }
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & s->format->Amask) != s->format->Amask) {
                return false;
            }
        }
    }
    return true;
}

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

SDL_Color Rgba(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

SDL_FRect ToF(const SDL_Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
            static_cast<float>(r.h)};
}
} // namespace

struct Renderer::Impl {
    SDL_Renderer* sdl = nullptr;
    std::vector<std::string> layers;
    struct Texture {
        SDL_Texture* tex = nullptr;
        unsigned long long lastUsed = 0;
    };
    std::map<std::tuple<std::string, int, int>, Texture> textures;
    std::map<std::string, Vec2> intrinsic; // natural size of each asset (for its aspect)
    std::set<std::string> missing;
    RasterCache rasterCache;                      // off unless the program names a folder
    std::map<std::string, uint64_t> sourceHashes; // content hash of each SVG file, the cache key
    std::optional<uint64_t> storeNext;            // the raster just made goes to the disk cache
    std::vector<std::future<void>> storing;       // rasters being written; waited for on shutdown
    struct Text {
        SDL_Texture* fill = nullptr;
        SDL_Texture* outline = nullptr;
        int w = 0, h = 0, outlinePx = 0;
        unsigned long long lastUsed = 0;
    };
    std::map<std::pair<std::string, int>, Text> texts;
    std::map<int, TTF_Font*> fonts;
    std::map<int, TTF_Font*> outlineFonts;
    bool fontFailed = false;
    unsigned long long frame = 0;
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
    DrawList list;         // this frame's drawing, built before anything is drawn
    DrawList presented;    // what the window shows
    bool stale = true;     // the window may not show `presented` (first frame, expose, freed textures)
    bool software = false; // the software renderer: its target keeps its pixels after a present
    SDL_Texture* veilStrip = nullptr; // rows of one colour for big translucent rectangles
    int veilStripWidth = 0;
    Uint32 veilStripColour = 0;
    unsigned long long presentCount = 0;

    ~Impl() {
        SDL_DestroyTexture(veilStrip);
        for (auto& [k, t] : textures) {
            SDL_DestroyTexture(t.tex);
        }
        for (auto& [k, t] : texts) {
            SDL_DestroyTexture(t.fill);
            SDL_DestroyTexture(t.outline);
        }
        for (auto& [k, f] : fonts) {
            TTF_CloseFont(f);
        }
        for (auto& [k, f] : outlineFonts) {
            TTF_CloseFont(f);
        }
    }

    int LayerIndex(const std::string& name) const {
        for (size_t i = 0; i < layers.size(); ++i) {
            if (layers[i] == name) {
                return static_cast<int>(i);
            }
        }
        return static_cast<int>(layers.size());
    }

    static SDL_Surface* Load(const std::string& asset, int w, int h) {
        const std::string path = Assets::Path(asset).string();
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        if (rw == nullptr) {
            return nullptr;
        }
        SDL_Surface* s = nullptr;
        if (asset.size() > 4 && asset.compare(asset.size() - 4, 4, ".svg") == 0) {
            s = LoadSvg(rw, w, h);
        } else {
            s = IMG_Load_RW(rw, 1);
        }
        return s;
    }

    // Reads the whole SVG text and closes `rw`. Only a text that can be drawn reaches SDL_image, whose
    // loader leaks on one it cannot parse.
    static SDL_Surface* LoadSvg(SDL_RWops* rw, int w, int h) {
        size_t size = 0;
        void* text = SDL_LoadFile_RW(rw, &size, 1);
        if (text == nullptr) {
            return nullptr;
        }
        SDL_Surface* s = nullptr;
        if (size > static_cast<size_t>(INT_MAX)) {
            SDL_SetError("not a drawable SVG: too large");
        } else if (const auto problem = SvgDocument::Problem({static_cast<const char*>(text), size})) {
            SDL_SetError("not a drawable SVG: %s", problem->c_str());
        } else if (SDL_RWops* memory = SDL_RWFromConstMem(text, static_cast<int>(size))) {
            s = IMG_LoadSizedSVG_RW(memory, w, h);
            SDL_RWclose(memory);
        }
        SDL_free(text);
        return s;
    }

    // Rasterises an asset at w x h, through the disk cache for SVG art. Small rasters are quicker
    // to make than to look up.
    SDL_Surface* Raster(const std::string& asset, int w, int h) {
        const bool svg = asset.size() > 4 && asset.compare(asset.size() - 4, 4, ".svg") == 0;
        if (!svg || !rasterCache.Enabled() || w * h < 64 * 64) {
            return Load(asset, w, h);
        }
        auto it = sourceHashes.find(asset);
        if (it == sourceHashes.end()) {
            try {
                it = sourceHashes.emplace(asset, RasterCache::HashSource(Assets::ReadText(asset))).first;
            } catch (const std::exception&) {
                return Load(asset, w, h); // unreadable: Load says why
            }
        }
        if (SDL_Surface* cached = rasterCache.Load(it->second, w, h)) {
            return cached;
        }
        SDL_Surface* s = Load(asset, w, h);
        if (s != nullptr) {
            storeNext = it->second;
        }
        return s;
    }

    // Frees a raster once its texture is made. A fresh one is first written to the disk cache, on
    // a worker, so that the frame does not wait for the disk.
    void Release(SDL_Surface* s) {
        if (!storeNext) {
            SDL_FreeSurface(s);
            return;
        }
        const uint64_t source = *storeNext;
        storeNext.reset();
        std::erase_if(storing, [](const std::future<void>& f) {
            return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        storing.push_back(Threads::RunAside([cache = rasterCache, source, s] {
            cache.Store(source, *s);
            SDL_FreeSurface(s);
        }));
    }

    // The natural size of an image, for its proportions. SVG files state it on their root element,
    // so there is no need to rasterise them for it.
    Vec2 Intrinsic(const std::string& asset) {
        auto it = intrinsic.find(asset);
        if (it != intrinsic.end()) {
            return it->second;
        }
        Vec2 size{1.0f, 1.0f};
        if (auto svg = SvgSize(asset)) {
            size = *svg;
        } else if (SDL_Surface* s = Load(asset, 0, 0)) {
            size = {static_cast<float>(s->w), static_cast<float>(s->h)};
            SDL_FreeSurface(s);
        }
        intrinsic[asset] = size;
        return size;
    }

    // A strip of `c` 16 pixels high and at least `w` wide. The software renderer blends an opaque
    // texture copied at a constant opacity several times faster than it fills a translucent
    // rectangle, so big veils (the shade behind a panel) are drawn as its rows.
    SDL_Texture* VeilStrip(int w, SDL_Color c) {
        const Uint32 colour = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
        if (veilStrip != nullptr && veilStripWidth >= w && veilStripColour == colour) {
            return veilStrip;
        }
        SDL_DestroyTexture(veilStrip);
        stale = true; // the old strip's address may come back for another picture
        veilStripWidth = std::max(w, 1024);
        veilStripColour = colour;
        veilStrip = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, veilStripWidth,
                                      VeilRows);
        if (veilStrip != nullptr) {
            const std::vector<Uint32> rows(static_cast<size_t>(veilStripWidth) * VeilRows, colour);
            SDL_UpdateTexture(veilStrip, nullptr, rows.data(), veilStripWidth * 4);
            SDL_SetTextureBlendMode(veilStrip, SDL_BLENDMODE_BLEND);
        }
        return veilStrip;
    }
    static constexpr int VeilRows = 16;

    static std::optional<Vec2> SvgSize(const std::string& asset) {
        if (asset.size() < 4 || asset.compare(asset.size() - 4, 4, ".svg") != 0) {
            return std::nullopt;
        }
        try {
            return SvgDocument::Size(Assets::ReadText(asset));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    SDL_Texture* TextureFor(const std::string& asset, float pw, float ph) {
        if (asset.empty() || missing.count(asset) != 0) {
            return nullptr;
        }
        const int w = PixelSize(pw);
        const int h = PixelSize(ph);
        auto key = std::make_tuple(asset, w, h);
        auto it = textures.find(key);
        if (it != textures.end()) {
            it->second.lastUsed = frame;
            return it->second.tex;
        }
        if (textures.size() >= MaxTextures) {
            Evict(textures, [](Texture& t) { SDL_DestroyTexture(t.tex); });
            stale = true; // a freed texture's address may come back for another picture
        }
        SDL_Surface* s = Raster(asset, w, h);
        if (s == nullptr) {
            std::fprintf(stderr, "cratefall: cannot load image %s: %s\n", asset.c_str(), IMG_GetError());
            missing.insert(asset);
            return nullptr;
        }
        // Opaque art (backgrounds) is copied without blending: much cheaper for big images.
        const bool opaque = FullyOpaque(s);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, s);
        Release(s);
        if (tex != nullptr) {
            SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
        textures[key] = {tex, frame};
        return tex;
    }

    void Adopt(const std::string& asset, int w, int h, SDL_Surface* s) {
        auto key = std::make_tuple(asset, PixelSize(static_cast<float>(w)), PixelSize(static_cast<float>(h)));
        if (textures.count(key) != 0) {
            return;
        }
        if (textures.size() >= MaxTextures) {
            Evict(textures, [](Texture& t) { SDL_DestroyTexture(t.tex); });
        }
        const bool opaque = FullyOpaque(s);
        SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, s);
        if (tex != nullptr) {
            SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
        textures[key] = {tex, frame};
    }

    template <class Map, class Free> void Evict(Map& map, Free free) {
        // Drop the older half: cheap, and rare once a scene's images are loaded.
        std::vector<unsigned long long> ages;
        for (auto& [k, v] : map) {
            ages.push_back(v.lastUsed);
        }
        std::nth_element(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2),
                         ages.end());
        const unsigned long long cut = ages[ages.size() / 2];
        for (auto it = map.begin(); it != map.end();) {
            if (it->second.lastUsed <= cut && it->second.lastUsed != frame) {
                free(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }

    TTF_Font* Font(int px, bool outline) {
        if (fontFailed) {
            return nullptr;
        }
        auto& cache = outline ? outlineFonts : fonts;
        auto it = cache.find(px);
        if (it != cache.end()) {
            return it->second;
        }
        const std::string path = Assets::FontFile().string();
        TTF_Font* f = TTF_OpenFont(path.c_str(), px);
        if (f == nullptr) {
            std::fprintf(stderr, "cratefall: cannot open font %s: %s\n", path.c_str(), TTF_GetError());
            fontFailed = true;
            return nullptr;
        }
        if (outline) {
            TTF_SetFontOutline(f, std::max(1, px / 12));
        }
        cache[px] = f;
        return f;
    }

    Text* TextFor(const std::string& s, int px, bool wantOutline) {
        if (s.empty()) {
            return nullptr;
        }
        auto key = std::make_pair(s, px);
        auto it = texts.find(key);
        if (it != texts.end() && (!wantOutline || it->second.outline != nullptr)) {
            it->second.lastUsed = frame;
            return &it->second;
        }
        if (texts.size() >= MaxTexts) {
            Evict(texts, [](Text& t) {
                SDL_DestroyTexture(t.fill);
                SDL_DestroyTexture(t.outline);
            });
            stale = true;
        }
        TTF_Font* font = Font(px, false);
        if (font == nullptr) {
            return nullptr;
        }
        Text t;
        const SDL_Color white{255, 255, 255, 255};
        if (SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), white)) {
            t.fill = SDL_CreateTextureFromSurface(sdl, surf);
            t.w = surf->w;
            t.h = surf->h;
            SDL_FreeSurface(surf);
        }
        if (wantOutline) {
            if (TTF_Font* of = Font(px, true)) {
                t.outlinePx = TTF_GetFontOutline(of);
                if (SDL_Surface* surf = TTF_RenderUTF8_Blended(of, s.c_str(), white)) {
                    t.outline = SDL_CreateTextureFromSurface(sdl, surf);
                    SDL_FreeSurface(surf);
                }
            }
        }
        t.lastUsed = frame;
        if (it != texts.end()) {
            stale = true;
            SDL_DestroyTexture(it->second.fill);
            SDL_DestroyTexture(it->second.outline);
            it->second = t;
            return &it->second;
        }
        return &texts.emplace(key, t).first->second;
    }

    // Draws text centred on (cx, cy) in window pixels, with a line height of `px`.
    void DrawText(const std::string& s, float cx, float cy, float linePx, Color fill, Color outline,
                  TextAlign align, float boxW, float scaleX = 1.0f, float scaleY = 1.0f) {
        if (linePx < 1.0f || fill.a <= 0.0f) {
            return;
        }
        const int px = std::max(4, static_cast<int>(std::lround(linePx)));
        Text* t = TextFor(s, px, outline.a > 0.0f);
        if (t == nullptr || t->fill == nullptr) {
            return;
        }
        const float k = linePx / static_cast<float>(px);
        const float w = static_cast<float>(t->w) * k * scaleX;
        const float h = static_cast<float>(t->h) * k * scaleY;
        float left = cx - w * 0.5f;
        if (align == TextAlign::Left) {
            left = cx - boxW * 0.5f;
        } else if (align == TextAlign::Right) {
            left = cx + boxW * 0.5f - w;
        }
        const SDL_FRect dst{left, cy - h * 0.5f, w, h};
        if (t->outline != nullptr) {
            const float o = static_cast<float>(t->outlinePx) * k;
            const SDL_FRect od{dst.x - o * scaleX, dst.y - o * scaleY, dst.w + 2 * o * scaleX,
                               dst.h + 2 * o * scaleY};
            list.Copy(t->outline, Rgba({outline.r, outline.g, outline.b, outline.a * fill.a}), nullptr, od);
        }
        list.Copy(t->fill, Rgba(fill), nullptr, dst);
    }
};

Renderer::Renderer(bool headlessMode, int w, int h, bool fullscreen, bool resizable, const std::string& title,
                   RendererKind kind, bool verbose)
    : impl(std::make_unique<Impl>()), headless(headlessMode), verbose(verbose), width(std::max(1, w)),
      height(std::max(1, h)) {
    if (headless) {
        return;
    }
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
    SDL_SetWindowMinimumSize(window, CanvasMetrics::MinimumWindowWidth, CanvasMetrics::MinimumWindowHeight);
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver == nullptr || std::string(driver) != "offscreen") {
        SetWindowIcon(window, "art/app_icon.svg");
    }
    impl->sdl = sdl;
    SDL_RendererInfo info{};
    impl->software = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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

void Renderer::Resize(int, int) {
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
    Resize(0, 0);
}

void Renderer::SetRasterCacheFolder(std::filesystem::path folder) {
    impl->rasterCache = RasterCache(std::move(folder));
}

void Renderer::SetLayerOrder(std::vector<std::string> layers) {
    impl->layers = std::move(layers);
}

void Renderer::Preload(const std::string& asset, int pixelW, int pixelH) {
    if (sdl != nullptr) {
        impl->TextureFor(asset, static_cast<float>(pixelW), static_cast<float>(pixelH));
    }
}

SDL_Surface* Renderer::Rasterise(const std::string& asset, int pixelW, int pixelH) {
    return Impl::Load(asset, PixelSize(static_cast<float>(pixelW)), PixelSize(static_cast<float>(pixelH)));
}

void Renderer::Adopt(const std::string& asset, int pixelW, int pixelH, SDL_Surface* raster) {
    if (raster != nullptr && sdl != nullptr) {
        impl->Adopt(asset, pixelW, pixelH, raster);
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
    Draw();
    Impl& m = *impl;
    if (!m.stale && m.list == m.presented) {
        return; // the window already shows this picture
    }
    // The software renderer keeps the last frame in the window's pixels, so a change that covers a
    // part of the window (a countdown ring, a label) is drawn in that part only.
    SDL_Rect area{};
    const bool part = !m.stale && m.software && m.list.ChangedArea(m.presented, width, height, area) &&
                      area.w * area.h < width * height / 2;
    m.list.Replay(sdl, part ? &area : nullptr);
    SDL_RenderPresent(sdl);
    if (++m.presentCount == 1 && verbose) {
        // For start-up measurements: a wall-clock time that a launching script can subtract from.
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const double now = std::chrono::duration<double>(since).count();
        std::fprintf(stderr, "cratefall: first frame shown at %.6f s since the epoch\n", now);
    }
    std::swap(m.list, m.presented);
    m.stale = false;
}

void Renderer::Invalidate() {
    impl->stale = true;
}

unsigned long long Renderer::PresentedFrames() const {
    return impl->presentCount;
}

void Renderer::Draw() {
    Impl& m = *impl;
    ++m.frame;
    m.list.Clear();
    Camera* cam = m.camera.Get();
    if (cam == nullptr || !cam->IsActive()) {
        cam = Camera::Main();
        m.camera = cam;
    }
    const Color clear = cam != nullptr ? cam->clearColor : Color{0.05f, 0.05f, 0.07f, 1.0f};
    const CanvasMetrics::Area area = CanvasMetrics::AreaFor(width, height);
    if (cam == nullptr || area.w != width || area.h != height) {
        // Letterbox bars: the part of the window that neither the world nor the interface covers.
        m.list.ClearTarget({Channel(BarColor.r), Channel(BarColor.g), Channel(BarColor.b), 255});
    }

    if (cam != nullptr) {
        const Camera::Viewport vp = cam->ViewportFor(width, height);
        const SDL_Rect clip{vp.x, vp.y, vp.w, vp.h};
        m.list.Clip(&clip);
        m.list.Fill(ToF(clip), {Channel(clear.r), Channel(clear.g), Channel(clear.b), 255},
                    SDL_BLENDMODE_NONE);
        m.items.clear();
        size_t seq = 0;
        for (Scene* s : Engine::Current().Scenes().Loaded()) {
            for (const auto& root : s->Roots()) {
                CollectWorld(*root, m.items, m, seq);
            }
        }
        std::sort(m.items.begin(), m.items.end(), [](const Impl::Item& a, const Impl::Item& b) {
            return std::tie(a.layer, a.order, a.seq) < std::tie(b.layer, b.order, b.seq);
        });
        const float ppu = cam->PixelsPerUnit(vp);
        for (const Impl::Item& it : m.items) {
            Component* c = it.sprite != nullptr ? static_cast<Component*>(it.sprite) : it.text;
            const Transform& tr = c->GetTransform();
            const Vec3 pos = Engine::Current().Physics().DrawPosition(tr);
            const Vec3 scale = tr.LossyScale();
            const Vec2 centre = cam->WorldToScreen(pos.XY(), vp);
            if (it.sprite != nullptr) {
                const Sprite& s = *it.sprite;
                const float w = s.size.x * std::abs(scale.x) * ppu;
                const float h = s.size.y * std::abs(scale.y) * ppu;
                if (w < 0.5f || h < 0.5f || s.color.a <= 0.0f) {
                    continue;
                }
                SDL_Texture* tex = m.TextureFor(s.image, w, h);
                if (tex == nullptr) {
                    continue;
                }
                const SDL_Rect dst{static_cast<int>(std::lround(centre.x - w * s.pivot.x)),
                                   static_cast<int>(std::lround(centre.y - h * (1.0f - s.pivot.y))),
                                   PixelSize(w), PixelSize(h)};
                const bool flip = s.flipX != (scale.x < 0.0f);
                m.list.Copy(tex, Rgba(s.color), nullptr, ToF(dst), flip);
            } else {
                const WorldText& t = *it.text;
                m.DrawText(t.text, centre.x, centre.y,
                           t.height * (t.ignoreScale ? 1.0f : std::abs(scale.y)) * ppu, t.color, t.outline,
                           TextAlign::Center, 0.0f);
            }
        }
        m.list.Clip(nullptr);
    }

    // The UI shares the world's letterboxed viewport, so the HUD sits on the level at any window shape.
    UiElement::DrawOrder(m.ui);
    const float k = CanvasMetrics::Scale(width, height);
    const SDL_Rect uiClip{area.x, area.y, area.w, area.h};
    m.list.Clip(&uiClip);
    for (UiElement* e : m.ui) {
        if (!e->IsActive()) {
            continue;
        }
        const Rect r = e->CanvasRect();
        const Vec2 centre = CanvasMetrics::ToWindow(r.center, width, height);
        const float cx = centre.x;
        const float cy = centre.y;
        const float w = r.size.x * k;
        const float h = r.size.y * k;
        Color tint{1, 1, 1, 1};
        if (const auto* b = e->Object().GetComponent<Button>()) {
            tint = !b->interactable ? b->disabledTint : (b->Pressed() ? b->pressedTint : tint);
        }
        if (const auto* img = e->Object().GetComponent<Image>(); img != nullptr && !img->IsDestroyed()) {
            DrawImage(*img, cx, cy, w, h, Multiply(img->color, tint));
        }
        if (const auto* label = e->Object().GetComponent<Label>();
            label != nullptr && !label->IsDestroyed()) {
            const Vec2 s = e->CanvasScale();
            const float base = std::max(std::abs(s.y), 0.0001f);
            m.DrawText(label->text, cx, cy, label->fontSize * k * base, Multiply(label->color, tint),
                       label->outline, label->align, w, std::abs(s.x) / base, 1.0f);
        }
    }
    m.list.Clip(nullptr);
}

void Renderer::DrawImage(const Image& img, float cx, float cy, float w, float h, Color color) {
    Impl& m = *impl;
    if (color.a <= 0.0f || w < 0.5f || h < 0.5f) {
        return;
    }
    if (img.sprite.empty()) {
        const float f = img.fill == FillMethod::Horizontal ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f;
        const float g = img.fill == FillMethod::Vertical ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f;
        const bool fromEnd = img.fillOrigin == FillOrigin::End;
        const SDL_FRect rect{fromEnd ? cx + w * 0.5f - w * f : cx - w * 0.5f,
                             fromEnd ? cy - h * 0.5f : cy + h * 0.5f - h * g, w * f, h * g};
        const int left = static_cast<int>(std::lround(rect.x));
        const int top = static_cast<int>(std::lround(rect.y));
        const int right = static_cast<int>(std::lround(rect.x + rect.w));
        const int bottom = static_cast<int>(std::lround(rect.y + rect.h));
        SDL_Texture* strip = m.software && color.a < 1.0f && (right - left) * (bottom - top) >= 256 * 256
                                 ? m.VeilStrip(right - left, Rgba(color))
                                 : nullptr;
        if (strip != nullptr) {
            for (int y = top; y < bottom; y += Impl::VeilRows) {
                const int rows = std::min(Impl::VeilRows, bottom - y);
                const SDL_Rect src{0, 0, right - left, rows};
                const SDL_Rect dst{left, y, right - left, rows};
                m.list.Copy(strip, {255, 255, 255, Channel(color.a)}, &src, ToF(dst));
            }
            return;
        }
        m.list.Fill(rect, Rgba(color), color.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return;
    }
    if (img.preserveAspect) {
        const Vec2 nat = m.Intrinsic(img.sprite);
        const float aspect = nat.y > 0.0f ? nat.x / nat.y : 1.0f;
        if (w / h > aspect) {
            w = h * aspect;
        } else {
            h = w / aspect;
        }
    }
    SDL_Texture* tex = m.TextureFor(img.sprite, w, h);
    if (tex == nullptr) {
        return;
    }
    const SDL_Color tint = Rgba(color);
    const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    switch (img.fill) {
    case FillMethod::None: {
        const SDL_Rect dst{static_cast<int>(std::lround(cx - w * 0.5f)),
                           static_cast<int>(std::lround(cy - h * 0.5f)), PixelSize(w), PixelSize(h)};
        m.list.Copy(tex, tint, nullptr, ToF(dst));
        return;
    }
    case FillMethod::Horizontal: {
        const bool fromRight = img.fillOrigin == FillOrigin::End;
        const int sw = static_cast<int>(std::lround(static_cast<float>(tw) * fill));
        const SDL_Rect src{fromRight ? tw - sw : 0, 0, sw, th};
        const SDL_FRect dst{fromRight ? cx + w * 0.5f - w * fill : cx - w * 0.5f, cy - h * 0.5f, w * fill, h};
        if (src.w > 0) {
            m.list.Copy(tex, tint, &src, dst);
        }
        return;
    }
    case FillMethod::Vertical: {
        const bool fromTop = img.fillOrigin == FillOrigin::End;
        const int sh = static_cast<int>(std::lround(static_cast<float>(th) * fill));
        const SDL_Rect src{0, fromTop ? 0 : th - sh, tw, sh};
        const SDL_FRect dst{cx - w * 0.5f, fromTop ? cy - h * 0.5f : cy + h * 0.5f - h * fill, w, h * fill};
        if (sh > 0) {
            m.list.Copy(tex, tint, &src, dst);
        }
        return;
    }
    case FillMethod::Radial: {
        if (fill <= 0.0f) {
            return;
        }
        // A fan from the centre, clockwise from the top, textured with the image.
        const int segments = std::max(2, static_cast<int>(std::ceil(64.0f * fill)));
        const SDL_Color col{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
        std::vector<SDL_Vertex> verts;
        verts.reserve(static_cast<size_t>(segments) * 3);
        auto point = [&](float angle) {
            // The corners of the square reach out of the circle: project on the rectangle edge.
            const float sx = std::sin(angle);
            const float cyv = std::cos(angle);
            const float m2 = std::max(std::abs(sx), std::abs(cyv));
            const float u = 0.5f + 0.5f * sx / m2;
            const float v = 0.5f - 0.5f * cyv / m2;
            return SDL_Vertex{{cx - w * 0.5f + u * w, cy - h * 0.5f + v * h}, col, {u, v}};
        };
        const SDL_Vertex centre{{cx, cy}, col, {0.5f, 0.5f}};
        const float total = fill * 2.0f * 3.14159265f;
        for (int i = 0; i < segments; ++i) {
            const float a0 = total * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = total * static_cast<float>(i + 1) / static_cast<float>(segments);
            verts.push_back(centre);
            verts.push_back(point(a0));
            verts.push_back(point(a1));
        }
        m.list.Geometry(tex, verts);
        return;
    }
    }
}

bool Renderer::SaveScreenshot(const std::filesystem::path& file) {
    if (sdl == nullptr) {
        std::fprintf(stderr, "cratefall: no picture to save without a window (drop --headless)\n");
        return false;
    }
    Draw();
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
