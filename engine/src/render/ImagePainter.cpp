#include "render/ImagePainter.hpp"

#include "engine/ui/Image.hpp"
#include "render/DrawColours.hpp"
#include "render/DrawList.hpp"
#include "render/TextureCache.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
int PixelSize(float px) {
    return TextureCache::PixelSize(px);
}

// A fan from the centre of (cx, cy, w, h), clockwise from the top, over `fill` of a turn, textured
// with the whole picture.
std::vector<SDL_Vertex> RadialFan(float cx, float cy, float w, float h, float fill, SDL_Color col) {
    const int segments = std::max(2, static_cast<int>(std::ceil(64.0f * fill)));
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
    return verts;
}
} // namespace

ImagePainter::~ImagePainter() {
    for (const Strip& s : strips) {
        SDL_DestroyTexture(s.texture);
    }
}

void ImagePainter::SetRenderer(SDL_Renderer* renderer, bool softwareRenderer) {
    sdl = renderer;
    software = softwareRenderer;
}

bool ImagePainter::TakeFreed() {
    const bool was = freed;
    freed = false;
    return was;
}

void ImagePainter::Draw(const Image& img, float cx, float cy, float w, float h, Color color) {
    if (color.a <= 0.0f || w < 0.5f || h < 0.5f) {
        return;
    }
    if (img.sprite.empty()) {
        DrawPlain(img, cx, cy, w, h, color);
    } else {
        DrawPicture(img, cx, cy, w, h, color);
    }
}

// An image without a picture: a rectangle of its colour, cut by its fill.
void ImagePainter::DrawPlain(const Image& img, float cx, float cy, float w, float h, Color color) {
    const float f = img.fill == FillMethod::Horizontal ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f;
    const float g = img.fill == FillMethod::Vertical ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1.0f;
    const bool fromEnd = img.fillOrigin == FillOrigin::End;
    const SDL_FRect rect{fromEnd ? cx + w * 0.5f - w * f : cx - w * 0.5f,
                         fromEnd ? cy - h * 0.5f : cy + h * 0.5f - h * g, w * f, h * g};
    const int left = static_cast<int>(std::lround(rect.x));
    const int top = static_cast<int>(std::lround(rect.y));
    const int right = static_cast<int>(std::lround(rect.x + rect.w));
    const int bottom = static_cast<int>(std::lround(rect.y + rect.h));
    SDL_Texture* strip = software && color.a < 1.0f && (right - left) * (bottom - top) >= 256 * 256
                             ? VeilStrip(right - left, Rgba(color))
                             : nullptr;
    if (strip == nullptr) {
        list.Fill(rect, Rgba(color), color.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return;
    }
    for (int y = top; y < bottom; y += VeilRows) {
        const int rows = std::min(VeilRows, bottom - y);
        const SDL_Rect src{0, 0, right - left, rows};
        const SDL_Rect dst{left, y, right - left, rows};
        list.Copy(strip, {255, 255, 255, Channel(color.a)}, &src, ToF(dst));
    }
}

// An image's picture at its size (kept in proportion when asked), cut by its fill.
void ImagePainter::DrawPicture(const Image& img, float cx, float cy, float w, float h, Color color) {
    if (img.preserveAspect) {
        const Vec2 nat = textures.Intrinsic(img.sprite);
        const float aspect = nat.y > 0.0f ? nat.x / nat.y : 1.0f;
        if (w / h > aspect) {
            w = h * aspect;
        } else {
            h = w / aspect;
        }
    }
    SDL_Texture* tex =
        img.waitForPicture ? textures.Get(img.sprite, w, h) : textures.GetWhenReady(img.sprite, w, h);
    if (tex == nullptr) {
        return;
    }
    const SDL_Color tint = Rgba(color);
    const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const bool fromEnd = img.fillOrigin == FillOrigin::End;
    switch (img.fill) {
    case FillMethod::None: {
        const SDL_Rect dst{static_cast<int>(std::lround(cx - w * 0.5f)),
                           static_cast<int>(std::lround(cy - h * 0.5f)), PixelSize(w), PixelSize(h)};
        list.Copy(tex, tint, nullptr, ToF(dst));
        return;
    }
    case FillMethod::Horizontal: {
        const int sw = static_cast<int>(std::lround(static_cast<float>(tw) * fill));
        const SDL_Rect src{fromEnd ? tw - sw : 0, 0, sw, th};
        const SDL_FRect dst{fromEnd ? cx + w * 0.5f - w * fill : cx - w * 0.5f, cy - h * 0.5f, w * fill, h};
        if (src.w > 0) {
            list.Copy(tex, tint, &src, dst);
        }
        return;
    }
    case FillMethod::Vertical: {
        const int sh = static_cast<int>(std::lround(static_cast<float>(th) * fill));
        const SDL_Rect src{0, fromEnd ? 0 : th - sh, tw, sh};
        const SDL_FRect dst{cx - w * 0.5f, fromEnd ? cy - h * 0.5f : cy + h * 0.5f - h * fill, w, h * fill};
        if (sh > 0) {
            list.Copy(tex, tint, &src, dst);
        }
        return;
    }
    case FillMethod::Radial:
        if (fill > 0.0f) {
            list.Geometry(tex, RadialFan(cx, cy, w, h, fill, tint));
        }
        return;
    }
}

// A strip of `c` 16 pixels high and at least `w` wide. The software renderer blends an opaque
// texture copied at a constant opacity several times faster than it fills a translucent
// rectangle, so big veils (the shade behind a panel) are drawn as its rows. A strip is kept per
// colour (a few): a panel's shade and the veils on its cards would otherwise make one strip over
// and over, and a freed strip makes the whole window be drawn again.
SDL_Texture* ImagePainter::VeilStrip(int w, SDL_Color c) {
    const Uint32 colour = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    ++stripUses;
    Strip* slot = nullptr;
    for (Strip& s : strips) {
        if (s.colour == colour) {
            slot = &s;
            break;
        }
    }
    if (slot != nullptr && slot->width >= w) {
        slot->lastUsed = stripUses;
        return slot->texture;
    }
    if (slot == nullptr && strips.size() < MaxStrips) {
        slot = &strips.emplace_back();
    } else if (slot == nullptr) {
        slot = &*std::min_element(strips.begin(), strips.end(),
                                  [](const Strip& a, const Strip& b) { return a.lastUsed < b.lastUsed; });
    }
    if (slot->texture != nullptr) {
        SDL_DestroyTexture(slot->texture);
        freed = true; // the old strip's address may come back for another picture
    }
    slot->width = std::max(w, 1024);
    slot->colour = colour;
    slot->lastUsed = stripUses;
    slot->texture =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, slot->width, VeilRows);
    if (slot->texture != nullptr) {
        const std::vector<Uint32> rows(static_cast<size_t>(slot->width) * VeilRows, colour);
        SDL_UpdateTexture(slot->texture, nullptr, rows.data(), slot->width * 4);
        SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);
    }
    return slot->texture;
}

} // namespace engine
