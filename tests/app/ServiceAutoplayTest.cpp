// The real program, headless, signing in to the stand-in games service as the autoplayer does.

#include "tests/app/RunProgram.hpp"
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using app::test::Outcome;

// The one test folder serves as both of RunCratefall's path arguments, so services.cfg and
// gameservice.db are planted and looked for directly in it.
Outcome Cratefall(const fs::path& dir, const std::string& arguments) {
    return app::test::RunCratefall(dir, arguments, dir);
}

class ServiceAutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process share the path, which is why it is emptied before and after
        // each.
        dir = fs::temp_directory_path() / ("cratefall-service-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ServiceAutoplayTest, TheAutoplayerSignsInAndTheSummaryTellsWhatTheServiceHolds) {
    const Outcome run =
        Cratefall(dir, "--headless --autoplay --seconds 200 --seed 7 --services latency=0.3,fail=0");
    ASSERT_EQ(run.status, 0) << run.err;
    // ", achievements N, service best S": read N by hand (GCC 12 warns falsely inside std::regex under
    // the sanitizers, and the test command treats warnings as errors).
    const std::string field = ", achievements ";
    const size_t at = run.out.find(field);
    ASSERT_NE(at, std::string::npos) << run.out;
    const size_t best = run.out.find(", service best ", at);
    ASSERT_NE(best, std::string::npos) << run.out;
    // For ", achievements 3, service best 120" found at 0, the field is 15 long and `best` is 16,
    // so one character, "3", is cut out.
    const std::string count = run.out.substr(at + field.size(), best - at - field.size());
    ASSERT_FALSE(count.empty()) << run.out;
    // An empty string would pass this check too, hence the one before it. Together they keep
    // std::stoi from throwing on text that is no number.
    ASSERT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << run.out;
    EXPECT_GE(std::stoi(count), 1) << "at least the sign-in achievement: " << run.out;
    EXPECT_TRUE(fs::exists(dir / "gameservice.db"));
}

TEST_F(ServiceAutoplayTest, AServiceThatAlwaysFailsLeavesThePlayerSignedOutAndTheRunGoesOn) {
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the program starts. This run gets them from the file alone, without --services.
    std::ofstream(dir / "services.cfg") << "# the service is down\nfail=1\n";
    const Outcome run = Cratefall(dir, "--headless --autoplay --seconds 60 --seed 7");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", achievements 0, service best none"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("objects spawned"), std::string::npos);
}

TEST_F(ServiceAutoplayTest, AServiceFileThatIsDamagedOrReshapedIsMovedAsideAndTheRunEndsWithItsSummary) {
    // Each case sets exactly one of `text` and `sql`; the loop looks at `text` first and makes a
    // database only when it is null.
    struct Case {
        const char* name;
        const char* text; // the file as it is, or
        const char* sql;  // a database made with this
    };
    const Case cases[] = {
        {"damaged", "not a database at all", nullptr},
        {"accounts of another layout", nullptr,
         "CREATE TABLE accounts (id INTEGER PRIMARY KEY, nick TEXT); INSERT INTO accounts (nick) VALUES "
         "('Ada'); CREATE TABLE device (slot INTEGER PRIMARY KEY, account INTEGER); INSERT INTO device "
         "VALUES (1, 1)"},
    };
    for (const Case& c : cases) {
        // Without a new folder for each case, the file moved aside in the case before would be
        // counted again below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.text != nullptr) {
            std::ofstream(dir / "gameservice.db") << c.text;
        } else {
            // Opening creates the file, and the connection is closed before the program starts, so
            // the test holds no lock on the database the program has to move.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir / "gameservice.db").c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
            sqlite3_close(db);
        }
        std::ifstream original(dir / "gameservice.db", std::ios::binary);
        // The bytes are taken before the first start, to prove later that the file moved aside is
        // the player's old one, unaltered.
        const std::string before(std::istreambuf_iterator<char>(original), {});
        for (int run = 0; run < 2; ++run) {
            const Outcome played = Cratefall(dir, "--headless --autoplay --seconds 30 --seed 7");
            ASSERT_EQ(played.status, 0) << c.name << ": " << played.err;
            EXPECT_NE(played.out.find(", service best "), std::string::npos) << c.name << ": " << played.out;
            // Moved aside once, at the first start; the second start finds its own fresh store.
            EXPECT_EQ(played.err.find("games service file") != std::string::npos, run == 0)
                << c.name << ": " << played.err;
            EXPECT_EQ(played.err.find("for this run only"), std::string::npos)
                << c.name << ": " << played.err;
        }
        int moved = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // SQLite names its side files after the database with -wal and -shm; they are no
            // second copy, so they don't count.
            if (name.starts_with("gameservice.db.broken-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                ++moved;
                std::ifstream kept(e.path(), std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), before) << c.name;
            }
        }
        // Counted after both starts: 0 would mean the old data was lost, 2 that the second start
        // rejected the store made by the first.
        EXPECT_EQ(moved, 1) << c.name;
    }
}

TEST_F(ServiceAutoplayTest, AWrongServicesSettingIsRefusedWithItsName) {
    const Outcome run = Cratefall(dir, "--headless --seconds 1 --services latency=soon");
    // A setting that can't be read ends the program with status 2, and the message must quote it
    // as it was typed.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("latency=soon"), std::string::npos) << run.err;
}

} // namespace
