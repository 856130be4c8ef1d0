// The games service's own file: it survives a kill, a start beside other instances, and a file that is
// damaged or somebody else's, as the preferences store does.

#include "sdk/gameservice/ServiceStore.hpp"
#include "tests/engine/KillMidBurst.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdk::test {
namespace {

namespace fs = std::filesystem;
using gameservice::ServiceStore;

// Opens ServiceStore on real files in many states and checks what the store then reads and which
// files were moved aside. The fixture gives every test an empty folder, and each test puts a file
// there, opens it, then looks at the folder, since it is the open that moves a file. Plain SQLite
// connections play other programs, forked children play other instances, and another lock style
// stands for a platform without a write-ahead log. Connections are closed before their file's
// bytes are compared or the file is removed.
constexpr const char* Board = "CgkI_cratefall_leaderboard_endless";

// A folder of the test's own, gone afterwards.
class ServiceStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id make the folder unique, so test processes running
        // side by side do not share one. Leftovers of an ended run with the same id are removed
        // first.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("cratefall-service-" + test + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "gameservice.db";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened reads as an empty string, so equal results alone do not prove
    // that a file exists.
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// The files moved aside ("gameservice.db.broken-...", without their logs).
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> out;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            // A database moved together with its logs counts once: a name ending in "-wal" or
            // "-shm" is left out even when it has the prefix.
            const std::string name = e.path().filename().string();
            if (name.starts_with("gameservice.db.broken-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                out.push_back(e.path());
            }
        }
        return out;
    }
    /// Runs `sql` on the file through a connection of its own (somebody else's program).
    void Write(const std::string& sql) const {
        sqlite3* db = nullptr;
        // Opening creates the file if it is missing. A failed ASSERT returns from Write only, so
        // the calling test goes on.
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    fs::path dir;
    fs::path file;
};

// The child unlocks achievements and raises a score as fast as it can and reports each change after
// its call returns; the parent kills it mid-burst. Every reported change must be in the file.
TEST_F(ServiceStoreFileTest, KillLosesNothingAlreadyStored) {
    // SQLite connections must not be carried across a fork, so this stays null in the parent and
    // the child opens its own on its first change.
    std::unique_ptr<ServiceStore> writer; // opened in the child
    int64_t writerAccount = 0;
    const int32_t lastAcknowledged = engine::test::KillMidBurst(
        [&](int32_t i) {
            if (!writer) {
                writer = ServiceStore::OpenFile(file);
                writerAccount = writer->FindOrCreateAccount("Ada");
                writer->RememberOnDevice(writerAccount);
            }
            // The unlock and the score are two calls, so the kill can fall between them and leave
            // one achievement more than the last reported score tells of.
            writer->Unlock(writerAccount, "achievement_" + std::to_string(i), "2026-06-15T12:00:00");
            writer->SubmitScore(Board, writerAccount, i);
        },
        150);
    // Without one reported change the checks below would prove little: at -1 even an empty list of
    // achievements would pass.
    ASSERT_GE(lastAcknowledged, 0);

    const auto store = ServiceStore::OpenFile(file);
    EXPECT_TRUE(MovedAside().empty()) << "a killed writer leaves a sound file";
    // Had the account been lost, this call would create a new one with no achievements, and the
    // counts below would fail.
    const int64_t account = store->FindOrCreateAccount("Ada");
    EXPECT_EQ(store->DeviceAccount(), account);
    // Changes count from 0, so 41 as the last report means 42 achievements. More may be stored,
    // because the kill can come after a write but before its report.
    EXPECT_GE(static_cast<int32_t>(store->UnlockedBy(account).size()), lastAcknowledged + 1);
    ASSERT_TRUE(store->EntryOf(Board, account));
    EXPECT_GE(store->EntryOf(Board, account)->score, lastAcknowledged);
}

// One way for a file to be unusable, given as raw bytes or as SQL. The test chooses by `sql`: null
// writes `text`, anything else is run and `text` is ignored.
struct UnusableFile {
    const char* name;
    std::string text; // written as it is, when not empty
    const char* sql;  // else run on a new database
};

TEST_F(ServiceStoreFileTest, AFileThatIsDamagedOrNotOursIsMovedAsideByteForByteAndAFreshStoreStarts) {
    // The first two are no databases at all. The others are sound ones that only their schema
    // gives away: in the fifth the accounts table is laid out like ours and just the extra table
    // is foreign, and the last has a view but no table.
    const std::vector<UnusableFile> cases = {
        {"words, not a database", "not a database at all", nullptr},
        {"a database's header, then words", "SQLite format 3 but then nothing sensible at all, just words",
         nullptr},
        {"somebody else's database", "",
         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
         "INSERT INTO notes (body) VALUES ('buy milk')"},
        {"accounts of another layout", "",
         "CREATE TABLE accounts (id INTEGER PRIMARY KEY, nick TEXT);"
         "INSERT INTO accounts (nick) VALUES ('Ada')"},
        {"ours and another program's table", "",
         "CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);"
         "INSERT INTO accounts (name) VALUES ('Ada'); CREATE TABLE extra (x)"},
        {"a view of somebody else's", "", "CREATE VIEW everything AS SELECT 1"},
    };
    for (const UnusableFile& c : cases) {
        // The file moved aside by the case before would otherwise be counted again, making two
        // where one is expected.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.sql != nullptr) {
            Write(c.sql);
        } else {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the bytes are read back.
            std::ofstream(file, std::ios::binary) << c.text;
        }
        // Taken before the open, because afterwards a fresh store stands under the same name.
        const std::string before = Bytes(file);

        testing::internal::CaptureStderr();
        std::unique_ptr<ServiceStore> store;
        // The macro catches whatever is thrown, so the capture of stderr is ended on the next line
        // in either case, and a failed open shows as a null store.
        EXPECT_NO_THROW(store = ServiceStore::OpenFile(file)) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr) << c.name;

        const std::vector<fs::path> moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u) << c.name;
        EXPECT_EQ(Bytes(moved[0]), before) << c.name << ": moved as it was, nothing added";
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_NE(said.find(moved[0].string()), std::string::npos) << c.name << ": " << said;
        // The fresh store works, and what the summary reads is there.
        const int64_t me = store->FindOrCreateAccount("Grace");
        store->RememberOnDevice(me);
        // Only Grace: the Ada of the cases that had one must not be carried over into the fresh
        // store.
        EXPECT_EQ(store->Accounts().size(), 1u) << c.name;
        EXPECT_EQ(store->AccountName(*store->DeviceAccount()), "Grace") << c.name;
    }
}

TEST_F(ServiceStoreFileTest, AFileCutShortInItsFirstStartAndAnEmptyFileAreKept) {
    {
        // The block closes this store before another connection drops its tables.
        const auto store = ServiceStore::OpenFile(file);
        store->FindOrCreateAccount("Ada");
    }
    Write("DROP TABLE device; DROP TABLE scores"); // as if that start had stopped half way
    // A file with only some of our tables still counts as ours, and finding Ada shows it was
    // completed, not replaced. The store is a temporary, closed before the file is removed below.
    EXPECT_EQ(ServiceStore::OpenFile(file)->Accounts().size(), 1u);
    fs::remove(file);
    // A file of zero bytes is a valid empty database to SQLite, so it is filled in where it
    // stands.
    std::ofstream(file).close();
    EXPECT_TRUE(ServiceStore::OpenFile(file)->Accounts().empty());
    EXPECT_TRUE(MovedAside().empty());
}

/// Another program that holds the whole file (rollback journal, so nobody may even read it).
class Holder {
public:
    // Returns with the transaction still open, and so with the lock held. The accounts table must
    // exist already, which is why MakeRollbackStore runs first.
    explicit Holder(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO accounts (name) VALUES ('Holder')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    ~Holder() { LetGo(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // Commits, so the Holder row becomes visible only now. Clearing the pointer makes a second
    // call, such as the destructor's, do nothing.
    void LetGo() {
        if (db != nullptr) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
    }

private:
    sqlite3* db = nullptr;
};

// A service file as an older start, or another instance half way through its first start, leaves it:
// our tables, no write-ahead log yet.
void MakeRollbackStore(const fs::path& file) {
    // A new database uses a rollback journal unless told otherwise. Only the accounts table is
    // made, so the store's open has to add the rest.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL "
                           "UNIQUE); INSERT INTO accounts (name) VALUES ('Ada')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// SQLite's dot-file locking keeps no shared memory, as the browser's storage keeps none: no write-ahead
// log there.
struct WithoutSharedMemory {
    // The 1 makes this the default for every connection the process opens later without naming
    // one, so the destructor must put "unix" back for the tests that follow.
    WithoutSharedMemory() { sqlite3_vfs_register(sqlite3_vfs_find("unix-dotfile"), 1); }
    ~WithoutSharedMemory() { sqlite3_vfs_register(sqlite3_vfs_find("unix"), 1); }
};

TEST_F(ServiceStoreFileTest, WithoutAWriteAheadLogTheRecordsAreStillKeptInTheFile) {
    // Declared first and so destroyed last: the usual locking returns only after both stores are
    // closed.
    const WithoutSharedMemory noWal;
    {
        std::unique_ptr<ServiceStore> store;
        ASSERT_NO_THROW(store = ServiceStore::OpenFile(file)) << "the records would last for this run only";
        const int64_t ada = store->FindOrCreateAccount("Ada");
        store->RememberOnDevice(ada);
        store->SubmitScore(Board, ada, 4200);
    }
    // A second open sees only what reached the file; records held in memory would leave no device
    // account here.
    const auto again = ServiceStore::OpenFile(file);
    ASSERT_TRUE(again->DeviceAccount().has_value());
    const auto entry = again->EntryOf(Board, *again->DeviceAccount());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->score, 4200);
}

TEST_F(ServiceStoreFileTest, AFileHeldByAnotherInstanceIsWaitedForNotTakenForDamage) {
    MakeRollbackStore(file);
    Holder other(file);
    std::thread letGo([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.LetGo();
    });
    std::unique_ptr<ServiceStore> store;
    // EXPECT and not ASSERT, because returning before the join would destroy a running thread
    // object and end the process. The 60 seconds are only a ceiling: the lock goes after about 100
    // ms.
    EXPECT_NO_THROW(store = ServiceStore::OpenFile(file, std::chrono::seconds(60)));
    letGo.join();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(store->Accounts().size(), 2u) << "Ada, and the other instance's Holder";
}

TEST_F(ServiceStoreFileTest, AFileHeldBeyondTheWaitIsRefusedAndLeftAsItIs) {
    MakeRollbackStore(file);
    const std::string before = Bytes(file);
    Holder other(file);
    try {
        // The holder does not let go during these 30 ms, so the open has to give up by throwing.
        ServiceStore::OpenFile(file, std::chrono::milliseconds(30));
        ADD_FAILURE() << "a held file cannot be used";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    other.LetGo();
    EXPECT_TRUE(MovedAside().empty()) << "busy is not damage";
    EXPECT_EQ(ServiceStore::OpenFile(file)->Accounts().size(), 2u);
}

// Instances started at one moment on one data folder, a few rounds: none takes the file for damaged.
TEST_F(ServiceStoreFileTest, InstancesStartedTogetherAllOpenTheSameGoodFile) {
    constexpr int Instances = 3;
    // A race does not show on every try, so it is repeated, each round in an empty folder where
    // the children compete to create the file.
    for (int round = 0; round < 6; ++round) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < Instances; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A read from a pipe ends only when every copy of the write end is closed. A child
                // that kept its own copy would wait for itself for ever.
                close(go[1]);
                char start = 0;
                if (read(go[0], &start, 1) != 0) {
                    _exit(3);
                }
                try {
                    const auto store = ServiceStore::OpenFile(file);
                    store->RememberOnDevice(store->FindOrCreateAccount("Player " + std::to_string(i)));
                    // Leaves without running destructors, so the child neither removes the shared
                    // folder nor goes on with the parent's tests.
                    _exit(0);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "instance %d: %s\n", i, e.what());
                    _exit(1);
                }
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]); // all start at once
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child ended by a signal fails here too, not just one that exits with 1 or 3.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_TRUE(MovedAside().empty()) << "round " << round;
        // Each child adds a name of its own. Fewer than three accounts would mean that one wrote
        // to a file another had replaced.
        EXPECT_EQ(ServiceStore::OpenFile(file)->Accounts().size(), static_cast<size_t>(Instances))
            << "round " << round;
    }
}

} // namespace
} // namespace sdk::test
