#pragma once
// The stand-in games service's own records, apart from the game's preferences: its accounts, each
// account's unlocked achievements with the time they were unlocked, each leaderboard's best score
// per account, and which account this device is signed in with. A SQLite file of its own; every
// change is committed durably before the call returns. Every query binds its parameters. Safe from
// any thread (calls are serialised).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace sdk::gameservice {

/// Owned by GamesService once started.
class ServiceStore final {
public:
    /// One account of the service.
    struct Account {
        int64_t id = 0;   ///< the store's key (never reused)
        std::string name; ///< a cleaned player name, unique
    };
    /// One unlocked achievement.
    struct Unlocked {
        std::string achievement; ///< the achievement's id
        std::string when;        ///< local time "YYYY-MM-DDTHH:MM:SS"
    };
    /// One leaderboard row.
    struct Entry {
        int64_t rank = 0;    ///< 1 for the best; equal scores share a rank
        int64_t account = 0; ///< the account it belongs to
        std::string name;    ///< that account's name
        int64_t score = 0;   ///< its best score on the board
    };

    /// How long a start waits for another instance that holds the file.
    static constexpr std::chrono::milliseconds DefaultBusyWait{5000};
    /// Opens (or creates) the file. A file that is damaged or not the service's (other tables, another
    /// layout; checked by reading only) is moved aside byte for byte to "<file>.broken-<time>", with one
    /// line on stderr, and a fresh store takes its place. Throws std::runtime_error when no store can be
    /// kept there (read-only, held by another program beyond `busyWait`, a folder that cannot be written);
    /// such a file is left as it is.
    static std::unique_ptr<ServiceStore> OpenFile(const std::filesystem::path& file,
                                                  std::chrono::milliseconds busyWait = DefaultBusyWait);
    /// A store that lives only as long as the object (tests).
    static std::unique_ptr<ServiceStore> OpenInMemory();
    /// Closes the database; every change is already on disk.
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    /// The account of that exact name, created when there is none. `name` must be clean (PlayerName).
    int64_t FindOrCreateAccount(const std::string& name);
    /// Every account, oldest first.
    std::vector<Account> Accounts();
    /// The account's name, or empty when there is no such account.
    std::string AccountName(int64_t account);

    /// The account signed in on this device that has not signed out, if any.
    std::optional<int64_t> DeviceAccount();
    /// Remembers `account` as signed in on this device.
    void RememberOnDevice(int64_t account);
    /// Forgets the device's account (sign-out).
    void ForgetDevice();

    /// Unlocks `achievement` for `account` at `when`; an achievement already unlocked keeps its first
    /// time. True when it was newly unlocked.
    bool Unlock(int64_t account, const std::string& achievement, const std::string& when);
    /// The account's unlocked achievements.
    std::vector<Unlocked> UnlockedBy(int64_t account);

    /// Records `score` on `board` for `account`, keeping the best. True when it is a new best.
    bool SubmitScore(const std::string& board, int64_t account, int64_t score);
    /// The best `limit` entries of `board`, best first (equal scores: the earlier account first).
    std::vector<Entry> TopScores(const std::string& board, int limit);
    /// The account's entry on `board` with its rank, if it has one.
    std::optional<Entry> EntryOf(const std::string& board, int64_t account);

private:
    explicit ServiceStore(sqlite3* db);
    std::mutex lock;
    sqlite3* db;
};

} // namespace sdk::gameservice
