/*
 * Checks how progress records are written to and read from the preferences store, and what becomes
 * of stored values that cannot be read. The first fixture opens a scene with a DataSaver; the
 * second runs an engine over a database file, so that a second connection can store other kinds of
 * value or hold the write lock. The tests put something under "SavedData", load, update or ensure
 * it, then compare the store, the backup keys and the captured error output.
 */
#include "tests/game/GameTestFixture.hpp"
#include "tests/game/flow/FileStore.hpp"

#include "engine/store/Preferences.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/SavedData.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saver->LoadClass<SavedData>("SavedData"));
    testing::internal::GetCapturedStderr();
}

TEST_F(DataSaverTest, RecordsRoundTripThroughTheStore) {
    SavedData data;
    // Too large for 32 bits (the limit is 2,147,483,647), so a narrowing anywhere on the way
    // through the text would show.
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
    // The first line break is the last character, hence one line. An empty string would pass as
    // well, because size() - 1 wraps round to npos; the check for "unreadable" rules that out.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
    EXPECT_EQ(Prefs().GetString(DataSaver::BackupKey("SavedData")), broken);
    EXPECT_EQ(Prefs().GetString("SavedData"), broken) << "loading never overwrites";

    // The game goes on with a new record; the damaged text is still kept aside.
    saver->SaveClass(SavedData{}, "SavedData");
    EXPECT_EQ(saver->LoadClass<SavedData>("SavedData")->Gold, 500);
    EXPECT_EQ(Prefs().GetString(DataSaver::BackupKey("SavedData")), broken);
}

TEST_F(DataSaverTest, WrongRootOrBadNumbersAreUnreadableToo) {
    // These texts are well-formed XML and fail on their content: a root that is not SavedData, a
    // value that is no number, and 99999999999, which is beyond the 32-bit range.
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
    // The first text goes to the plain backup key and its repeat adds nothing; the second goes to
    // number 2 and its repeat adds nothing. The final return to the first text shows that a new
    // text is compared with the earlier backups too, not just the latest.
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

TEST_F(DataSaverTest, AChangeOfTheProgressStartsFromTheStoredRecordOrAFreshOne) {
    std::vector<int64_t> seen;
    const auto addTen = [&](SavedData& data) {
        seen.push_back(data.Gold);
        data.Gold += 10;
        return true;
    };
    EXPECT_TRUE(DataSaver::UpdateProgress("ten gold", addTen));
    EXPECT_TRUE(DataSaver::UpdateProgress("ten gold", addTen));
    // Nothing is stored at first, so the first call starts from the fresh record's 500 and stores
    // 510; the second starts from that and stores 520.
    EXPECT_EQ(seen, (std::vector<int64_t>{500, 510}));
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 520);
    // Declining stores nothing over a stored record, but a fresh one is always stored.
    Prefs().SetString("SavedData", engine::WriteRecord(SavedData{}) + " ");
    // The trailing space makes the stored text differ from what WriteRecord gives, so a rewrite of
    // the same record would be noticed. Declining still returns true: it is not a failure.
    EXPECT_TRUE(DataSaver::UpdateProgress("nothing", [](SavedData&) { return false; }));
    EXPECT_EQ(Prefs().GetString("SavedData"), engine::WriteRecord(SavedData{}) + " ");
}

TEST_F(DataSaverTest, MovesItselfToThePersistentScene) {
    StepFrames(1);
    EXPECT_EQ(saver->Object().GetScene(), &engine.Scenes().Persistent());
}

// What the store holds under "SavedData" when it is no record text: each is kept aside as it was, with
// one line, before a fresh record takes its place; text a later release wrote is kept in the record.
class UnreadableProgressTest : public testing::Test {
protected:
    // The order of the members matters: `file` is declared first, so it is set by the time the
    // engine opens its store from it.
    UnreadableProgressTest() : file(StoreFile("cratefall-datasaver-")), engine(FileStoreDef(file)) {}
    ~UnreadableProgressTest() override { std::filesystem::remove_all(file.parent_path()); }

    /// Stores `sql` (an SQL value) under "SavedData" as another program would.
    void StoreRaw(const std::string& sql) {
        // `sql` goes into the statement unquoted, so the caller's literal chooses the kind: 1234
        // is an integer, 12.5 a real, '...' a text and x'...' a blob. The connection is closed
        // before the return, so it holds no lock when the engine writes.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        const std::string statement = "INSERT OR REPLACE INTO preferences VALUES ('SavedData', " + sql + ")";
        EXPECT_EQ(sqlite3_exec(other, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }

    std::filesystem::path file;
    engine::Engine engine;
};

TEST_F(UnreadableProgressTest, AnyValueThatIsNoRecordIsKeptAsideBeforeAFreshRecordIsStored) {
    const struct {
        const char* sql;
        const char* why;
    } cases[] = {
        {"1234", "a number"},
        {"x'3c53617665644461746120'", "not text"},
        {"''", "empty text"},
        {"12.5", "not text"},
        {"'<SavedData><Gold>900</Gol></SavedData>'", "not well-formed"},
    };
    int copy = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        StoreRaw(c.sql);
        const std::string backup = DataSaver::BackupKey("SavedData", ++copy);
        // The copy must be taken before EnsureProgress replaces the value; SameValue then compares
        // the backup with it, whatever kind was stored.
        engine.Prefs().CopyValue("SavedData", "as stored");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(DataSaver::EnsureProgress());
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find(backup), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_TRUE(engine.Prefs().SameValue(backup, "as stored")) << "kept as it was";
        EXPECT_EQ(DataSaver::LoadProgress().Gold, 500) << "a fresh record in its place";
    }
}

TEST_F(UnreadableProgressTest, ABackupThatCannotBeWrittenLeavesTheValueAsItWas) {
    StoreRaw("1234");
    // Created after StoreRaw, whose own insert would fail against the held lock. Until LetGo, the
    // engine's writes give up after FileStoreDef's short wait.
    SecondProgram other(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DataSaver::EnsureProgress());
    // The lock keeps out writers, not readers, so the value is still read and found to be no
    // record. Each of the two calls adds one of the lines counted below.
    EXPECT_FALSE(DataSaver::LoadClass<SavedData>("SavedData")) << "reading goes on";
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find("a new progress record"), std::string::npos) << lines;
    EXPECT_NE(lines.find("left as it is"), std::string::npos) << lines;
    other.LetGo();
    // Still the integer: without a backup, no fresh record was put over it.
    EXPECT_EQ(engine.Prefs().KindOf("SavedData"), engine::Preferences::Kind::Integer);
    EXPECT_FALSE(engine.Prefs().HasKey(DataSaver::BackupKey("SavedData")));
}

} // namespace
} // namespace game::test
