/*
 * Builds the tutorial: a stack of illustrated slides on one canvas, with a skip and a next button
 * below them. A table of pages drives it; each row gives a title, a line of text and a function
 * that draws the picture. For each row the common frame is made first, then the row's function
 * fills the card inside it, and the finished slide is handed to the TutorialManager in page order.
 * The manager must exist before the loop and the buttons, as both refer to it.
 */
#include "engine/core/Engine.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/menus/TutorialManager.hpp"
#include "game/objects/ViewFraming.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace game {

namespace {
using engine::GameObject;
using engine::Vec2;

// Reference pixels. Each slide is a picture (a small window onto a level with the game's own art
// placed in it) over one line of text.
constexpr Vec2 SlideSize{880.0f, 500.0f};
constexpr Vec2 CardSize{780.0f, 330.0f};
constexpr float CardGround = 60.0f; // the card's ground line, from its bottom edge
constexpr Vec2 CharacterSize{74.0f, 96.0f};
constexpr float CrateSize = 44.0f;

// A piece of art in the card: `at` is the centre, measured from the middle of the card's ground line.
engine::Image& Piece(GameObject& card, const std::string& name, const std::string& sprite, Vec2 at, Vec2 size,
                     float opacity = 1.0f) {
    // Anchored to the middle of the card's bottom edge; adding CardGround makes y = 0 the ground
    // line, so callers never deal with the card's own edge.
    GameObject& o = kit::MakeUi(card, name, {0.5f, 0.0f}, {at.x, CardGround + at.y}, size);
    engine::Image& image = kit::AddImage(o, sprite, {1.0f, 1.0f, 1.0f, opacity});
    // The art is decoration and must not take pointer input.
    o.GetComponent<engine::UiElement>()->raycastTarget = false;
    return image;
}

// Stands a character on the ground line: the centre goes up by half the height, so at 96 tall it
// sits at y = 48 and the feet are at 0.
void Character(GameObject& card, const std::string& sprite, float x, float opacity = 1.0f) {
    Piece(card, "Character", sprite, {x, CharacterSize.y * 0.5f}, CharacterSize, opacity);
}

// A crate, bomb or gem falling: the object with speed lines above it.
void Falling(GameObject& card, const std::string& sprite, Vec2 at, float size) {
    // The trail scales with the object and reaches a tenth of its size into it, so no gap shows. A
    // crate of 44 at y = 200 has its top at 222, while its trail runs from 217.6 to 266.
    Piece(card, "Trail", "art/tutorial_trail.svg", {at.x, at.y + size * 0.95f}, {size * 0.5f, size * 1.1f},
          0.8f);
    Piece(card, "Falling", sprite, at, {size, size});
}

// The text of a slide: as large as fits its line, up to `largest`.
void Caption(GameObject& slide, const std::string& text, float largest) {
    constexpr float room = 820.0f;
    // Measured once at size 100 to get the width per unit of font size, taking width to grow in
    // step with size. A translation 3000 wide at 100 gives 30, so the size becomes 820 / 30 =
    // 27.3; one 2000 wide would allow 41 and is held to `largest`, 36.
    const float perPixel = engine::Engine::Current().Metrics().OutlinedWidth(text, 100.0f) / 100.0f;
    GameObject& line = kit::MakeUi(slide, "Text", {0.5f, 0.0f}, {0.0f, 62.0f}, {room, 70.0f});
    kit::AddLabel(line, text, std::min(largest, room / perPixel), kit::Cream);
}

// Makes the frame the slides share: panel, title, page mark, empty picture card and caption.
// `number` counts from 1, as it is shown to the player ("1/4") and also names the object.
GameObject& Slide(GameObject& canvas, int number, int count, const std::string& title,
                  const std::string& text) {
    GameObject& slide =
        kit::MakeUi(canvas, "Slide" + std::to_string(number), {0.5f, 0.5f}, {0.0f, 6.0f}, SlideSize);
    kit::AddImage(slide, "art/panel.svg").preserveAspect = false;
    GameObject& heading = kit::MakeUi(slide, "Title", {0.5f, 1.0f}, {-60.0f, -36.0f}, {620.0f, 50.0f});
    kit::AddLabel(heading, title, 40.0f, kit::Gold);
    GameObject& page = kit::MakeUi(slide, "Page", {1.0f, 1.0f}, {-70.0f, -36.0f}, {100.0f, 44.0f});
    kit::AddLabel(page, std::to_string(number) + "/" + std::to_string(count), 30.0f, kit::White);
    // The card's top edge lies 68 below the slide's top and its bottom edge at 398. That leaves
    // 102 of the slide's 500 for the caption, whose line spans 27 to 97 from the bottom; a taller
    // card would run into it.
    GameObject& card =
        kit::MakeUi(slide, "Picture", {0.5f, 1.0f}, {0.0f, -68.0f - CardSize.y * 0.5f}, CardSize);
    kit::AddImage(card, "art/tutorial_card.svg").preserveAspect = false;
    card.GetComponent<engine::UiElement>()->raycastTarget = false;
    Caption(slide, text, 36.0f);
    return slide;
}

// Finds the card by the name Slide gives it. The result is dereferenced unchecked, so the two
// names must change together.
GameObject& Card(GameObject& slide) {
    return *slide.FindChild("Picture");
}

// A picture of a button, not one that can be pressed. The icon is 0.62 of the button's size and
// raised slightly: on an 84 button it is about 52 wide and 2.5 above the centre.
void RoundButtonPiece(GameObject& card, const char* icon, Vec2 at, float size) {
    Piece(card, "Button", "art/button_round.svg", at, {size, size});
    Piece(card, "Icon", icon, {at.x, at.y + size * 0.03f}, {size * 0.62f, size * 0.62f});
}

void MoveSlide(GameObject& card) {
    // Walking right: the character where it was a moment ago, fainter.
    Character(card, "art/char_sleepy_walk1.svg", -150.0f, 0.3f);
    Character(card, "art/char_sleepy_walk2.svg", -60.0f, 0.6f);
    Character(card, "art/char_sleepy_walk1.svg", 30.0f);
    RoundButtonPiece(card, "art/icon_left.svg", {-320.0f, 10.0f}, 84.0f);
    RoundButtonPiece(card, "art/icon_right.svg", {-220.0f, 10.0f}, 84.0f);
}

void CatchSlide(GameObject& card) {
    Piece(card, "Character", "art/char_sleepy_carry.svg", {-40.0f, CharacterSize.y * 0.5f}, CharacterSize);
    for (int i = 0; i < 3; ++i) {
        // The lowest crate sinks 6 into the top of the character's frame, and the others rest on
        // each other without gaps: the centres are at 112, 156 and 200.
        const float y = CharacterSize.y - 6.0f + CrateSize * (0.5f + static_cast<float>(i));
        Piece(card, "Crate", CrateArt(), {-40.0f, y}, {CrateSize, CrateSize});
    }
    Falling(card, CrateArt(), {120.0f, 200.0f}, CrateSize);
    Falling(card, CrateArt(), {-240.0f, 150.0f}, CrateSize);
}

void BombSlide(GameObject& card) {
    Character(card, "art/char_sleepy_idle.svg", 40.0f);
    Falling(card, BombArt(), {-120.0f, 170.0f}, 56.0f);
    Piece(card, "Explosion", "art/explosion.svg", {-280.0f, 40.0f}, {96.0f, 96.0f});
    Falling(card, BonusArt(), {190.0f, 120.0f}, 56.0f);
    // Piece makes images only, so this label is placed directly and has to add CardGround itself.
    // That puts it level with the gem at y = 120.
    GameObject& plus = kit::MakeUi(card, "Plus", {0.5f, 0.0f}, {250.0f, CardGround + 120.0f}, {70.0f, 44.0f});
    kit::AddLabel(plus, "+1", 34.0f, kit::Gold);
    // Two full hearts and an empty one, at x = 250, 298 and 346. The last ends at 368, inside the
    // card's half width of 390.
    for (int i = 0; i < 3; ++i) {
        const float x = 250.0f + 48.0f * static_cast<float>(i);
        const char* heart = i < 2 ? "art/heart_full.svg" : "art/heart_empty.svg";
        Piece(card, "Heart", heart, {x, 214.0f}, {44.0f, 44.0f});
    }
}

void DepositSlide(GameObject& card) {
    Piece(card, "Character", "art/char_sleepy_carry.svg", {-60.0f, CharacterSize.y * 0.5f}, CharacterSize);
    Piece(card, "Chest", "art/chest_open.svg", {170.0f, 48.0f}, {118.0f, 96.0f});
    // The stack on its way into the chest, in an arc.
    const Vec2 flight[] = {{-10.0f, 150.0f}, {50.0f, 186.0f}, {110.0f, 170.0f}, {150.0f, 120.0f}};
    for (const Vec2& at : flight) {
        Piece(card, "Crate", CrateArt(), at, {CrateSize * 0.9f, CrateSize * 0.9f});
    }
    GameObject& combo =
        kit::MakeUi(card, "Combo", {0.5f, 0.0f}, {230.0f, CardGround + 200.0f}, {120.0f, 60.0f});
    kit::AddLabel(combo, "x4", 52.0f, kit::Gold);
    RoundButtonPiece(card, "art/icon_deposit.svg", {320.0f, 10.0f}, 90.0f);
}

} // namespace

void BuildTutorialScene(engine::Scene& scene) {
    engine::Camera& camera =
        kit::MakeCamera(scene, {0.0f, 0.0f, -10.0f}, layout::CameraHalfHeight, {0.55f, 0.8f, 0.95f, 1.0f});
    const engine::Vec2 view{layout::ViewHalfWidth * 2.0f, layout::CameraHalfHeight * 2.0f};
    // The framing component holds a pointer to the background sprite, so the sprite has to stay in
    // the scene as long as the component uses it.
    camera.Object().AddComponent<ViewFraming>().Background =
        &kit::MakeSprite(scene, "Background", "art/menu_background.svg", view, {0, 0, 0}, "Background", 0);
    GameObject& canvas = kit::MakeCanvas(scene);
    auto& tutorial = scene.CreateObject("TutorialManager").AddComponent<TutorialManager>();

    struct Page {
        const char* title;
        const char* text;
        void (*draw)(GameObject& card);
    };
    // The rows are the pages in the order shown. They hold the untranslated texts; engine::Tr is
    // applied in the loop below, when the slides are built.
    const Page pages[] = {
        {engine::TrLater("Move"), engine::TrLater("Hold the arrow buttons to walk left and right"),
         MoveSlide},
        {engine::TrLater("Catch and stack"),
         engine::TrLater("Catch the falling crates and stack them up high"), CatchSlide},
        {engine::TrLater("Bombs and hearts"),
         engine::TrLater("Dodge bombs and don't drop crates: each costs a heart"), BombSlide},
        {engine::TrLater("Deposit for a combo"),
         engine::TrLater("At the chest, press deposit: more crates, bigger combo!"), DepositSlide},
    };
    // Taken from the table, so a new row also corrects the total in every page mark.
    const int count = static_cast<int>(std::size(pages));
    for (int i = 0; i < count; ++i) {
        GameObject& slide =
            Slide(canvas, i + 1, count, engine::Tr(pages[i].title), engine::Tr(pages[i].text));
        pages[i].draw(Card(slide));
        // Drawn first and then switched off, so the first slide alone is visible at the start.
        slide.SetActive(i == 0);
        tutorial.Images.emplace_back(&slide);
    }

    using Keys = std::vector<engine::Key>;
    GameObject& skip = kit::MakeButton(canvas, "SkipButton", {0.0f, 0.0f}, {150.0f, 56.0f}, {230.0f, 86.0f},
                                       "art/button_red.svg", engine::Tr("SKIP"),
                                       kit::Bind(tutorial, &TutorialManager::SkippAll));
    skip.AddComponent<engine::KeyShortcut>(Keys{engine::Key::Escape});
    GameObject& next = kit::MakeButton(canvas, "NextButton", {1.0f, 0.0f}, {-160.0f, 56.0f}, {250.0f, 88.0f},
                                       "art/button_green.svg", engine::Tr("NEXT"),
                                       kit::Bind(tutorial, &TutorialManager::Next), "art/icon_play.svg");
    next.AddComponent<engine::KeyShortcut>(Keys{engine::Key::Enter, engine::Key::Space, engine::Key::Right});
    // The manager gets the label itself so it can change the button's text. This relies on the
    // button having a child named "Caption" that carries a Label.
    tutorial.NextButtonText = next.FindChild("Caption")->GetComponent<engine::Label>();
}

} // namespace game
