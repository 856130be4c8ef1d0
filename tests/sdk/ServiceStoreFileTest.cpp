// The games service's own file: it survives a kill like the preferences store does.

#include "sdk/gameservice/ServiceStore.hpp"
#include "tests/engine/KillMidBurst.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace sdk::test {
namespace {

namespace fs = std::filesystem;
using gameservice::ServiceStore;

constexpr const char* Board = "CgkI_cratefall_leaderboard_endless";

// The child unlocks achievements and raises a score as fast as it can and reports each change after
// its call returns; the parent kills it mid-burst. Every reported change must be in the file.
TEST(ServiceStoreFileTest, KillLosesNothingAlreadyStored) {
    const fs::path dir = fs::temp_directory_path() / ("cratefall-service-kill-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "gameservice.db";
    std::unique_ptr<ServiceStore> writer; // opened in the child
    int64_t writerAccount = 0;
    const int32_t lastAcknowledged = engine::test::KillMidBurst(
        [&](int32_t i) {
            if (!writer) {
                writer = ServiceStore::OpenFile(file);
                writerAccount = writer->FindOrCreateAccount("Ada");
                writer->RememberOnDevice(writerAccount);
            }
            writer->Unlock(writerAccount, "achievement_" + std::to_string(i), "2026-06-15T12:00:00");
            writer->SubmitScore(Board, writerAccount, i);
        },
        150);
    ASSERT_GE(lastAcknowledged, 0);

    const auto store = ServiceStore::OpenFile(file); // throws if the file were damaged
    const int64_t account = store->FindOrCreateAccount("Ada");
    EXPECT_EQ(store->DeviceAccount(), account);
    EXPECT_GE(static_cast<int32_t>(store->UnlockedBy(account).size()), lastAcknowledged + 1);
    ASSERT_TRUE(store->EntryOf(Board, account));
    EXPECT_GE(store->EntryOf(Board, account)->score, lastAcknowledged);
    fs::remove_all(dir);
}

TEST(ServiceStoreFileTest, ADamagedFileIsRefusedAndLeftAsItIs) {
    const fs::path dir = fs::temp_directory_path() / ("cratefall-service-bad-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir / "gameservice.db").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("SQLite format 3 but then nothing sensible at all, just words", f);
        std::fclose(f);
    }
    EXPECT_THROW(ServiceStore::OpenFile(dir / "gameservice.db"), std::runtime_error);
    EXPECT_GT(fs::file_size(dir / "gameservice.db"), 0u);
    fs::remove_all(dir);
}

} // namespace
} // namespace sdk::test
