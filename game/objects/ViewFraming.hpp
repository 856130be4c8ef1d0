#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

namespace engine {
class Camera;
} // namespace engine

namespace game {

/// On a camera's object: frames the picture for the window's shape, and grows the scenery so that
/// it reaches every edge. Only the picture moves (the camera's shift); the world and the design view
/// stay where they are, so the game plays the same at every shape.
/// - When the window shows less than `fieldHalfWidth` at each side of the camera, the picture
///   follows the character, never past the field's edges.
/// - When it shows less than the design view's height, the picture's bottom sits so that the ground
///   under the grass line takes `groundShare` of its height; a tall stack lifts it (up to the design
///   view's top) so that its top stays in sight under the interface's `topInset`.
/// - A stack too tall for the closer picture without pushing the character under its bottom edge
///   widens the picture, eased over `widenSeconds`, to the design view's height (where the whole
///   field and a full stack are in sight), and it comes back once the stack fits again. Only these
///   two zooms are ever at rest, so the art is made at two sizes, not at one per stack height.
/// - `Background` is scaled (keeping its proportions) to cover the picture; `Ground` is widened and
///   lengthened down to the picture's edges, its top staying at `groundTop`.
class ViewFraming final : public engine::Component {
public:
    engine::Handle<engine::GameObject> Background; ///< a sprite at the design view's size, or none
    engine::Handle<engine::GameObject> Ground;     ///< a sprite whose top is the grass line, or none
    float fieldHalfWidth = 1.0e6f;                 ///< half the width that must be reachable, world units
    float groundTop = 0.0f;                        ///< world height of the grass line
    float groundShare = 0.16f;                     ///< share of a closer picture's height below the grass
    float topInset = 0.0f; ///< reference pixels along the picture's top taken by the interface, kept clear
    float widenSeconds = 0.4f; ///< how long the picture takes to widen for a tall stack, or to come back

    /// The size a picture of `art` takes to cover a view of `shownHalf`, never smaller than `art`.
    static engine::Vec2 CoverSize(engine::Vec2 art, engine::Vec2 shownHalf);

    /// The part of the world a picture shows: its centre and half its width and height.
    struct Picture {
        engine::Vec2 centre;
        engine::Vec2 half;
    };
    /// What this camera's picture shows in a window of `windowW` x `windowH` pixels with the
    /// character at `characterX` and the top of what it carries at `stackTop` (no passing shake).
    Picture PictureFor(int windowW, int windowH, float characterX, float stackTop) const;
    /// How far the picture has widened for a tall stack: 0 the closer view, 1 the design view's height.
    float Widened() const { return widened; }

    /// The highest drawn point of an object and everything it carries; `drawn` takes where each
    /// body is drawn this frame, otherwise where it is.
    static float StackTop(const engine::GameObject& o, bool drawn);

    void OnStart() override;
    void OnUpdate() override;

private:
    void Frame();
    /// The camera's zoom at `wide` (0 closer, 1 the design view's height), 0 when it has none.
    float ZoomAt(const engine::Camera& camera, float wide) const;
    /// Whether a stack reaching `stackTop` fits under the interface in the closer picture.
    bool FitsClose(int windowW, int windowH, float characterX, float stackTop, float spare) const;
    Picture PictureAt(int windowW, int windowH, float characterX, float stackTop, float wide) const;
    float restZoom = -1.0f; // the scene's closer zoom, read at the start
    float widened = 0.0f;
    bool wide = false;
    engine::Vec2 backgroundSize{};
    engine::Vec3 backgroundAt{};
    engine::Vec2 groundSize{};
    engine::Vec3 groundAt{};
};

} // namespace game
