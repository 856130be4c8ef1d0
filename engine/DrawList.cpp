/*
 * Records a frame's drawing calls as plain commands, so that two frames can be compared before
 * either is drawn. The recording methods copy their arguments into commands in call order, with
 * the vertices of all Geometry calls in one shared array. Replay then issues them to SDL in that
 * order, and operator== tells whether two lists would issue the same calls.
 */
#include "engine/DrawList.hpp"

#include <algorithm>

namespace engine {

namespace {
// These compare exactly, floats included, so even a subpixel move counts as a difference.
bool Same(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool Same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool Same(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool Same(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && Same(a.color, b.color) &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}
} // namespace

// Only the fields that the kind uses are compared. Textures compare by pointer, so new pixels
// inside the same texture do not show up as a change.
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
        // With whole set, src was never filled from a caller's rectangle and Replay ignores it, so
        // it is left out.
        return texture == o.texture && flip == o.flip && whole == o.whole && Same(color, o.color) &&
               Same(dst, o.dst) && (whole || Same(src, o.src));
    case Kind::Geometry:
        // firstVertex needs no check: when all earlier commands match, their vertex counts do too,
        // and so do the offsets.
        return texture == o.texture && vertexCount == o.vertexCount;  // the vertices are compared apart
    }
    return false;
}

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
    // A null rectangle lifts the clip; otherwise the rectangle is kept in src, the field Replay
    // reads for Clip.
    c.kind = rect != nullptr ? Kind::Clip : Kind::Unclip;
    if (rect != nullptr) {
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

void DrawList::Copy(SDL_Texture* texture, SDL_Color tint, const SDL_Rect* src, const SDL_FRect& dst, bool flip) {
    Command c;
    c.kind = Kind::Copy;
    c.texture = texture;
    c.color = tint;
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
    // The offset is taken before the append. Calls with 4 and then 6 vertices get offsets 0 and 4.
    // An index is stored because a pointer would dangle once the vector grows.
    c.firstVertex = vertices.size();
    c.vertexCount = verts.size();
    vertices.insert(vertices.end(), verts.begin(), verts.end());
    commands.push_back(c);
}

void DrawList::Replay(SDL_Renderer* renderer) const {
    // Start from the full target, so a viewport or clip left by earlier drawing cannot affect the
    // replay.
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderSetClipRect(renderer, nullptr);
    for (const Command& c : commands) {
        switch (c.kind) {
        case Kind::ClearTarget:
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(renderer);
            break;
        case Kind::Clip:
            SDL_RenderSetClipRect(renderer, &c.src);
            break;
        case Kind::Unclip:
            SDL_RenderSetClipRect(renderer, nullptr);
            break;
        case Kind::Fill:
            SDL_SetRenderDrawBlendMode(renderer, c.blend);
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectF(renderer, &c.dst);
            break;
        case Kind::Copy:
            // The colour and alpha mods stay on the texture, so they are set before each copy;
            // otherwise a tint would leak into the next use.
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            if (c.flip) {
                SDL_RenderCopyExF(renderer, c.texture, c.whole ? nullptr : &c.src, &c.dst, 0.0, nullptr,
                                  SDL_FLIP_HORIZONTAL);
            } else {
                SDL_RenderCopyF(renderer, c.texture, c.whole ? nullptr : &c.src, &c.dst);
            }
            break;
        case Kind::Geometry:
            // Without an index array, SDL takes each run of three vertices as one triangle.
            SDL_RenderGeometry(renderer, c.texture, vertices.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                               nullptr, 0);
            break;
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

bool DrawList::operator==(const DrawList& other) const {
    // The size check must precede std::equal, which takes no end for the second range and would
    // read past a shorter one.
    return commands == other.commands && vertices.size() == other.vertices.size() &&
           std::equal(vertices.begin(), vertices.end(), other.vertices.begin(),
                      [](const SDL_Vertex& a, const SDL_Vertex& b) { return Same(a, b); });
}

} // namespace engine
