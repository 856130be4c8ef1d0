/*
 * Runs the preferences store through in-memory stores, real files in a folder per test, and a
 * second party at the same file. That second party is either a raw SQLite connection, used to hold
 * locks and to plant or inspect rows, or a forked process. The file tests share one fixture that
 * names the database path and finds the copies moved aside when a file could not be read. Expected
 * failures are checked twice where it matters: by the result of the call, and by what is left in
 * the store afterwards. Standard error is captured around the calls whose exact message counts.
 */
#include "engine/store/Preferences.hpp"

#include "KillMidBurst.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary mode and the stream buffer iterators keep every byte, whitespace and NULs included. A
// file that cannot be opened yields an empty string rather than an error, so a missing file shows
// up as a failed comparison.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appending instead of NumberedKey("k", i) sidesteps a false -Wrestrict of GCC 12 at -O3.
std::string NumberedKey(const char* prefix, int32_t index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}

// Replaces whatever the file held. The stream creates the file but not its folder, and a failed
// write goes unreported, so callers create the parent folder first.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends with += because / would start a new path component: "preferences.db" becomes
// "preferences.db-wal", the name SQLite gives the write-ahead log beside a database.
fs::path WithWal(fs::path file) {
    file += "-wal";
    return file;
}

// Each test gets a folder of its own, so tests may run in parallel processes.
class PreferencesFileTest : public testing::Test {
protected:
    // Only the paths are prepared here. The "nested" folder is left uncreated, so a test that
    // opens the file straight away also checks that OpenFile makes the missing folders.
    void SetUp() override {
        const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 (std::string("cratefall-preferences-") + info->name() + "-" + std::to_string(getpid()));
        // An earlier run that was killed may have left a folder with the same test name and
        // process id.
        fs::remove_all(folder);
        file = folder / "nested" / "preferences.db";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Finds the databases that were moved aside, leaving out their -wal and -shm companions so
    // that one moved database counts once. The order is whatever the directory gives, and the
    // iterator throws if the parent folder does not exist, so call it after the store was opened.
    std::vector<fs::path> BrokenFiles() const {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // "begins with" test.
            if (name.rfind("preferences.db.broken-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Root of everything the test writes; removing it cleans up the database, its side files and
    // the moved copies together.
    fs::path folder;
    fs::path file;
};

// Covers the plain contract in memory: a missing key gives the caller's default, or 0 and ""
// without one, and a value read as the other kind counts as missing.
TEST(Preferences, RoundTripsDefaultsAndTypeReplacement) {
    const auto store = Preferences::OpenInMemory();
    EXPECT_TRUE(store->IsInMemory());

    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetInt("missing", -7), -7);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");

    // The two limits would reveal a value narrowed or widened wrongly on its way through the
    // database. The empty string is a legal key, and quotes or SQL words in a key must be stored
    // as ordinary characters.
    const struct {
        std::string key;
        int32_t value;
    } ints[] = {{"sound", 1},
                {"low", std::numeric_limits<int32_t>::min()},
                {"high", std::numeric_limits<int32_t>::max()},
                {"", 5},
                {"quote'; DROP TABLE preferences; --", 9}};
    // All values are written before the first is read back, so a key that overwrote another one
    // would be noticed.
    for (const auto& c : ints) {
        store->SetInt(c.key, c.value);
    }
    // The strings with an embedded NUL need explicit lengths, since construction from a plain
    // literal would stop at the NUL. The unicode literal is split because a hex escape takes in
    // every hex digit after it, so the following "e" would become part of \x9F.
    const struct {
        std::string key;
        std::string value;
    } texts[] = {{"HighScore", "1234567"},
                 {"empty", ""},
                 {"unicode", "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC"},
                 {std::string("nul\0key", 7), std::string("a\0b", 3)}};
    for (const auto& c : texts) {
        store->SetString(c.key, c.value);
    }
    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store->HasKey(c.key));
        EXPECT_EQ(store->GetInt(c.key, 42), c.value);
        // Nothing is converted between kinds: a stored integer read as text gives the default, and
        // below, the text "1234567" read as an integer gives 42.
        EXPECT_EQ(store->GetString(c.key, "default"), "default");
    }
    for (const auto& c : texts) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store->HasKey(c.key));
        EXPECT_EQ(store->GetString(c.key, "default"), c.value);
        EXPECT_EQ(store->GetInt(c.key, 42), 42);
    }
    EXPECT_FALSE(store->HasKey("nul")) << "a key is not cut at an embedded NUL";

    // A key holds one value: the last set decides its kind.
    store->SetString("sound", "on");
    // The integer 1 stored earlier must be gone, not hidden behind the text, otherwise this would
    // return 1.
    EXPECT_EQ(store->GetInt("sound", -1), -1);
    EXPECT_EQ(store->GetString("sound"), "on");
    store->SetInt("sound", 0);
    EXPECT_EQ(store->GetInt("sound", -1), 0);
    EXPECT_EQ(store->GetString("sound", "none"), "none");
    store->SetString("HighScore", "12");
    EXPECT_EQ(store->GetString("HighScore"), "12");
}

// Covers how changes group: an exception leaves the store as it was and still reaches the caller,
// and UpdateString can run inside an open transaction.
TEST(Preferences, AChangeThatFailsHalfwayKeepsNothingOfIt) {
    const auto store = Preferences::OpenInMemory();
    store->SetString("SavedData", "before");
    // One write replaces an existing value and the other adds a new key, so undoing has to restore
    // the first and remove the second.
    EXPECT_THROW(store->Transaction([&] {
        store->SetString("SavedData", "half");
        store->SetInt("other", 1);
        throw std::runtime_error("interrupted");
    }),
                 std::runtime_error);
    EXPECT_EQ(store->GetString("SavedData"), "before");
    EXPECT_FALSE(store->HasKey("other"));

    // A change inside a change is part of the outer one.
    store->Transaction([&] {
        // The callback sees "before", the value put back after the failed change, and so stores
        // "before+inner".
        EXPECT_TRUE(store->UpdateString(
            "SavedData", [](const std::optional<std::string>& old) { return old.value_or("") + "+inner"; }));
        store->SetInt("other", 2);
    });
    EXPECT_EQ(store->GetString("SavedData"), "before+inner");
    EXPECT_EQ(store->GetInt("other"), 2);

    // The old value as the change sees it: none when absent or not text; none back stores nothing.
    store->SetInt("number", 5);
    // Collects what the callback was handed, which also proves that it ran once for each key even
    // though nothing was stored.
    std::vector<std::optional<std::string>> seen;
    for (const char* key : {"number", "absent"}) {
        EXPECT_FALSE(store->UpdateString(key, [&](const std::optional<std::string>& old) {
            seen.push_back(old);
            return std::nullopt;
        }));
    }
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(store->GetInt("number"), 5);
    EXPECT_FALSE(store->HasKey("absent"));
}

// Each in-memory store must have a database of its own; a shared one would let values leak from
// one test into the next.
TEST(Preferences, InMemoryStoresAreIndependent) {
    const auto first = Preferences::OpenInMemory();
    const auto second = Preferences::OpenInMemory();
    first->SetInt("signIn", 1);
    EXPECT_FALSE(second->HasKey("signIn"));
}

// The inner scope closes the first store before the second opens, so the values read below can
// come only from the file.
TEST_F(PreferencesFileTest, ValuesSurviveReopening) {
    {
        const auto store = Preferences::OpenFile(file);
        EXPECT_FALSE(store->IsInMemory());
        store->SetInt("CurrentLevel", 3);
        store->SetString("SavedData", "<SavedData />");
        // Setting "music" as a number and then as text checks that the replaced kind stays
        // replaced on disk too.
        store->SetInt("music", 1);
        store->SetString("music", "replaced");
    }
    ASSERT_TRUE(fs::exists(file));
    const auto store = Preferences::OpenFile(file);
    EXPECT_EQ(store->GetInt("CurrentLevel"), 3);
    EXPECT_EQ(store->GetString("SavedData"), "<SavedData />");
    EXPECT_EQ(store->GetString("music"), "replaced");
    EXPECT_EQ(store->GetInt("music", -1), -1);
    EXPECT_TRUE(BrokenFiles().empty());
}

// Each kind of unreadable content must end the same way: the original bytes kept under a new name,
// one line on standard error, and a working, empty store at the old path.
TEST_F(PreferencesFileTest, UnreadableFilesAreMovedAsideIntact) {
    // A real store cut in half: its pages beyond the cut are gone.
    fs::create_directories(file.parent_path());
    {
        const auto store = Preferences::OpenFile(file);
        // 400 values of 100 characters make at least 40,000 bytes, enough to spread over many
        // database pages.
        for (int i = 0; i < 400; ++i) {
            store->SetString(NumberedKey("key", i), std::string(100, static_cast<char>('a' + i % 26)));
        }
    }
    // Read only after the store has closed, because SQLite folds a write-ahead log into the main
    // file when the last connection closes.
    const std::string whole = ReadBytes(file);
    // With more than 8192 bytes, the half that is kept exceeds 4096. The 100-byte SQLite header
    // therefore survives the cut, and the damage lies further inside.
    ASSERT_GT(whole.size(), 8192u);
    const std::string truncated = whole.substr(0, whole.size() / 2);

    // A valid SQLite file that belongs to somebody else.
    const fs::path foreign = folder / "foreign.db";
    {
        const auto other = Preferences::OpenFile(foreign);
        other->SetInt("x", 1);
    }
    std::string foreignBytes = ReadBytes(foreign);
    // Rename the table inside the file: same length, so the database stays valid, just not ours.
    for (size_t at = foreignBytes.find("preferences"); at != std::string::npos;
         at = foreignBytes.find("preferences", at + 1)) {
        // Both names have 11 letters, so no offset in the file shifts. The loop is needed because
        // the schema holds the name more than once, also within the CREATE TABLE text.
        foreignBytes.replace(at, 11, "otherthings");
    }

    // A fixed formula gives the same bytes on every run: the first is 13, the second (7919 + 13) %
    // 256 = 252. The multiplier is odd, so each run of 256 bytes holds every byte value once.
    std::string garbage;
    for (int i = 0; i < 5000; ++i) {
        garbage.push_back(static_cast<char>((i * 7919 + 13) % 256));
    }

    const struct {
        const char* title;
        std::string bytes;
    } cases[] = {{"garbage", garbage},
                 {"text", "this is not a database\n"},
                 {"truncated", truncated},
                 {"foreign schema", foreignBytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clears the previous case's moved copy, otherwise the count of one below would fail from
        // the second case on.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        WriteBytes(file, c.bytes);

        testing::internal::CaptureStderr();
        const auto store = Preferences::OpenFile(file);
        const std::string message = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(store->IsInMemory());
        // The truncated file once held key1, so its absence shows that the store began empty
        // instead of salvaging rows.
        EXPECT_FALSE(store->HasKey("key1"));
        store->SetInt("fresh", 1);
        EXPECT_EQ(store->GetInt("fresh"), 1);

        const std::vector<fs::path> moved = BrokenFiles();
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(ReadBytes(moved.front()), c.bytes);
        // Comparing the entire captured text also rules out a second line.
        EXPECT_EQ(message, "cratefall: preferences file " + file.string() + " is unreadable; moved it to " +
                               moved.front().string() + " and started fresh\n");
    }
}

// Somebody else's SQLite file in the default rollback-journal mode, made with SQLite itself.
std::string ForeignDatabase(const fs::path& where, const char* sql) {
    // The checks are EXPECT because ASSERT can only be used in functions that return void. The
    // connection is closed before the file is read, so the bytes returned are complete.
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(where.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    return ReadBytes(where);
}

// Unlike the damaged files above, these are healthy databases, so merely looking at them could
// already change them. The moved copy must equal the bytes read before the store was opened.
TEST_F(PreferencesFileTest, ForeignDatabasesAreMovedAsideUntouched) {
    // The second case has a table of the right name with other columns, so checking the name alone
    // would wrongly accept it.
    const struct {
        const char* title;
        const char* sql;
    } cases[] = {
        {"another program's tables", "CREATE TABLE songs (title TEXT, plays INTEGER);"
                                     "INSERT INTO songs VALUES ('one', 3), ('two', 5);"},
        {"a preferences table of another layout", "CREATE TABLE preferences (id INTEGER, name TEXT, v);"
                                                  "INSERT INTO preferences VALUES (1, 'music', 1);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        const std::string bytes = ForeignDatabase(file, c.sql);
        ASSERT_GT(bytes.size(), 100u);
        // Byte 18 of the SQLite header is the write version, 1 for a rollback journal and 2 for a
        // write-ahead log. Starting from 1 makes a change of journal mode during the check visible
        // in the comparison below.
        ASSERT_EQ(bytes[18], 1) << "made in rollback-journal mode";

        testing::internal::CaptureStderr();
        const auto store = Preferences::OpenFile(file);
        (void)testing::internal::GetCapturedStderr();

        EXPECT_FALSE(store->IsInMemory());
        const std::vector<fs::path> moved = BrokenFiles();
        ASSERT_EQ(moved.size(), 1u);
        const std::string kept = ReadBytes(moved.front());
        EXPECT_EQ(kept.size(), bytes.size());
        // Compared inside EXPECT_TRUE so that a failure prints the short note on the mode byte
        // instead of two binary files.
        EXPECT_TRUE(kept == bytes) << "every byte kept; the header now reads mode " << int(kept[18]);
        EXPECT_FALSE(fs::exists(WithWal(moved.front())));
    }
}

// A raw connection plays the other program. It keeps its transaction open, so the store's writes
// run into the lock until the COMMIT on the helper thread.
TEST_F(PreferencesFileTest, ABusyDatabaseIsWaitedForThenRefusedWithOneLine) {
    const auto store = Preferences::OpenFile(file);
    store->SetInt("kept", 7);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // block nobody.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Three writes below are meant to time out, so a short wait keeps the test quick.
    store->SetBusyTimeout(std::chrono::milliseconds(20));
    // The same failure has two forms: SetInt throws, while TrySetInt returns false and prints a
    // line naming the key. This call stays outside the capture, so only the Try forms are compared
    // with the expected text.
    EXPECT_THROW(store->SetInt("FirstTime", 1), std::runtime_error);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->TrySetInt("FirstTime", 1));
    EXPECT_FALSE(store->TrySetString("HighScore", "10"));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines,
              "cratefall: preferences: cannot store \"FirstTime\": database is locked; the game goes on "
              "without it\n"
              "cratefall: preferences: cannot store \"HighScore\": database is locked; the game goes on "
              "without it\n");
    EXPECT_EQ(store->GetInt("kept"), 7) << "reading goes on while another program writes";

    // A holder that lets go within the wait does not make the set fail.
    store->SetBusyTimeout(std::chrono::milliseconds(5000));
    // Holds the lock for another 100 ms, far less than the 5000 ms wait. The main thread leaves
    // this connection alone until the join.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(store->TrySetInt("FirstTime", 1));
    // Joined before the close, since the thread still uses the connection for its COMMIT.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(store->GetInt("FirstTime"), 1);
}

// Checks that KindOf, CopyValue and SameValue go by the stored type, including types that the
// setters used here do not write.
TEST_F(PreferencesFileTest, KindsAreToldApartAndCopiedByteForByte) {
    const auto store = Preferences::OpenFile(file);
    store->SetInt("number", 7);
    store->SetString("text", "<SavedData />");
    store->SetString("empty", "");
    // What another program (or damage) may leave: bytes and a real number.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Goes through a raw connection to plant two blobs and a real number. The first blob begins
    // with a zero byte, which a copy made through C strings would lose.
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO preferences VALUES ('bytes', x'00ff3c'), ('real', 2.5), "
                           "('nothing', x'')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // Empty text and an empty blob are different kinds: "empty" is Text and "nothing" is Other.
    // "absent" has to stay first, because its check that no "copy" exists holds only before
    // another case has made one.
    const struct {
        const char* key;
        Preferences::Kind kind;
    } cases[] = {{"absent", Preferences::Kind::Absent}, {"number", Preferences::Kind::Integer},
                 {"text", Preferences::Kind::Text},     {"empty", Preferences::Kind::Text},
                 {"bytes", Preferences::Kind::Other},   {"real", Preferences::Kind::Other},
                 {"nothing", Preferences::Kind::Other}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->KindOf(c.key), c.kind);
        if (c.kind == Preferences::Kind::Absent) {
            EXPECT_THROW(store->CopyValue(c.key, "copy"), std::runtime_error);
            EXPECT_FALSE(store->HasKey("copy"));
            continue;
        }
        // Each case writes to the same target, so from the second copy on, a value of an earlier
        // case is replaced as well.
        store->CopyValue(c.key, "copy");
        EXPECT_EQ(store->KindOf("copy"), c.kind);
        EXPECT_TRUE(store->SameValue(c.key, "copy"));
    }
    EXPECT_FALSE(store->SameValue("number", "text"));
    store->SetString("seven", "7");
    EXPECT_FALSE(store->SameValue("number", "seven")) << "a number and its digits differ";
    // Two missing keys count as the same value.
    EXPECT_TRUE(store->SameValue("absent", "also absent"));

    // The loop ended with the empty blob in "copy", so the bytes are copied again before the raw
    // look at the row.
    store->CopyValue("bytes", "copy");
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    std::vector<std::vector<std::string>> rows;
    // Asks SQLite itself for the type and the bytes, so the result does not rest on the store's
    // own comparison.
    sqlite3_exec(
        other, "SELECT hex(value), typeof(value) FROM preferences WHERE key = 'copy'",
        [](void* out, int, char** values, char**) {
            // The void pointer is the address of rows passed as the last but one argument.
            // Returning 0 lets the query continue; any other value would abort it.
            static_cast<std::vector<std::vector<std::string>>*>(out)->push_back({values[0], values[1]});
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"00FF3C", "blob"}}));
}

// An update must take the write lock before it reads. If it read first and then waited, its
// callback could work from a value that another program was about to replace.
TEST_F(PreferencesFileTest, AChangeWhileAnotherProgramWritesWaitsThenFailsWithNothingChanged) {
    const auto store = Preferences::OpenFile(file);
    store->SetString("SavedData", "100");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetBusyTimeout(std::chrono::milliseconds(20));
    bool ran = false;
    EXPECT_THROW(store->UpdateString("SavedData",
                                     [&](const std::optional<std::string>&) {
                                         // Set only if the callback runs, which tells a refusal up
                                         // front from a failure at the time of writing.
                                         ran = true;
                                         return std::string("200");
                                     }),
                 std::runtime_error);
    EXPECT_FALSE(ran) << "nothing is read before the write lock is held";
    // Once the lock is released, the same store must work again without being reopened.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(store->GetString("SavedData"), "100");
    EXPECT_TRUE(store->UpdateString("SavedData", [](const std::optional<std::string>&) { return "200"; }));
    EXPECT_EQ(store->GetString("SavedData"), "200");
}

// Two programs add to one number as fast as they can. Read and written apart, one program's write
// would replace an update the other made in between; as one change each, every update is counted.
TEST_F(PreferencesFileTest, UpdatesFromTwoProgramsOnOneFileAreNeverLost) {
    constexpr int Updates = 150;
    (void)Preferences::OpenFile(file); // creates the file and its table before both start
    // A missing value counts as "0", so the first update stores "1". Reading, adding and writing
    // all happen inside one UpdateString call, which is what the test depends on.
    const auto addOne = [](Preferences& store) {
        store.UpdateString("gold", [](const std::optional<std::string>& old) {
            return std::to_string(std::stoi(old.value_or("0")) + 1);
        });
    };
    // The child sends one byte through this pipe once its store is open, and the parent waits for
    // it before it begins to add.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each way out of the child is _exit, with 2 for an exception, 3 for a failed write to the
    // pipe and 0 for success. Returning would run the rest of the test and TearDown in the child,
    // deleting the folder while the parent still uses it.
    if (child == 0) {
        close(ready[0]);
        try {
            const auto store = Preferences::OpenFile(file);
            // The two processes collide often, and a long wait turns a collision into a delay
            // instead of an exception.
            store->SetBusyTimeout(std::chrono::milliseconds(10000));
            const char go = 'g';
            if (write(ready[1], &go, 1) != 1) {
                _exit(3);
            }
            for (int i = 0; i < Updates; ++i) {
                addOne(*store);
            }
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    // Without this close, the parent would itself keep the pipe open for writing, and the read
    // below would hang if the child died before sending its byte. With it, the read returns 0 and
    // the check fails.
    close(ready[1]);
    {
        const auto store = Preferences::OpenFile(file);
        store->SetBusyTimeout(std::chrono::milliseconds(10000));
        char go = 0;
        // Both start together once both are open.
        EXPECT_EQ(read(ready[0], &go, 1), 1);
        for (int i = 0; i < Updates; ++i) {
            addOne(*store);
        }
    }
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program failed";
    // 150 updates from each side make "300"; a smaller number means that one write replaced
    // another.
    EXPECT_EQ(Preferences::OpenFile(file)->GetString("gold"), std::to_string(2 * Updates));
}

// The three breakages follow each other closely, so the names of the moved copies must differ even
// when hardly any time lies between them.
TEST_F(PreferencesFileTest, RepeatedBreakageNeverOverwritesAnEarlierCopy) {
    fs::create_directories(file.parent_path());
    const std::string contents[] = {"first broken file", "second broken file", "third broken file"};
    for (const std::string& bytes : contents) {
        // Overwrites the fresh database that the previous round left at this path.
        WriteBytes(file, bytes);
        testing::internal::CaptureStderr();
        (void)Preferences::OpenFile(file);
        (void)testing::internal::GetCapturedStderr();
    }
    const std::vector<fs::path> moved = BrokenFiles();
    ASSERT_EQ(moved.size(), 3u);
    std::vector<std::string> kept;
    for (const fs::path& path : moved) {
        kept.push_back(ReadBytes(path));
    }
    for (const std::string& bytes : contents) {
        // Looked up by content, because BrokenFiles gives no particular order.
        EXPECT_NE(std::find(kept.begin(), kept.end(), bytes), kept.end()) << bytes;
    }
}

TEST_F(PreferencesFileTest, UnusableFolderFallsBackToMemoryWithOneWarning) {
    // A plain file where a folder should be stops even root, unlike permission bits.
    fs::create_directories(folder);
    WriteBytes(folder / "blocker", "x");
    // The first path needs a folder beneath a plain file, which cannot be created; the second
    // names an existing folder where the database file should be.
    const fs::path cases[] = {folder / "blocker" / "sub" / "preferences.db", folder};
    for (const fs::path& target : cases) {
        SCOPED_TRACE(target.string());
        testing::internal::CaptureStderr();
        const auto store = Preferences::OpenFile(target);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(store->IsInMemory());
        store->SetString("SavedData", "kept for this run");
        EXPECT_EQ(store->GetString("SavedData"), "kept for this run");
        EXPECT_EQ(warning.rfind("cratefall: ", 0), 0u) << warning;
        // The first newline being the last character means exactly one line. An empty warning
        // would pass here, since both sides become npos, but it fails the check above.
        EXPECT_EQ(warning.find('\n'), warning.size() - 1) << warning;
    }
    EXPECT_EQ(ReadBytes(folder / "blocker"), "x");
}

// The child sets keys as fast as it can and reports each one after SetInt returns; the parent kills
// it mid-burst. Every reported key must be in the file afterwards.
TEST_F(PreferencesFileTest, KillLosesNothingAlreadySet) {
    fs::create_directories(file.parent_path());
    std::unique_ptr<Preferences> writer; // opened in the child
    const int32_t lastAcknowledged = test::KillMidBurst(
        [&](int32_t i) {
            // Opened on the first call and not before the fork, because an SQLite connection must
            // not be carried into a child process.
            if (!writer) {
                writer = Preferences::OpenFile(file);
            }
            // i * 3 + 1 differs for each key and is never -1, so neither a missing key nor a
            // mixed-up value can pass the check below.
            writer->SetInt(NumberedKey("k", i), i * 3 + 1);
        },
        300);
    // With nothing acknowledged the loop below would not run, and the test would pass without
    // checking anything.
    ASSERT_GE(lastAcknowledged, 0);

    const auto store = Preferences::OpenFile(file);
    EXPECT_FALSE(store->IsInMemory());
    for (int32_t i = 0; i <= lastAcknowledged; ++i) {
        // Keys after the last acknowledged one may or may not have reached the file, so they are
        // left unchecked.
        ASSERT_EQ(store->GetInt(NumberedKey("k", i), -1), i * 3 + 1) << "acknowledged key k" << i;
    }
    // The leftovers of a killed writer are to be recovered in place, not treated as a broken file.
    EXPECT_TRUE(BrokenFiles().empty());
}

} // namespace
} // namespace engine
