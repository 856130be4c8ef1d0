/*
 * Runs the effects and music switches end to end and checks them against the stored "sound" and
 * "music" preferences, the audio device's play log and the button icons. Each test opens a scene
 * through OpenLevel or OpenMenu, which write the starting preferences before the components are
 * created and then step a frame, so what is checked is the state after start-up. The fixtures keep
 * raw pointers to the objects built there, and these are usable only once a scene has been opened.
 * The effect checks share one log that has to be emptied between presses.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/core/Transform.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/audio/ToggleSounds.hpp"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

class SoundManagerTest : public GameTestFixture {
protected:
    /// The sound manager with its four sources (music loops); `sound` and `music` are stored first.
    void OpenLevel(std::optional<int32_t> sound, std::optional<int32_t> music = std::nullopt,
                   bool withMusic = true) {
        // An empty optional writes no key at all, which is how a first start is reproduced;
        // storing 0 instead would mean "switched off".
        if (sound) {
            engine.Prefs().SetInt("sound", *sound);
        }
        if (music) {
            engine.Prefs().SetInt("music", *music);
        }
        OpenScene([this, withMusic](engine::Scene& scene) {
            engine::GameObject& object = scene.CreateObject("Sounds");
            sounds = &object.AddComponent<SoundManager>();
            // Without music both the manager's field and the fixture's own pointer stay unset, so
            // a test passing false must not touch musicSource.
            if (withMusic) {
                musicSource = &Source(object, "music");
                musicSource->loop = true;
                sounds->musicSource = musicSource;
            }
            sounds->CollectObjectSound = &Source(object, "collect");
            sounds->ExplodeSound = &Source(object, "explode");
            sounds->CollectObjectSound2 = &Source(object, "chest");
        });
        StepFrames(1);
    }

    // The clip's name is what the play log reports, so it doubles as the word tests expect to
    // hear. The eight zero samples are only there to give the clip some content.
    static engine::AudioSource& Source(engine::GameObject& object, const std::string& clip) {
        auto& source = object.CreateChild(clip).AddComponent<engine::AudioSource>();
        source.clip = std::make_shared<engine::AudioClip>(clip, std::vector<int16_t>(8, 0));
        return source;
    }

    /// Plays the three effects and answers what was heard (and clears the log).
    std::vector<std::string> HearEffects() {
        // Sounds from start-up or from an earlier press would otherwise be counted among the
        // effects.
        engine.Audio().ClearLog();
        sounds->PlayCollectSound();
        sounds->PlayExplodeSound();
        sounds->PlayCollectSound2();
        return Heard();
    }

    // Copies the log before clearing it, so a second call answers only what was played in between.
    std::vector<std::string> Heard() {
        std::vector<std::string> heard = engine.Audio().PlayLog();
        engine.Audio().ClearLog();
        return heard;
    }

    // Same order as the calls in HearEffects, because the vectors are compared element by element.
    const std::vector<std::string> AllEffects{"collect", "explode", "chest"};
    SoundManager* sounds = nullptr;
    engine::AudioSource* musicSource = nullptr;
};

// `stored` empty means the key is missing before the start. `storedAfter` shows that the start
// writes only a missing key: 2 stays 2 and -1 stays -1, though both count as off.
struct StartCase {
    const char* name;
    std::optional<int32_t> stored;
    bool effectsOn;
    int32_t storedAfter;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of StartCase.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundStartTest : public SoundManagerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SoundStartTest, StartTakesTheStoredEffectsSwitch) {
    const StartCase& c = GetParam();
    OpenLevel(c.stored);
    EXPECT_EQ(sounds->Sound, c.effectsOn);
    EXPECT_EQ(sounds->SoundState(), c.effectsOn);
    EXPECT_EQ(engine.Prefs().GetInt("sound"), c.storedAfter);
    EXPECT_EQ(HearEffects(), c.effectsOn ? AllEffects : std::vector<std::string>{});
    // The music source is left to its own settings; a missing music switch is stored as on.
    EXPECT_FALSE(musicSource->IsPlaying());
    // The fallback of -1 tells a missing key apart from a stored 0 or 1.
    EXPECT_EQ(engine.Prefs().GetInt("music", -1), 1);
    EXPECT_TRUE(sounds->MusicState());
}

// The last argument builds the test names from the case names, so these must be unique and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, SoundStartTest,
    ::testing::Values(StartCase{"FirstStart", std::nullopt, true, 1}, StartCase{"StoredOn", 1, true, 1},
                      StartCase{"StoredOff", 0, false, 0}, StartCase{"OddValueCountsAsOff", 2, false, 2},
                      StartCase{"NegativeCountsAsOff", -1, false, -1}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A missing key starts as on, so the first press switches off, stores 0 and is silent; the second
// stores 1 and plays "chest" once as the sample.
TEST_F(SoundManagerTest, TurningEffectsOnPlaysOneSampleAndOffPlaysNothing) {
    OpenLevel(std::nullopt);
    engine.Audio().ClearLog();
    sounds->ToggleSound();
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(sounds->Sound);
    EXPECT_EQ(engine.Prefs().GetInt("sound"), 0);
    EXPECT_TRUE(HearEffects().empty());

    sounds->ToggleSound();
    EXPECT_EQ(Heard(), std::vector<std::string>{"chest"});
    EXPECT_TRUE(sounds->Sound);
    EXPECT_EQ(engine.Prefs().GetInt("sound"), 1);
    EXPECT_EQ(HearEffects(), AllEffects);
}

// 7 counts as off, so the press must give on and store exactly 1, not keep the odd number.
TEST_F(SoundManagerTest, OddStoredValueTurnsOnAtTheFirstPress) {
    OpenLevel(7);
    sounds->ToggleSound();
    EXPECT_TRUE(sounds->Sound);
    EXPECT_EQ(engine.Prefs().GetInt("sound"), 1);
}

TEST_F(SoundManagerTest, MusicPlaysOnWithEffectsOff) {
    OpenLevel(1);
    sounds->ToggleMusic();
    ASSERT_TRUE(musicSource->IsPlaying());
    sounds->ToggleSound();
    // The source loops, which matters here: a clip of eight samples could otherwise end by itself
    // within these frames.
    StepFrames(5);
    EXPECT_TRUE(musicSource->IsPlaying());
    EXPECT_TRUE(HearEffects().empty());
}

// `playingBefore` and `storedBefore` may disagree on purpose; the expected result depends on the
// first alone.
struct MusicCase {
    const char* name;
    bool playingBefore;
    std::optional<int32_t> storedBefore;
    bool playingAfter;
    int32_t storedAfter;
};

void PrintTo(const MusicCase& c, std::ostream* os) {
    *os << c.name;
}

class MusicSwitchTest : public SoundManagerTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicSwitchTest, TheSwitchFollowsWhatIsHeardNotWhatIsStored) {
    const MusicCase& c = GetParam();
    OpenLevel(1, c.storedBefore);
    // Started directly on the source, after start-up, so the stored value is not brought into
    // line. In the cases without a key the start has already stored 1 by now.
    if (c.playingBefore) {
        musicSource->Play();
    }
    // Silent with 1 stored gives playing and 1 again; a switch that flipped the stored value would
    // give 0 here.
    sounds->ToggleMusic();
    EXPECT_EQ(musicSource->IsPlaying(), c.playingAfter);
    EXPECT_EQ(engine.Prefs().GetInt("music", -1), c.storedAfter);
    EXPECT_EQ(sounds->MusicState(), c.storedAfter == 1);
}

INSTANTIATE_TEST_SUITE_P(
    States, MusicSwitchTest,
    ::testing::Values(MusicCase{"SilentWithoutKeyStarts", false, std::nullopt, true, 1},
                      MusicCase{"SilentWhileStoredOnStartsAndStoresOnAgain", false, 1, true, 1},
                      MusicCase{"PlayingWithoutKeyStops", true, std::nullopt, false, 0},
                      MusicCase{"PlayingWhileStoredOffStops", true, 0, false, 0},
                      MusicCase{"PlayingStops", true, 1, false, 0}),
    [](const ::testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, MusicSwitchWithoutMusicSourceDoesNothing) {
    OpenLevel(1, std::nullopt, false);
    sounds->ToggleMusic();
    EXPECT_EQ(engine.Prefs().GetInt("music", -1), 1) << "the start-up value, untouched by the press";
}

TEST_F(SoundManagerTest, ManagerSurvivesSceneLoads) {
    OpenLevel(1);
    // The other scene is empty, so an instance found after the load can only be the one carried
    // over.
    engine.Scenes().Register("Other", [](engine::Scene&) {});
    engine.Scenes().LoadScene("Other");
    StepFrames(2);
    EXPECT_EQ(SoundManager::Instance(), sounds);
}

/// Icon sprites of the switch buttons.
const std::vector<std::string> SoundIcons{"ui/sound-on.svg", "ui/sound-off.svg"};
// In both icon lists element 0 is the picture for on and element 1 the one for off.
const std::vector<std::string> MusicIcons{"ui/music-on.svg", "ui/music-off.svg"};
constexpr engine::Color Tint{0.2f, 0.4f, 0.6f, 1.0f};

class ToggleSoundsTest : public SoundManagerTest {
protected:
    /// The sound manager's scene plus a switch set with one icon per switch.
    void OpenMenu(bool selfControl, std::vector<std::string> soundSprites = SoundIcons) {
        // Only "sound" is stored; "music" stays missing so that the creation test can see which
        // icon that gives.
        engine.Prefs().SetInt("sound", 1);
        OpenScene([this, selfControl, soundSprites](engine::Scene& scene) {
            engine::GameObject& object = scene.CreateObject("Sounds");
            sounds = &object.AddComponent<SoundManager>();
            musicSource = &Source(object, "music");
            musicSource->loop = true;
            sounds->musicSource = musicSource;
            sounds->CollectObjectSound2 = &Source(object, "chest");

            // This sprite is in neither icon list, so an icon nobody has touched can be
            // recognised.
            soundIcon = &scene.CreateObject("SoundIcon").AddComponent<engine::Image>("ui/scene.svg");
            musicIcon = &scene.CreateObject("MusicIcon").AddComponent<engine::Image>("ui/scene.svg");
            toggles = &scene.CreateObject("Switches").AddComponent<ToggleSounds>();
            // The switch set gets its settings after it is added but before the first frame, and
            // the icons shown at creation depend on them.
            toggles->SelfControlButton = selfControl;
            toggles->SoundButtonImage = {soundIcon};
            toggles->SoundPresetImages = soundSprites;
            toggles->MusicButtonImage = {musicIcon};
            toggles->MusicPresetImages = MusicIcons;
            toggles->IconColor = Tint;
        });
        StepFrames(1);
    }

    float MusicIconScale() const { return musicIcon->GetTransform().LocalScale().x; }

    ToggleSounds* toggles = nullptr;
    engine::Image* soundIcon = nullptr;
    engine::Image* musicIcon = nullptr;
};

TEST_F(ToggleSoundsTest, CreationShowsTheStoredSwitches) {
    OpenMenu(true);
    EXPECT_EQ(soundIcon->sprite, SoundIcons[0]);
    EXPECT_EQ(musicIcon->sprite, MusicIcons[1]); // "music" was never stored
    EXPECT_EQ(soundIcon->color, Tint);
    EXPECT_EQ(musicIcon->color, Tint);
    EXPECT_FLOAT_EQ(MusicIconScale(), 1.4f);
    EXPECT_FLOAT_EQ(soundIcon->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(ToggleSoundsTest, CreationWithoutSelfControlLeavesTheIcons) {
    OpenMenu(false);
    EXPECT_EQ(soundIcon->sprite, "ui/scene.svg");
    EXPECT_EQ(musicIcon->sprite, "ui/scene.svg");
    EXPECT_FLOAT_EQ(MusicIconScale(), 1.0f);
}

// Self control is off here, so the icons change through the presses alone.
TEST_F(ToggleSoundsTest, PressesFlipTheSwitchesAndTheirIcons) {
    OpenMenu(false);
    toggles->ToggleSound();
    EXPECT_FALSE(sounds->Sound);
    EXPECT_EQ(soundIcon->sprite, SoundIcons[1]);
    toggles->ToggleSound();
    EXPECT_EQ(soundIcon->sprite, SoundIcons[0]);

    toggles->ToggleMusic();
    EXPECT_TRUE(musicSource->IsPlaying());
    EXPECT_EQ(musicIcon->sprite, MusicIcons[0]);
    EXPECT_FLOAT_EQ(MusicIconScale(), 1.4f);
    toggles->ToggleMusic();
    EXPECT_EQ(musicIcon->sprite, MusicIcons[1]);
    // Still 1.4 after a second press: the scale is set, not multiplied, which would have given
    // 1.96.
    EXPECT_FLOAT_EQ(MusicIconScale(), 1.4f);
}

TEST_F(ToggleSoundsTest, MissingIconSpriteKeepsTheOldOneButStillTints) {
    OpenMenu(true, {SoundIcons[0]});
    // Resets the colour that creation applied, so the tint checked below must come from the press.
    soundIcon->color = engine::Color{};
    toggles->ToggleSound(); // effects off: element 1 is missing
    EXPECT_EQ(soundIcon->sprite, SoundIcons[0]);
    EXPECT_EQ(soundIcon->color, Tint);
}

} // namespace
} // namespace game::test
