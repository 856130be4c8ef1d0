// Controller events become the game's keys; no controller needs to be plugged in for that.

#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "input/Gamepads.hpp"

#include <SDL2/SDL.h>

namespace engine::test {
namespace {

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
    bool Held(Key k) {
        engine.GetInput().Dispatch();
        return engine.GetInput().IsHeld(k);
    }
    Gamepads pads;
};

TEST_F(GamepadsTest, ButtonsActAsTheGamesKeys) {
    const struct {
        Uint8 button;
        Key key;
    } table[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
                 {SDL_CONTROLLER_BUTTON_A, Key::Enter},        {SDL_CONTROLLER_BUTTON_B, Key::Escape},
                 {SDL_CONTROLLER_BUTTON_START, Key::P}};
    for (const auto& row : table) {
        Button(row.button, true);
        EXPECT_TRUE(Held(row.key)) << static_cast<int>(row.button);
        Button(row.button, false);
        EXPECT_FALSE(Held(row.key)) << static_cast<int>(row.button);
    }
}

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

TEST_F(GamepadsTest, DpadAndStickHoldingOneDirectionReleaseItOnlyWhenBothLetGo) {
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Stick(-30000);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_TRUE(Held(Key::Left));
    Stick(0);
    EXPECT_FALSE(Held(Key::Left));
}

TEST_F(GamepadsTest, OtherEventsAreLeftToTheRestOfInput) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    EXPECT_FALSE(pads.Translate(ev, engine.GetInput()));
}

} // namespace
} // namespace engine::test
