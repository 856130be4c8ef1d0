// Button captions of the level's panels, measured in the font they are drawn with.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Transform.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace game::test {
namespace {

// Builds the first level, finds a panel by name and checks that each button's caption, at its
// measured width, keeps clear of the curved ends and of the icon. Collect walks the panel and
// fills one Captioned per button with canvas rectangles, so texts, buttons and icons are compared
// in the same coordinates. The icon rectangle counts only when hasIcon is set.
struct Captioned {
    std::string text;
    float fontSize;
    engine::Rect button;
    engine::Rect caption;
    bool hasIcon;
    engine::Rect icon;
};

// Searches depth first, the object itself before its children, and returns the first match or
// null.
engine::GameObject* FindNamed(engine::GameObject& o, const std::string& name) {
    if (o.name == name) {
        return &o;
    }
    for (engine::Transform* c : o.GetTransform().Children()) {
        if (engine::GameObject* hit = FindNamed(c->Object(), name)) {
            return hit;
        }
    }
    return nullptr;
}

// Takes a button only if it has a child named Caption, and goes on into the children either way,
// so buttons at any depth are found.
void Collect(engine::GameObject& o, std::vector<Captioned>& out) {
    if (o.GetComponent<engine::Button>() != nullptr && o.FindChild("Caption") != nullptr) {
        engine::GameObject& caption = *o.FindChild("Caption");
        const auto* label = caption.GetComponent<engine::Label>();
        Captioned c{label->text,
                    label->fontSize,
                    o.GetComponent<engine::UiElement>()->CanvasRect(),
                    caption.GetComponent<engine::UiElement>()->CanvasRect(),
                    false,
                    {}};
        if (engine::GameObject* icon = o.FindChild("Icon")) {
            c.hasIcon = true;
            c.icon = icon->GetComponent<engine::UiElement>()->CanvasRect();
        }
        out.push_back(c);
    }
    for (engine::Transform* child : o.GetTransform().Children()) {
        Collect(child->Object(), out);
    }
}

class CaptionFitTest : public GameTestFixture, public ::testing::WithParamInterface<const char*> {};

// The buttons' art is a pill stretched over the button: rounded ends of 50/320 of the width and 50/110
// of the height, drawn 5/320 in from the edge with an outline 6/320 thick.
TEST_P(CaptionFitTest, CaptionsOfAPanelShareOneSizeAndStayInsideTheirButtons) {
    OpenScene([](engine::Scene& scene) { BuildLevelScene(scene, Levels()[0]); });
    engine::GameObject* panel = nullptr;
    for (const auto& root : ActiveScene().Roots()) {
        // Keeps the first panel found; once there is one, the remaining roots are not searched.
        panel = panel != nullptr ? panel : FindNamed(*root, GetParam());
    }
    ASSERT_NE(panel, nullptr);
    std::vector<Captioned> captions;
    Collect(*panel, captions);
    // With a single caption the size check below would compare it only with itself.
    ASSERT_GE(captions.size(), 2u);
    engine::TextMetrics& metrics = engine.Metrics();
    for (const Captioned& c : captions) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.fontSize, captions.front().fontSize) << "one size for the whole panel";
        // Half the width on each side of the caption's center, since the text is taken as centered
        // there.
        const float halfWidth = metrics.OutlinedWidth(c.text, c.fontSize) * 0.5f;
        const float textLeft = c.caption.center.x - halfWidth;
        const float textRight = c.caption.center.x + halfWidth;
        const float w = c.button.size.x;
        const float h = c.button.size.y;
        // Where the rounded end's inner edge lies at the height of the capitals' top.
        const float rx = 50.0f / 320.0f * w;
        const float ry = 50.0f / 110.0f * h;
        // Height of the capitals' top above the button's middle, counting any offset of the
        // caption; the end curves in further the higher this is.
        const float dy = std::abs(c.caption.center.y - c.button.center.y) + 0.37f * c.fontSize;
        // How far the elliptical end has curved in at that height. For a 320 by 110 button with a
        // centered caption of size 40, rx and ry are 50, dy is 14.8 and bend about 2.2, which
        // makes the inset 11 + 2.2 + 4, about 17.2. Text taller than the end would put a negative
        // number under the root; the clamp to zero makes bend the full rx instead.
        const float bend = rx * (1.0f - std::sqrt(std::max(0.0f, 1.0f - (dy / ry) * (dy / ry))));
        const float inset = (5.0f + 6.0f) / 320.0f * w + bend + 4.0f;
        EXPECT_LE(textRight, c.button.center.x + w * 0.5f - inset) << "clear of the right rim";
        EXPECT_GE(textLeft, c.button.center.x - w * 0.5f + inset) << "clear of the left rim";
        if (c.hasIcon) {
            // The icon stands to the left of the text, so its right edge is the limit.
            EXPECT_GE(textLeft, c.icon.center.x + c.icon.size.x * 0.5f) << "clear of the icon";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelPanels, CaptionFitTest, ::testing::Values("PausePanel", "GameOverPanel"));

} // namespace
} // namespace game::test
