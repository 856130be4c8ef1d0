// A sentence shown on a fixed number of lines: a longer one (a translation) is set smaller, and no
// word is ever dropped.

#include "tests/game/GameTestFixture.hpp"

#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/menus/WrappedText.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace game::test {
namespace {

class WrappedTextTest : public GameTestFixture {
protected:
    // Two lines of 28 px, 400 px wide, as the game's notices have them.
    WrappedText& Build(engine::Scene& scene) {
        engine::GameObject& o = scene.CreateObject("Notice");
        auto& wrapped = o.AddComponent<WrappedText>();
        source = &o.CreateChild("Source").AddComponent<engine::Label>("", 28.0f);
        wrapped.source = source;
        wrapped.width = 400.0f;
        for (int i = 0; i < 2; ++i) {
            wrapped.lines.emplace_back(&o.CreateChild("Line").AddComponent<engine::Label>("", 28.0f));
        }
        return wrapped;
    }
    std::string Shown(const WrappedText& wrapped) {
        std::string all;
        for (const auto& line : wrapped.lines) {
            if (!line->text.empty()) {
                all += (all.empty() ? "" : " ") + line->text;
            }
        }
        return all;
    }
    engine::Label* source = nullptr;
};

TEST_F(WrappedTextTest, ALongerSentenceIsSetSmallerAndKeepsEveryWord) {
    WrappedText* wrapped = nullptr;
    OpenScene([&](engine::Scene& scene) { wrapped = &Build(scene); });
    const std::string sentences[] = {
        "Catch the falling crates",                                              // one line
        "Fang die fallenden Kisten und staple sie so hoch auf, wie es nur geht", // three lines at 28
        "Лови падающие ящики и складывай их повыше, а от бомб уворачивайся: каждая стоит сердца, "
        "и каждый упавший ящик тоже", // too long even at the smallest size
    };
    float previous = 29.0f;
    for (const std::string& sentence : sentences) {
        SCOPED_TRACE(sentence);
        source->text = sentence;
        StepFrames(1);
        EXPECT_EQ(Shown(*wrapped), sentence) << "every word, in order";
        const float size = wrapped->lines.front()->fontSize;
        EXPECT_LT(size, previous) << "each longer sentence is set smaller";
        EXPECT_GE(size, 28.0f * WrappedText::SmallestShare);
        EXPECT_EQ(wrapped->lines.back()->fontSize, size) << "all lines alike";
        previous = size;
    }
    source->text = sentences[0];
    StepFrames(1);
    EXPECT_EQ(wrapped->lines.front()->fontSize, 28.0f) << "a short sentence is back at the lines' own size";
}

} // namespace
} // namespace game::test
