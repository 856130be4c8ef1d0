#include "tests/game/GameTestFixture.hpp"

#include "engine/store/Preferences.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/SavedData.hpp"

namespace game::test {
namespace {

class DataSaverTest : public GameTestFixture {
protected:
    DataSaver* saver = nullptr;
    void SetUp() override {
        OpenScene(
            [this](engine::Scene& s) { saver = &s.CreateObject("DataSaver").AddComponent<DataSaver>(); });
    }
    engine::Preferences& Prefs() { return engine.Prefs(); }
};

TEST_F(DataSaverTest, AbsentOrEmptyKeysGiveNoRecord) {
    EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData"));
    Prefs().SetString("SavedData", "");
    EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData"));
}

TEST_F(DataSaverTest, RecordsRoundTripThroughTheStore) {
    SavedData data;
    data.Gold = 1234567890123LL;
    data.CurrentMission = 7;
    data.Characters = {SavedCharacter{2}, SavedCharacter{4}};
    saver->SaveClass(data, "SavedData");
    const auto back = saver->LoadClass<SavedData>("SavedData");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Gold, 1234567890123LL);
    EXPECT_EQ(back->CurrentMission, 7);
    ASSERT_EQ(back->Characters.size(), 2u);
    EXPECT_EQ(back->Characters[1].id, 4);

    saver->SaveClass(AdImpressions{}, "AdImpressions");
    const std::string text = Prefs().GetString("AdImpressions");
    EXPECT_EQ(text.find("Date"), std::string::npos) << "a fresh record has no dates";
    EXPECT_NE(text.find("<GoogleInterstitalImpressions>0</GoogleInterstitalImpressions>"), std::string::npos);
}

TEST_F(DataSaverTest, AnUnreadableRecordIsKeptAsideAndReadsAsNone) {
    const std::string broken = "<?xml version=\"1.0\"?><SavedData><Gold>900</Gol></SavedData>";
    Prefs().SetString("SavedData", broken);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unreadable"), std::string::npos);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
    EXPECT_EQ(Prefs().GetString(DataSaver::BackupKey("SavedData")), broken);
    EXPECT_EQ(Prefs().GetString("SavedData"), broken) << "loading never overwrites";

    // The game goes on with a new record; the damaged text is still kept aside.
    saver->SaveClass(SavedData{}, "SavedData");
    EXPECT_EQ(saver->LoadClass<SavedData>("SavedData")->Gold, 500);
    EXPECT_EQ(Prefs().GetString(DataSaver::BackupKey("SavedData")), broken);
}

TEST_F(DataSaverTest, WrongRootOrBadNumbersAreUnreadableToo) {
    const char* cases[] = {
        "<?xml version=\"1.0\" encoding=\"utf-16\"?><AdImpressions><Gold>1</Gold></AdImpressions>",
        "<?xml version=\"1.0\" encoding=\"utf-16\"?><SavedData><Gold>lots</Gold></SavedData>",
        "<?xml version=\"1.0\" "
        "encoding=\"utf-16\"?><SavedData><CurrentMission>99999999999</CurrentMission></SavedData>",
    };
    int copy = 0;
    for (const char* text : cases) {
        Prefs().SetString("SavedData", text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData")) << text;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Prefs().GetString(DataSaver::BackupKey("SavedData", ++copy)), text);
    }
}

TEST_F(DataSaverTest, ABackupNeverReplacesAnEarlierBackupOfAnotherText) {
    const std::string first = "<SavedData><Gold>1</Gol></SavedData>";
    const std::string second = "<SavedData><Gold>2</Gold>";
    for (const std::string& text : {first, first, second, second, first}) {
        Prefs().SetString("SavedData", text);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData"));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(DataSaver::BackupKey("SavedData"), "SavedData.unreadable");
    EXPECT_EQ(DataSaver::BackupKey("SavedData", 2), "SavedData.unreadable.2");
    EXPECT_EQ(Prefs().GetString("SavedData.unreadable"), first);
    EXPECT_EQ(Prefs().GetString("SavedData.unreadable.2"), second);
    EXPECT_FALSE(Prefs().HasKey("SavedData.unreadable.3")) << "a text seen again is kept once";
}

TEST_F(DataSaverTest, MovesItselfToThePersistentScene) {
    StepFrames(1);
    EXPECT_EQ(saver->Object().GetScene(), &engine.Scenes().Persistent());
}

} // namespace
} // namespace game::test
