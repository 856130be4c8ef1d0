#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/gameservice/ScreenKit.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// The look the service's own screens share: a dimmed layer over the game, a card, titles, rows
// and buttons in the service's colours (not the game's).

#include "common/ModalLayer.hpp"
#include "common/UiKit.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/Label.hpp"

#include <functional>
#include <string>

namespace sdk::gameservice::kit {

/// The card behind a screen's content.
inline constexpr engine::Color CardColor{0.97f, 0.97f, 0.99f, 1.0f};
/// Body text.
inline constexpr engine::Color Ink{0.13f, 0.14f, 0.2f, 1.0f};
/// Secondary text (descriptions, locked entries).
inline constexpr engine::Color Muted{0.42f, 0.44f, 0.52f, 1.0f};
/// The service's own colour: titles, main buttons, unlocked marks.
inline constexpr engine::Color Accent{0.05f, 0.55f, 0.38f, 1.0f};
/// The background of the player's own leaderboard row.
inline constexpr engine::Color Highlight{1.0f, 0.86f, 0.36f, 1.0f};
/// The background of rows and secondary buttons.
inline constexpr engine::Color RowShade{0.9f, 0.91f, 0.95f, 1.0f};
/// Hints that something is wrong (an empty name).
inline constexpr engine::Color Warning{0.78f, 0.16f, 0.16f, 1.0f};

using common::Ui;
/// A plain rectangle of `color` on `ui` that takes no presses.
void Fill(engine::GameObject& ui, engine::Color color);
/// A text label on a new element that takes no presses.
engine::Label& Text(engine::GameObject& parent, const char* name, engine::Vec2 anchor, engine::Vec2 offset,
                    engine::Vec2 size, const std::string& text, float fontSize, engine::Color color,
                    engine::TextAlign align = engine::TextAlign::Center);
/// A flat button with a caption; `onClick` must hold only weak handles to what it touches.
engine::GameObject& Button(engine::GameObject& parent, const char* name, engine::Vec2 anchor,
                           engine::Vec2 offset, engine::Vec2 size, const std::string& caption,
                           engine::Color back, engine::Color ink, std::function<void()> onClick);
/// A screen's Close button, named `name`, at its card's top right; keys and a controller reach it.
template <class Screen>
engine::GameObject& CloseButton(engine::GameObject& card, const char* name, engine::Handle<Screen> screen) {
    engine::GameObject& close = Button(card, name, {1.0f, 1.0f}, {-100.0f, -42.0f}, {160.0f, 60.0f},
                                       engine::Tr("Close"), Accent, {1.0f, 1.0f, 1.0f, 1.0f}, [screen] {
                                           if (Screen* s = screen.Get()) {
                                               s->Close();
                                           }
                                       });
    close.AddComponent<engine::Focusable>();
    return close;
}
/// The dimmed backdrop and the centred card of a screen on `layer`; answers the card.
engine::GameObject& Card(engine::GameObject& layer, engine::Vec2 size);

/// A screen just opened: the component on its layer's object, and the card its content goes on.
template <class Screen> struct Opened {
    Screen& screen;
    engine::GameObject& card;
};
/// Opens a layer named `name` over the game with a card of `cardSize` and a `Screen` on it. The screen
/// is on show while its layer is open (common::ModalLayer::Showing, IsOpen, CloseUnder).
template <class Screen> Opened<Screen> OpenScreen(const char* name, engine::Vec2 cardSize) {
    engine::GameObject& root = common::ModalLayer::Open(name).Object();
    engine::GameObject& card = Card(root, cardSize);
    return {root.AddComponent<Screen>(), card};
}

} // namespace sdk::gameservice::kit
