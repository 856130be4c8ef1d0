// Controller events become the game's keys; no controller needs to be plugged in for that.

#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "input/Gamepads.hpp"

#include <SDL2/SDL.h>

namespace engine::test {
namespace {

// Feeds hand-made SDL events through Gamepads into the fixture's Input and reads back which keys
// are held. One Gamepads lives for a whole test, so what earlier events left behind, such as a
// stick already pushed, carries over from call to call.
class GamepadsTest : public EngineTestFixture {
protected:
    void Button(Uint8 button, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        ev.cbutton.button = button;
        pads.Translate(ev, engine.GetInput());
    }
    void Stick(Sint16 x) {
        SDL_Event ev{};
        ev.type = SDL_CONTROLLERAXISMOTION;
        ev.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        ev.caxis.value = x;
        pads.Translate(ev, engine.GetInput());
    }
    // Dispatch comes first so that the key changes Translate passed on are taken in before they
    // are read. An IsHeld call right after a Held sees the same state and needs no second
    // Dispatch.
    bool Held(Key k) {
        engine.GetInput().Dispatch();
        return engine.GetInput().IsHeld(k);
    }
    Gamepads pads;
};

TEST_F(GamepadsTest, EachButtonIsItsOwnKeyAndTheMenuButtonsHoldTheirMeaningToo) {
    const struct {
        Uint8 button;
        Key pad;
        Key meaning; // Other: none
    } table[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::PadLeft, Key::Left},
                 {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::PadRight, Key::Right},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::PadUp, Key::Up},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::PadDown, Key::Down},
                 {SDL_CONTROLLER_BUTTON_A, Key::PadA, Key::Enter},
                 {SDL_CONTROLLER_BUTTON_B, Key::PadB, Key::Escape},
                 {SDL_CONTROLLER_BUTTON_X, Key::PadX, Key::Other},
                 {SDL_CONTROLLER_BUTTON_Y, Key::PadY, Key::Other},
                 {SDL_CONTROLLER_BUTTON_START, Key::PadStart, Key::Other},
                 {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::PadLeftShoulder, Key::Other}};
    for (const auto& row : table) {
        Button(row.button, true);
        EXPECT_TRUE(Held(row.pad)) << static_cast<int>(row.button);
        if (row.meaning != Key::Other) {
            EXPECT_TRUE(engine.GetInput().IsHeld(row.meaning)) << static_cast<int>(row.button);
        }
        EXPECT_FALSE(engine.GetInput().IsHeld(Key::P)) << "Start is no longer the keyboard's P";
        Button(row.button, false);
        EXPECT_FALSE(Held(row.pad)) << static_cast<int>(row.button);
        EXPECT_FALSE(engine.GetInput().IsHeld(row.meaning)) << static_cast<int>(row.button);
    }
}

// The push threshold lies between 12000 and 20000 and the release one between 5000 and 12000, so
// the same -12000 reads as free after rest and as held after a push. A tilt that trembles a little
// around either threshold then does not make the key flicker.
TEST_F(GamepadsTest, TheStickPushesPastOneThresholdAndLetsGoUnderALowerOne) {
    Stick(-12000);
    EXPECT_FALSE(Held(Key::Left)) << "a small tilt is not a push";
    Stick(-20000);
    EXPECT_TRUE(Held(Key::Left));
    Stick(-12000);
    EXPECT_TRUE(Held(Key::Left)) << "still held between the two thresholds";
    Stick(-5000);
    EXPECT_FALSE(Held(Key::Left));
    Stick(30000);
    EXPECT_TRUE(Held(Key::Right));
    Stick(0);
    EXPECT_FALSE(Held(Key::Right));
}

// Both sources hold Key::Left here. Letting go of the D-pad alone must leave it held, because the
// stick is still at -30000; the stick's return to 0 ends it.
TEST_F(GamepadsTest, DpadAndStickHoldingOneDirectionReleaseItOnlyWhenBothLetGo) {
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Stick(-30000);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_TRUE(Held(Key::Left));
    Stick(0);
    EXPECT_FALSE(Held(Key::Left));
}

// Translate answers false for a keyboard event, which tells the caller that it was not taken.
TEST_F(GamepadsTest, OtherEventsAreLeftToTheRestOfInput) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    EXPECT_FALSE(pads.Translate(ev, engine.GetInput()));
}

} // namespace
} // namespace engine::test
