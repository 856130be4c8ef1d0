// The games service's own file: it survives a kill like the preferences store does.

#include "sdk/gameservice/ServiceStore.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    int acknowledgements[2];
    ASSERT_EQ(pipe(acknowledgements), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acknowledgements[0]);
        try {
            const auto store = ServiceStore::OpenFile(file);
            const int64_t account = store->FindOrCreateAccount("Ada");
            store->RememberOnDevice(account);
            for (int32_t i = 0;; ++i) {
                store->Unlock(account, "achievement_" + std::to_string(i), "2026-06-15T12:00:00");
                store->SubmitScore(Board, account, i);
                if (write(acknowledgements[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
                    _exit(3);
                }
            }
        } catch (...) {
            _exit(2);
        }
    }
    close(acknowledgements[1]);

    constexpr int32_t enough = 150;
    const auto giveUp = std::chrono::milliseconds(400);
    int32_t lastAcknowledged = -1;
    bool killed = false;
    std::chrono::steady_clock::time_point first;
    int32_t index = 0;
    while (read(acknowledgements[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
        lastAcknowledged = index;
        if (index == 0) {
            first = std::chrono::steady_clock::now();
        }
        if (!killed && (index >= enough || std::chrono::steady_clock::now() - first > giveUp)) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    close(acknowledgements[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with status " << status;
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
