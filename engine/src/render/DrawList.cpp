/*
 * Records drawing as an ordered list of commands, then compares, trims, splits and replays such
 * lists. The vertices of all Geometry commands share one array, where a command names its run by
 * first index and count, so whatever moves commands to another place must move their vertices and
 * set the index anew. A clip is a command too and holds until the next Clip or Unclip, so cutting
 * off the front of a list has to carry over the clip in force there. ChangedAreas yields
 * rectangles that fit the `area` of Replay, which walks the whole list again but draws inside that
 * area.
 */
#include "render/DrawList.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
bool Same(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
// Floats are compared exactly, so a move by a fraction of a pixel counts as a change.
bool Same(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool Same(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && Same(a.color, b.color) &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}
} // namespace

// Compares just the fields that the kind makes use of. For Geometry this is half the answer:
// firstVertex is left out, because equal triangles may sit at different places in the two arrays,
// and SameCommand or the list's operator== looks at the vertices themselves.
bool DrawList::Command::operator==(const Command& o) const {
    if (kind != o.kind) {
        return false;
    }
    switch (kind) {
    case Kind::ClearTarget:
        return Same(color, o.color);
    case Kind::Clip:
        return Same(src, o.src);
    case Kind::Unclip:
        return true;
    case Kind::Fill:
        return blend == o.blend && Same(color, o.color) && Same(dst, o.dst);
    case Kind::Copy:
        return texture == o.texture && flip == o.flip && whole == o.whole && Same(color, o.color) &&
               Same(dst, o.dst) && (whole || Same(src, o.src));
    case Kind::Geometry:
        return texture == o.texture && vertexCount == o.vertexCount; // the vertices are compared apart
    }
    return false;
}

// Both go together, since firstVertex in a command is an index into `vertices`.
void DrawList::Clear() {
    commands.clear();
    vertices.clear();
}

void DrawList::ClearTarget(SDL_Color color) {
    Command c;
    c.kind = Kind::ClearTarget;
    c.color = color;
    commands.push_back(c);
}

void DrawList::Clip(const SDL_Rect* rect) {
    Command c;
    c.kind = rect != nullptr ? Kind::Clip : Kind::Unclip;
    if (rect != nullptr) {
        // The clip rectangle travels in `src`; `dst` stays empty, so Extent gives no area for a
        // clip.
        c.src = *rect;
    }
    commands.push_back(c);
}

void DrawList::Fill(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend) {
    Command c;
    c.kind = Kind::Fill;
    c.dst = rect;
    c.color = color;
    c.blend = blend;
    commands.push_back(c);
}

void DrawList::Copy(SDL_Texture* texture, SDL_Color tint, const SDL_Rect* src, const SDL_FRect& dst,
                    bool flip) {
    Command c;
    c.kind = Kind::Copy;
    c.texture = texture;
    c.color = tint;
    // Remembered apart from `src`, because the rectangle is copied by value and a null pointer
    // would otherwise leave no trace.
    c.whole = src == nullptr;
    if (src != nullptr) {
        c.src = *src;
    }
    c.dst = dst;
    c.flip = flip;
    commands.push_back(c);
}

void DrawList::Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& verts) {
    Command c;
    c.kind = Kind::Geometry;
    c.texture = texture;
    // Must be read before the insert below: the old size is where the new run begins. An index
    // stays right when the array grows and moves, which a pointer would not.
    c.firstVertex = vertices.size();
    c.vertexCount = verts.size();
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    commands.push_back(c);
}

// Works out which target pixels are visible, maps them back to source pixels, then maps those
// forward again. Copying a 100 x 100 source to (-100, 0) at 200 x 200 on a 400 x 400 target gives
// kx = 0.5, sx0 = 50 and sx1 = 100, so `src` becomes (50, 0, 50, 100) and `dst` (0, 0, 100, 200).
// When the answer is false or no cut is needed, both rectangles are left as they came.
bool DrawList::CropToTarget(SDL_Rect& src, SDL_FRect& dst, int width, int height) {
    const bool scaled = std::lround(dst.w) != src.w || std::lround(dst.h) != src.h;
    const bool inside = dst.x >= 0.0f && dst.y >= 0.0f && dst.x + dst.w <= static_cast<float>(width) &&
                        dst.y + dst.h <= static_cast<float>(height);
    if (!scaled || inside) {
        return true; // an unscaled copy is cut by the blit itself, cheaply
    }
    // Sizes of zero must not reach the divisions by dst.w and by kx below.
    if (dst.w <= 0.0f || dst.h <= 0.0f || src.w <= 0 || src.h <= 0) {
        return false;
    }
    const float x0 = std::max(dst.x, 0.0f);
    const float y0 = std::max(dst.y, 0.0f);
    const float x1 = std::min(dst.x + dst.w, static_cast<float>(width));
    const float y1 = std::min(dst.y + dst.h, static_cast<float>(height));
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    // Source pixels per target pixel; the part kept is widened to whole source pixels, then the
    // target rectangle follows it and is held to the target's edges.
    const float kx = static_cast<float>(src.w) / dst.w;
    const float ky = static_cast<float>(src.h) / dst.h;
    const int sx0 = std::max(0, static_cast<int>(std::floor((x0 - dst.x) * kx)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((y0 - dst.y) * ky)));
    const int sx1 = std::min(src.w, static_cast<int>(std::ceil((x1 - dst.x) * kx)));
    const int sy1 = std::min(src.h, static_cast<int>(std::ceil((y1 - dst.y) * ky)));
    if (sx1 <= sx0 || sy1 <= sy0) {
        return false;
    }
    // Widening to whole source pixels can push an edge back outside the target by part of a scaled
    // source pixel, so the edges are held to the target once more.
    const float left = std::max(dst.x + static_cast<float>(sx0) / kx, 0.0f);
    const float top = std::max(dst.y + static_cast<float>(sy0) / ky, 0.0f);
    const float right = std::min(dst.x + static_cast<float>(sx1) / kx, static_cast<float>(width));
    const float bottom = std::min(dst.y + static_cast<float>(sy1) / ky, static_cast<float>(height));
    src = {src.x + sx0, src.y + sy0, sx1 - sx0, sy1 - sy0};
    dst = {left, top, right - left, bottom - top};
    return true;
}

// Needs the output size for CropToTarget and sets viewport and clip itself, so it does not depend
// on what was drawn before. The textures named by the commands must still exist.
void DrawList::Replay(SDL_Renderer* renderer, const SDL_Rect* area) const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, area);
    for (const Command& c : commands) {
        switch (c.kind) {
        case Kind::ClearTarget:
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            if (area != nullptr) {
                // SDL_RenderClear ignores the clip rectangle.
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(renderer, area);
            } else {
                SDL_RenderClear(renderer);
            }
            break;
        case Kind::Clip:
            if (area != nullptr) {
                SDL_Rect both{0, 0, 0, 0};
                // SDL keeps one clip rectangle and a new one replaces the old, so the command's
                // clip is first cut to `area`; otherwise the commands after it could draw outside
                // the part being renewed.
                SDL_IntersectRect(&c.src, area, &both);
                SDL_RenderSetClipRect(renderer, &both);
            } else {
                SDL_RenderSetClipRect(renderer, &c.src);
            }
            break;
        case Kind::Unclip:
            // Back to `area` rather than to no clip at all; a null `area` means the full target
            // here as well.
            SDL_RenderSetClipRect(renderer, area);
            break;
        case Kind::Fill:
            SDL_SetRenderDrawBlendMode(renderer, c.blend);
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectF(renderer, &c.dst);
            break;
        case Kind::Copy:
            // Tint and alpha are state of the texture and outlast the call, so they are set for
            // each copy: the same texture may come again later with another tint.
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            // A flipped copy goes out uncut, because CropToTarget pairs the left edge of the
            // target rectangle with the left edge of the source, which mirroring turns round.
            if (c.flip) {
                SDL_RenderCopyExF(renderer, c.texture, c.whole ? nullptr : &c.src, &c.dst, 0.0, nullptr,
                                  SDL_FLIP_HORIZONTAL);
            } else {
                // Cropping works on copies, so the recorded command stays as it was for later
                // comparisons and replays.
                SDL_Rect src = c.src;
                SDL_FRect dst = c.dst;
                // The crop calculates with the real size of the source, so "whole texture" has to
                // be turned into numbers first.
                if (c.whole) {
                    src.x = src.y = 0;
                    SDL_QueryTexture(c.texture, nullptr, nullptr, &src.w, &src.h);
                }
                if (CropToTarget(src, dst, width, height)) {
                    SDL_RenderCopyF(renderer, c.texture, &src, &dst);
                }
            }
            break;
        case Kind::Geometry:
            // Without an index array SDL takes the vertices in order, three to a triangle.
            SDL_RenderGeometry(renderer, c.texture, vertices.data() + c.firstVertex,
                               static_cast<int>(c.vertexCount), nullptr, 0);
            break;
        }
    }
    // Leaves the renderer unclipped for whatever is drawn next.
    SDL_RenderSetClipRect(renderer, nullptr);
}

// The box a command may touch, before any clip. For Geometry it is the smallest box around the
// vertices of its run; Clip, Unclip and ClearTarget give an empty one, as their `dst` is never
// filled in.
SDL_FRect DrawList::Extent(const Command& c) const {
    if (c.kind != Kind::Geometry) {
        return c.dst;
    }
    if (c.vertexCount == 0) {
        return {0, 0, 0, 0};
    }
    float x0 = vertices[c.firstVertex].position.x;
    float y0 = vertices[c.firstVertex].position.y;
    float x1 = x0;
    float y1 = y0;
    for (size_t i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y);
        x1 = std::max(x1, vertices[i].position.x);
        y1 = std::max(y1, vertices[i].position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// A fill or a copy that writes its pixels over whatever lies under it: an opaque fill, or a whole
// picture copied without blending (a level's background).
bool DrawList::Opaque(const Command& c) {
    if (c.kind == Kind::Fill) {
        return c.blend == SDL_BLENDMODE_NONE && c.color.a == 255;
    }
    // A Copy command records no blend mode of its own, so the texture is asked. If the query
    // fails, the copy counts as not opaque.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    return c.kind == Kind::Copy && !c.flip && c.texture != nullptr && c.color.a == 255 &&
           SDL_GetTextureBlendMode(c.texture, &blend) == 0 && blend == SDL_BLENDMODE_NONE;
}

// Finds the last opaque command that covers the target and rebuilds the list from there. With a
// clear, a sky fill, a background and a crate, where the background is the last to cover
// everything, `cover` ends at 2 and just the background and the crate remain. An opaque command
// under a clip counts when the clip spans the target too, since otherwise what lies beneath still
// shows at the sides.
void DrawList::DropHidden(int width, int height) {
    const auto covers = [width, height](float x, float y, float w, float h) {
        return x <= 0.0f && y <= 0.0f && x + w >= static_cast<float>(width) &&
               y + h >= static_cast<float>(height);
    };
    size_t cover = 0;
    // These point into `commands`, which must therefore stay unchanged until the clip has been
    // copied into `kept`.
    const Command* clipAtCover = nullptr;
    const Command* clip = nullptr;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        if (c.kind == Kind::Clip) {
            clip = &c;
        } else if (c.kind == Kind::Unclip) {
            clip = nullptr;
        } else if (Opaque(c) && covers(c.dst.x, c.dst.y, c.dst.w, c.dst.h) &&
                   (clip == nullptr ||
                    covers(static_cast<float>(clip->src.x), static_cast<float>(clip->src.y),
                           static_cast<float>(clip->src.w), static_cast<float>(clip->src.h)))) {
            cover = i;
            clipAtCover = clip;
        }
    }
    // Zero stands both for no cover found and for a cover that already comes first; either way
    // there is nothing in front to drop.
    if (cover == 0) {
        return;
    }
    std::vector<Command> kept;
    std::vector<SDL_Vertex> keptVertices;
    kept.reserve(commands.size() - cover + 1);
    if (clipAtCover != nullptr) {
        kept.push_back(*clipAtCover);
    }
    for (size_t i = cover; i < commands.size(); ++i) {
        Command c = commands[i];
        if (c.kind == Kind::Geometry) {
            const auto first = vertices.begin() + static_cast<std::ptrdiff_t>(c.firstVertex);
            // The run is packed anew: a run that began at 30 in the old array begins at 0 if it is
            // the first one kept.
            c.firstVertex = keptVertices.size();
            keptVertices.insert(keptVertices.end(), first,
                                first + static_cast<std::ptrdiff_t>(c.vertexCount));
        }
        kept.push_back(c);
    }
    commands = std::move(kept);
    vertices = std::move(keptVertices);
}

// Walks the list in runs of like commands and judges each run by the box around its pieces, so a
// shade drawn as two fills, x 0 to 400 and x 400 to 800, spans an 800 pixel wide target as one
// veil. Later runs overwrite `found`, which makes the last veil win.
size_t DrawList::VeilStart(int width, int height) const {
    const auto translucent = [](const Command& c) {
        return (c.kind == Kind::Copy && c.color.a < 255) ||
               (c.kind == Kind::Fill && c.blend != SDL_BLENDMODE_NONE);
    };
    // Position is left out on purpose: the pieces of a veil differ in `dst` alone.
    const auto alike = [](const Command& a, const Command& b) {
        return a.kind == b.kind && a.texture == b.texture && a.blend == b.blend && Same(a.color, b.color);
    };
    size_t found = commands.size();
    for (size_t i = 0; i < commands.size();) {
        if (!translucent(commands[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        float x0 = commands[i].dst.x;
        float y0 = commands[i].dst.y;
        float x1 = x0 + commands[i].dst.w;
        float y1 = y0 + commands[i].dst.h;
        for (; end < commands.size() && alike(commands[end], commands[i]); ++end) {
            const SDL_FRect& r = commands[end].dst;
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.w);
            y1 = std::max(y1, r.y + r.h);
        }
        if (x0 <= 0.0f && y0 <= 0.0f && x1 >= static_cast<float>(width) && y1 >= static_cast<float>(height)) {
            found = i;
        }
        // Goes on behind the whole run, so no run is tested a second time from its middle.
        i = end;
    }
    return found;
}

// `tail` must be another list, as it is emptied before anything is read. A `first` beyond the end
// is held to the size and leaves `tail` with at most the clip in force.
void DrawList::SplitAt(size_t first, DrawList& tail) {
    tail.Clear();
    first = std::min(first, commands.size());
    const Command* clip = nullptr;
    for (size_t i = 0; i < first; ++i) {
        if (commands[i].kind == Kind::Clip) {
            clip = &commands[i];
        } else if (commands[i].kind == Kind::Unclip) {
            clip = nullptr;
        }
    }
    if (clip != nullptr) {
        // Copied before `commands` is cut short below, while the pointer still holds.
        tail.commands.push_back(*clip);
    }
    for (size_t i = first; i < commands.size(); ++i) {
        Command c = commands[i];
        if (c.kind == Kind::Geometry) {
            const auto from = vertices.begin() + static_cast<std::ptrdiff_t>(c.firstVertex);
            c.firstVertex = tail.vertices.size();
            tail.vertices.insert(tail.vertices.end(), from,
                                 from + static_cast<std::ptrdiff_t>(c.vertexCount));
        }
        tail.commands.push_back(c);
    }
    commands.resize(first);
    // Runs were appended in command order, so those of the remaining commands lie at the front.
    // Two remaining runs of 6 vertices, at 0 and 6, give `kept` = 12, and the rest of the array
    // goes.
    size_t kept = 0;
    for (const Command& c : commands) {
        if (c.kind == Kind::Geometry) {
            kept = std::max(kept, c.firstVertex + c.vertexCount);
        }
    }
    vertices.resize(kept);
}

// `more` must not be this list, because the loop would then read from arrays that grow under it.
// The added commands start under whatever clip this list ends with.
void DrawList::Append(const DrawList& more) {
    for (Command c : more.commands) {
        if (c.kind == Kind::Geometry) {
            const auto from = more.vertices.begin() + static_cast<std::ptrdiff_t>(c.firstVertex);
            c.firstVertex = vertices.size();
            vertices.insert(vertices.end(), from, from + static_cast<std::ptrdiff_t>(c.vertexCount));
        }
        commands.push_back(c);
    }
}

SDL_Rect DrawList::Bounds(int width, int height) const {
    // The box starts inside out, with left at `width` and right at 0, so that the first command
    // sets every edge and a list that draws nothing comes out empty below.
    float x0 = static_cast<float>(width);
    float y0 = static_cast<float>(height);
    float x1 = 0.0f;
    float y1 = 0.0f;
    for (const Command& c : commands) {
        if (c.kind == Kind::ClearTarget) {
            // Clearing ignores the clip and reaches every pixel, so nothing else can add to this.
            return {0, 0, width, height};
        }
        if (c.kind != Kind::Fill && c.kind != Kind::Copy && c.kind != Kind::Geometry) {
            continue;
        }
        const SDL_FRect r = Extent(c);
        if (r.w > 0.0f && r.h > 0.0f) {
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.w);
            y1 = std::max(y1, r.y + r.h);
        }
    }
    // Rounded outwards: a fill from x 10.4 to 15.6 touches pixels 10 up to 16, a width of 6.
    const int left = std::max(0, static_cast<int>(std::floor(x0)));
    const int top = std::max(0, static_cast<int>(std::floor(y0)));
    const int right = std::min(width, static_cast<int>(std::ceil(x1)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(y1)));
    if (right <= left || bottom <= top) {
        return {0, 0, 0, 0};
    }
    return {left, top, right - left, bottom - top};
}

// The indices may differ between the lists, which lets ChangedAreas match a command that has moved
// within its list.
bool DrawList::SameCommand(size_t i, const DrawList& other, size_t j) const {
    const Command& a = commands[i];
    const Command& b = other.commands[j];
    if (!(a == b)) {
        return false;
    }
    if (a.kind != Kind::Geometry) {
        return true;
    }
    const auto first = vertices.begin() + static_cast<std::ptrdiff_t>(a.firstVertex);
    const auto otherFirst = other.vertices.begin() + static_cast<std::ptrdiff_t>(b.firstVertex);
    return std::equal(first, first + static_cast<std::ptrdiff_t>(a.vertexCount), otherFirst,
                      otherFirst + static_cast<std::ptrdiff_t>(b.vertexCount),
                      [](const SDL_Vertex& x, const SDL_Vertex& y) { return Same(x, y); });
}

namespace {
long long AreaOf(const SDL_Rect& r) {
    // Widened before multiplying, as the product of two large sides can exceed an int.
    return static_cast<long long>(r.w) * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.w, b.x + b.w);
    const int bottom = std::max(a.y + a.h, b.y + b.h);
    return {left, top, right - left, bottom - top};
}

// Two rectangles are drawn as one when that costs little more than drawing both: each replay walks
// every command and each blit has its own set-up, so near neighbours go together.
bool WorthMerging(const SDL_Rect& a, const SDL_Rect& b) {
    // Two 100 x 100 squares have 20000 pixels together, so their union may have up to 20000 + 5000
    // + 1024 = 26024. With a gap of 10 between them it has 21000 and they merge; with a gap of 100
    // it has 30000 and they stay apart.
    const long long both = AreaOf(a) + AreaOf(b);
    return AreaOf(Union(a, b)) <= both + both / 4 + 32 * 32;
}

// Merges until no two rectangles are worth merging and at most `most` are left (then the pair whose
// union adds the fewest pixels goes together).
void MergeAreas(std::vector<SDL_Rect>& areas, size_t most) {
    // Starts over after each merge, because the grown rectangle may now be worth merging with one
    // that was passed over before. Each merge removes an entry, so this ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i) {
            for (size_t j = i + 1; j < areas.size(); ++j) {
                if (WorthMerging(areas[i], areas[j])) {
                    areas[i] = Union(areas[i], areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    // Each round takes one rectangle away. `most` has to be at least 1, since a single rectangle
    // offers no pair to join.
    while (areas.size() > most) {
        size_t bi = 0;
        size_t bj = 1;
        long long best = -1;
        for (size_t i = 0; i < areas.size(); ++i) {
            for (size_t j = i + 1; j < areas.size(); ++j) {
                const long long growth =
                    AreaOf(Union(areas[i], areas[j])) - AreaOf(areas[i]) - AreaOf(areas[j]);
                if (best < 0 || growth < best) {
                    best = growth;
                    bi = i;
                    bj = j;
                }
            }
        }
        areas[bi] = Union(areas[bi], areas[bj]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}
} // namespace

// On false the caller must redraw everything and not use `areas`, which may hold just the part
// gathered so far.
bool DrawList::ChangedAreas(const DrawList& shown, int width, int height,
                            std::vector<SDL_Rect>& areas) const {
    areas.clear();
    // Adds the box of a changed command, measured in the list that owns its vertices. False means
    // that the change cannot be held to a rectangle.
    const auto include = [&](const Command& c, const DrawList& owner) {
        if (c.kind == Kind::ClearTarget || c.kind == Kind::Clip || c.kind == Kind::Unclip) {
            return false;
        }
        const SDL_FRect r = owner.Extent(c);
        if (r.w <= 0.0f || r.h <= 0.0f) {
            // It draws nothing, so its change needs no redrawing, yet the walk may go on.
            return true;
        }
        // Whole pixels, with one to spare for the edges of scaled and filtered copies.
        const int left = std::max(0, static_cast<int>(std::floor(r.x)) - 1);
        const int top = std::max(0, static_cast<int>(std::floor(r.y)) - 1);
        const int right = std::min(width, static_cast<int>(std::ceil(r.x + r.w)) + 1);
        const int bottom = std::min(height, static_cast<int>(std::ceil(r.y + r.h)) + 1);
        if (right > left && bottom > top) {
            areas.push_back({left, top, right - left, bottom - top});
        }
        return true;
    };
    // The two lists are walked side by side; where they part, the nearest command of one that the
    // other draws again a little later is where they meet again, and what either draws in between
    // has changed. Commands the two share keep their order, so every pixel outside the changed
    // commands sees the same drawing in the same order, under the same clip (a clip that changes
    // or moves is never passed over: that is a whole redraw).
    constexpr size_t LookAhead = 16;
    const size_t n = commands.size();
    const size_t m = shown.commands.size();
    size_t i = 0;
    size_t j = 0;
    // Every turn moves at least one of the two indices forward, and the walk lasts until both
    // lists are used up, so commands left over at the end of either one are counted too.
    while (i < n || j < m) {
        if (i < n && j < m && SameCommand(i, shown, j)) {
            ++i;
            ++j;
            continue;
        }
        // One more than LookAhead stands for not found within reach.
        size_t skipNow = LookAhead + 1; // commands of this list before it meets shown[j] again
        size_t skipShown = LookAhead + 1;
        // If this list has A B X C and `shown` has A B C, the walk stops at X against C; one step
        // ahead, at d = 1, C matches, so skipNow is 1 and X alone is taken as new.
        for (size_t d = 1; d <= LookAhead && j < m && i + d < n; ++d) {
            if (SameCommand(i + d, shown, j)) {
                skipNow = d;
                break;
            }
        }
        // The same search the other way round, for commands that have since gone from the picture.
        for (size_t d = 1; d <= LookAhead && i < n && j + d < m; ++d) {
            if (shown.SameCommand(j + d, *this, i)) {
                skipShown = d;
                break;
            }
        }
        if (i < n && j < m && skipNow > LookAhead && skipShown > LookAhead) {
            // Neither meets the other soon: one command of each changed in place.
            if (!include(commands[i++], *this) || !include(shown.commands[j++], shown)) {
                return false;
            }
        } else if (j >= m || (i < n && skipNow <= skipShown)) {
            // One command is passed per turn and the lists are compared afresh after it. This
            // branch also takes what remains of this list once `shown` has run out.
            if (!include(commands[i++], *this)) {
                return false;
            }
        } else {
            // The command is no longer drawn, but its old pixels are still on the screen and need
            // renewing.
            if (!include(shown.commands[j++], shown)) {
                return false;
            }
        }
    }
    MergeAreas(areas, MaxAreas);
    return true;
}

// Command equality covers the vertex counts but not the vertices, so the arrays are compared as
// well. Runs are packed in command order, which makes equal commands line up with equal stretches.
// The size test has to come first, because std::equal reads as many elements from the other array
// as this one has.
bool DrawList::operator==(const DrawList& other) const {
    return commands == other.commands && vertices.size() == other.vertices.size() &&
           std::equal(vertices.begin(), vertices.end(), other.vertices.begin(),
                      [](const SDL_Vertex& a, const SDL_Vertex& b) { return Same(a, b); });
}

} // namespace engine
