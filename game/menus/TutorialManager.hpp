#pragma once
// The tutorial slideshow: a next button steps through the slides, the last one turns it into "Play!",
// and the press after the last slide, like the skip button at any time, goes back to the main menu.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"

#include <cstdint>
#include <vector>

namespace game {

class TutorialManager final : public engine::Component {
public:
    /// The slides in order; the one on screen is active, the others inactive (scene data).
    std::vector<engine::Handle<engine::GameObject>> Images;
    /// The label of the next button (scene data).
    engine::Handle<engine::Label> NextButtonText;
    /// Index in Images of the slide on screen; 0 when the scene opens.
    int32_t currentImage = 0;

    /// Next button: the next slide, or the main menu after the last one.
    void Next();
    /// Skip button: back to the main menu at once.
    void SkippAll();

    /// The text the next button shows on the last slide.
    static constexpr const char* PlayText = engine::TrLater("Play!");
};

} // namespace game
