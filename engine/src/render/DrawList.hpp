#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/DrawList.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// One frame's drawing as data: what would be drawn, where, with which texture, colour and clip.
// The renderer builds it every frame and compares it with the last one it showed, so an unchanged
// screen costs neither drawing nor presenting; replaying it issues the same SDL calls in order.

#include <SDL2/SDL.h>

#include <vector>

namespace engine {

/// Coordinates are target pixels (y down). Holds texture pointers without owning them: a list is only
/// valid while the renderer's textures it names live. Main thread only.
class DrawList final {
public:
    /// Forgets the commands, keeping their memory for the next frame.
    void Clear();
    /// Fills the whole target with `color` (clip rectangle ignored, as SDL_RenderClear does).
    void ClearTarget(SDL_Color color);
    /// Restricts later commands to `rect`; null lifts the restriction.
    void Clip(const SDL_Rect* rect);
    /// A rectangle of flat colour drawn with `blend`.
    void Fill(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend);
    /// A texture (or its `src` part; null for all of it) copied to `dst`, tinted by `tint`, flipped
    /// horizontally when `flip`.
    void Copy(SDL_Texture* texture, SDL_Color tint, const SDL_Rect* src, const SDL_FRect& dst,
              bool flip = false);
    /// Textured triangles, three vertices each.
    void Geometry(SDL_Texture* texture, const std::vector<SDL_Vertex>& vertices);

    /// Issues the commands to `renderer`, from a full-window viewport and no clip; with an `area`,
    /// only the pixels inside it are drawn (the rest of the target keeps what it shows).
    void Replay(SDL_Renderer* renderer, const SDL_Rect* area = nullptr) const;
    /// Where this list draws differently from `shown`, in whole pixels of a `width` x `height`
    /// target: a few rectangles (at most MaxAreas, those that overlap or nearly touch merged), so a
    /// crate falling at one side and the score changing at the other do not make the whole window
    /// between them be drawn. Commands added or removed (a crate appearing) count as changes where they
    /// draw. False when only a whole redraw is right: a clip or a clear of the target changed.
    bool ChangedAreas(const DrawList& shown, int width, int height, std::vector<SDL_Rect>& areas) const;
    static constexpr size_t MaxAreas = 8;
    /// True when both lists would draw exactly the same picture from the same textures.
    bool operator==(const DrawList& other) const;
    /// The whole pixels of a `width` x `height` target that the commands may draw on (empty when none).
    SDL_Rect Bounds(int width, int height) const;
    /// Forgets what a later opaque fill or unblended copy of the whole `width` x `height` target hides
    /// (a full-screen advertisement over a level, a level's background over its sky colour), keeping
    /// the clip in force where that fill begins.
    void DropHidden(int width, int height);
    /// Where the last translucent veil over the whole `width` x `height` target begins (a run of
    /// like commands of one colour, as the shade behind a panel is drawn), or Size() when there is none.
    size_t VeilStart(int width, int height) const;
    /// Moves the commands from `first` on into `tail` (what it held is dropped), led by the clip in
    /// force at `first`, so that `tail` replayed after this list draws what it drew here.
    void SplitAt(size_t first, DrawList& tail);
    /// Adds the commands of `more` at the end.
    void Append(const DrawList& more);
    /// Number of commands.
    size_t Size() const { return commands.size(); }
    /// Cuts a scaled copy of `src` to `dst` down to the part inside a `width` x `height` target, both
    /// rectangles alike (to the nearest source pixel). SDL's software renderer scales a copy that
    /// reaches past the target's edge through a whole new picture of its full size, in every frame.
    /// False when nothing of it is inside.
    static bool CropToTarget(SDL_Rect& src, SDL_FRect& dst, int width, int height);

private:
    enum class Kind : unsigned char { ClearTarget, Clip, Unclip, Fill, Copy, Geometry };
    struct Command {
        Kind kind = Kind::Fill;
        bool flip = false;
        bool whole = true; // Copy: the whole texture, `src` unused
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_Color color{};
        SDL_Texture* texture = nullptr;
        SDL_Rect src{}; // Copy: the part of the texture; Clip: the clip rectangle
        SDL_FRect dst{};
        size_t firstVertex = 0;
        size_t vertexCount = 0;
        bool operator==(const Command& o) const;
    };
    SDL_FRect Extent(const Command& c) const;
    static bool Opaque(const Command& c);
    bool SameCommand(size_t i, const DrawList& other, size_t j) const;
    std::vector<Command> commands;
    std::vector<SDL_Vertex> vertices;
};

} // namespace engine
