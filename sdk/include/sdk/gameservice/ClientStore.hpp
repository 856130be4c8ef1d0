#pragma once
// What the games client keeps on the device when it talks to a Cratefall server: the accounts it
// registered (the server's id, the secret token, the name), which of them this device is signed in
// with, and the finished runs that wait to be sent, each with the idempotency key it keeps until the
// server has answered. A SQLite file of its own, readable by its owner only (it holds the tokens);
// every change is committed before the call returns, so a queued run survives the program. Every
// query binds its parameters. Safe from any thread (calls are serialised).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace sdk::gameservice {

class ClientStore final {
public:
    /// An account on one server.
    struct Account {
        std::string server; ///< the server's address, as ServiceSettings::CleanUrl gives it
        std::string id;     ///< the server's id of the account
        std::string token;  ///< the secret the server gave once; never logged or shown
        std::string name;   ///< the player name the server keeps
    };
    /// A finished run waiting to be sent.
    struct Queued {
        int64_t seq = 0;             ///< the order it was queued in
        std::string server;          ///< where it goes
        std::string accountId;       ///< on whose account
        std::string key;             ///< its idempotency key, the same for every try
        std::vector<uint8_t> replay; ///< the replay file's bytes
        int64_t tries = 0;           ///< answers that were not final so far
    };

    /// Opens (or creates) the file and makes it private to its owner. A damaged file is moved aside
    /// (one line on stderr) and a fresh one takes its place. Throws std::runtime_error when no store
    /// can be kept there.
    static std::unique_ptr<ClientStore> OpenFile(const std::filesystem::path& file);
    /// A store that lives only as long as the object (tests, and a data folder that cannot be used).
    static std::unique_ptr<ClientStore> OpenInMemory();
    ~ClientStore();
    ClientStore(const ClientStore&) = delete;
    ClientStore& operator=(const ClientStore&) = delete;

    /// Keeps `account` (a new one, or a new token or name for the same server and id).
    void SaveAccount(const Account& account);
    /// The accounts registered with `server`, oldest first.
    std::vector<Account> Accounts(const std::string& server);
    /// The account this device is signed in with on `server`, if any.
    std::optional<Account> DeviceAccount(const std::string& server);
    /// Remembers the account `id` as signed in on this device for `server`.
    void RememberOnDevice(const std::string& server, const std::string& id);
    /// Forgets the device's account for `server` (sign-out); its queued runs stay queued.
    void ForgetDevice(const std::string& server);

    /// Queues a run; a `key` queued before is kept as it was. Answers its place.
    int64_t Queue(const std::string& server, const std::string& accountId, const std::string& key,
                  const std::vector<uint8_t>& replay);
    /// The runs waiting for `server`, oldest first.
    std::vector<Queued> Outbox(const std::string& server);
    /// Counts a try of `key` that must be repeated.
    void NoteTry(const std::string& key);
    /// Removes `key` from the queue (the server has answered for good).
    void Drop(const std::string& key);
    /// The token of `server`'s account `id`, or empty.
    std::string TokenOf(const std::string& server, const std::string& id);

private:
    explicit ClientStore(sqlite3* db);
    std::mutex lock;
    sqlite3* db;
};

} // namespace sdk::gameservice
