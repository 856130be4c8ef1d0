#include "sdk/gameservice/GamesClient.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "sdk/gameservice/AchievementsScreen.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"
#include "sdk/gameservice/PlayerName.hpp"
#include "sdk/gameservice/ServerClient.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

namespace sdk::gameservice {

namespace {
// One sign-in attempt. Only the main thread reads or changes it; the service's thread only carries
// the pointer back.
struct Attempt {
    // Moved out when the attempt ends, so the caller hears one result and whatever the function
    // captured is released.
    std::function<void(bool)> onResult;
    // Set before the result is given. Whoever comes second, be it timeout, answer or screen, finds
    // it true and leaves the attempt alone.
    bool done = false;
    int wait = 0; // which wait the armed timeout belongs to; a new wait disarms the older timeout
    // Atomic because the main thread sets it while a job on another thread may be testing it;
    // `done` has no such protection and has to stay on the main thread.
    std::atomic<bool> cancelled{false}; // by a sign-out; the service's thread reads it too
};

struct Client {
    ClientConfiguration config;
    bool debugLog = true;
    bool activated = false;
    // Having a value is what "authenticated" means here. For a server sign-in it is merely a
    // marker, and the real identity is in serverAccount.
    std::optional<int64_t> account;                    // the signed-in player
    // Set together with account in Finish and cleared together with it in SignOut, so callers test
    // account first and then use this one to pick the side.
    std::optional<ClientStore::Account> serverAccount; // ... on the server, when one is used
    std::string name;
    // Weak, because the running jobs, timers and screen own the attempts. A timer keeps an attempt
    // alive after it has ended, so an entry that still locks is not proof of an unfinished one;
    // `done` has to be checked as well.
    std::vector<std::weak_ptr<Attempt>> pending; // attempts that may not have finished yet
};

Client& TheClient() {
    // Built on first use and shared by all calls without a lock, which holds as long as only the
    // main thread comes here. Jobs for other threads copy the account out beforehand.
    static Client client;
    return client;
}

ServiceSettings& Settings() {
    return GamesService::Settings();
}

// Runs `job` on the service's thread after the service's latency.
void OnService(std::function<void()> job) {
    // The latency is read at each call, so a changed setting applies from the next job on and
    // leaves those already queued as they were.
    GamesService::Worker().After(Settings().latency, std::move(job));
}

// True when a Cratefall server takes the calls instead of the stand-in.
bool OnServerSide() {
    return ServerClient::Running();
}

// Runs `job` on the server transport's thread at once.
void OnServer(std::function<void()> job) {
    ServerClient::RunSoon(std::move(job));
}

// True while a sign-in attempt has not had its answer yet.
bool SigningIn() {
    // Looks for an attempt that is neither finished nor cancelled. SubmitRun relies on this to
    // tell a run that can wait for an account from one that has no account to wait for.
    for (const std::weak_ptr<Attempt>& held : TheClient().pending) {
        const std::shared_ptr<Attempt> attempt = held.lock();
        if (attempt && !attempt->done && !attempt->cancelled) {
            return true;
        }
    }
    return false;
}

// Hands `work` to the main thread.
void Answer(std::function<void()> work) {
    engine::MainThreadQueue::Post(std::move(work));
}

// A result for a caller who asked when nothing could be done: still later, still on the main thread.
void AnswerLater(std::function<void(bool)> onResult, bool success) {
    if (onResult) {
        // Posted even when the result is known at once, so a caller's function does not run inside
        // the call that was given it. An empty function is dropped here, which spares the callers
        // the check.
        Answer([onResult = std::move(onResult), success] { onResult(success); });
    }
}

void Finish(const std::shared_ptr<Attempt>& attempt, std::optional<int64_t> account, const std::string& name,
            std::optional<ClientStore::Account> serverAccount = std::nullopt) {
    if (attempt->done) {
        return; // the timeout came first, or the screen was cancelled
    }
    // Marked before the callback runs: if the game signs out or authenticates again from inside
    // it, this attempt already counts as over.
    attempt->done = true;
    if (account) {
        Client& c = TheClient();
        // The state is complete before onResult is called, so the game can ask IsAuthenticated or
        // PlayerName from its callback. A failure leaves the state untouched and does not sign out
        // a player who was signed in before.
        c.account = account;
        c.serverAccount = std::move(serverAccount);
        c.name = PlayerName::Clean(name);
        GamesService::Log("signed in as " + c.name);
    }
    if (attempt->onResult) {
        // Taken out of the attempt first, so the function lives on the stack while it runs and the
        // attempt no longer holds it.
        auto onResult = std::move(attempt->onResult);
        onResult(account.has_value());
    }
}

// From now on the attempt fails unless the service answers within the timeout.
void ArmTimeout(const std::shared_ptr<Attempt>& attempt) {
    // The number ties each timer to its own wait. Authenticate arms wait 1, opening the screen
    // raises it to 2, and the chosen name arms wait 3; when the first timer fires it compares 1
    // with the present number and does nothing.
    const int wait = ++attempt->wait;
    GamesService::Worker().After(Settings().timeout, [attempt, wait] {
        // The timer fires on the service's thread, so the test is posted to the main thread, where
        // done and wait may be read.
        Answer([attempt, wait] {
            if (!attempt->done && attempt->wait == wait) {
                GamesService::Log("authentication timed out");
                Finish(attempt, std::nullopt, "");
            }
        });
    });
}

// The server's answer for an account, as a finished attempt (on the main thread).
void FinishWithServer(const std::shared_ptr<Attempt>& attempt, const ServerClient::AccountReply& reply) {
    // Runs on the transport's thread, hence the atomic flag and not done. A timeout does not stop
    // this part: the account is still remembered on the device, and it is Finish that turns the
    // late answer away.
    if (attempt->cancelled) {
        return; // signed out meanwhile: the answer is already given
    }
    if (reply.account) {
        // Failing to remember the account is logged and no more: the sign-in still succeeds, but a
        // later silent one may not find this account.
        try {
            ServerClient::Store().RememberOnDevice(reply.account->server, reply.account->id);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
        }
        ServerClient::SubmitKept(*reply.account); // runs that ended while this sign-in was on its way
        ServerClient::SendSoon();                 // runs that wait for this account
        ServerClient::StandFor(reply.account->id);
    } else if (const size_t dropped = ServerClient::DropKept(); dropped > 0) {
        GamesService::Log(std::to_string(dropped) + " run(s) played before the sign-in are not sent");
    }
    Answer([attempt, reply] {
        if (reply.account) {
            // Server accounts are named by strings while Client::account wants a number; 1 merely
            // fills it so that the player counts as signed in.
            Finish(attempt, 1, reply.account->name, reply.account);
        } else {
            GamesService::Log("sign-in failed: " + reply.why);
            Finish(attempt, std::nullopt, "");
        }
    });
    if (reply.account) {
        // Only once the answer is on its way: the standing takes two more exchanges, and a slow or
        // unreachable server must not keep the sign-in waiting past the game's patience.
        ServerClient::RefreshStanding(*reply.account);
    }
}

void SignInOnServer(const std::shared_ptr<Attempt>& attempt, const std::string& name) {
    OnServer([attempt, name] {
        try {
            // A name this device already has an account for is confirmed with what is stored, and
            // only an unknown name is registered. With several accounts of one name the first in
            // the store's order is taken.
            for (const ClientStore::Account& known : ServerClient::Store().Accounts(ServerClient::Url())) {
                if (known.name == name) {
                    // The account is captured by value, as the list it comes from is gone once
                    // this job returns, possibly before the reply arrives.
                    ServerClient::Confirm(known, [attempt, known](ServerClient::AccountReply reply) {
                        // Only an unreachable server is forgiven. A server that answers and
                        // refuses leaves the reply without an account, and the sign-in fails.
                        if (!reply.account && reply.offline) {
                            reply.account = known; // the server is away: play on, the runs wait
                        }
                        FinishWithServer(attempt, reply);
                    });
                    return;
                }
            }
            ServerClient::Register(name, [attempt](const ServerClient::AccountReply& reply) {
                FinishWithServer(attempt, reply);
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
            // An empty reply still has to be sent: without it the attempt would sit unanswered
            // until its timeout, and kept runs would stay behind.
            FinishWithServer(attempt, {});
        }
    });
}

void SignInWithName(const std::shared_ptr<Attempt>& attempt, const std::string& typed) {
    if (attempt->done) {
        return; // signed out meanwhile
    }
    const std::string name = PlayerName::Clean(typed);
    // The screen suspended the timeout while the player was choosing, so a new one starts here and
    // gives the service its full time again.
    ArmTimeout(attempt);
    if (OnServerSide() && !name.empty()) {
        SignInOnServer(attempt, name);
        return;
    }
    // An empty name fails on either side: with a server it skips the branch above and lands here,
    // where the job answers with a failure without touching the store. The roll is made now, on
    // the main thread, and the job carries its outcome.
    const bool fails = GamesService::Roll(Settings().fail) || name.empty();
    OnService([attempt, name, fails] {
        if (fails) {
            Answer([attempt] { Finish(attempt, std::nullopt, ""); });
            return;
        }
        try {
            ServiceStore& store = GamesService::Store();
            const int64_t account = store.FindOrCreateAccount(name);
            // SignOut raises this flag and then queues the device's forgetting on this same
            // thread. A job that comes later sees the flag and stops; one already past this test
            // remembers the account, and the forgetting behind it wipes that again.
            if (attempt->cancelled) {
                return; // signed out meanwhile: the device forgets, and the answer is already given
            }
            store.RememberOnDevice(account);
            Answer([attempt, account, name] { Finish(attempt, account, name); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
            Answer([attempt] { Finish(attempt, std::nullopt, ""); });
        }
    });
}

void OpenSignInScreen(const std::shared_ptr<Attempt>& attempt, std::vector<std::string> names,
                      std::string suggested) {
    // Raising the number without arming a timer is enough to make the running one stale.
    ++attempt->wait; // the player takes their time on the screen: no timeout meanwhile
    SignInScreen::Open(std::move(names), std::move(suggested), [attempt](std::optional<std::string> chosen) {
        if (!chosen) {
            GamesService::Log("sign-in cancelled");
            Finish(attempt, std::nullopt, "");
            return;
        }
        SignInWithName(attempt, *chosen);
    });
}

void AuthenticateOnServerNow(const std::shared_ptr<Attempt>& attempt, bool silent);

void AuthenticateOnServer(const std::shared_ptr<Attempt>& attempt, bool silent) {
    OnServer([attempt, silent] {
        try {
            // Kept in a function of its own so that whatever it throws ends as a failed attempt
            // with the reason in the log.
            AuthenticateOnServerNow(attempt, silent);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
            FinishWithServer(attempt, {std::nullopt, false, e.what()});
        }
    });
}

// On the transport's thread: the device's account confirmed, or the sign-in screen's names.
void AuthenticateOnServerNow(const std::shared_ptr<Attempt>& attempt, bool silent) {
    {
        std::optional<ClientStore::Account> device;
        std::vector<std::string> names;
        // A store that cannot be read is not fatal: a silent sign-in then finds no device account
        // and fails, while an interactive one opens the screen with the names read so far.
        try {
            ClientStore& store = ServerClient::Store();
            device = store.DeviceAccount(ServerClient::Url());
            for (const ClientStore::Account& a : store.Accounts(ServerClient::Url())) {
                names.push_back(PlayerName::Clean(a.name));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
        }
        if (silent) {
            if (!device) {
                FinishWithServer(attempt, {std::nullopt, false, "not signed in on this device"});
                return;
            }
            // Three outcomes: a confirmed account signs in, an unreachable server lets the stored
            // one stand in for it, and a refusal forgets the device's account. Forgetting removes
            // just the link, so the account's name is still offered on the sign-in screen.
            ServerClient::Confirm(*device, [attempt, device](ServerClient::AccountReply reply) {
                if (!reply.account && reply.offline) {
                    reply.account = device; // offline: signed in as before, the runs wait in the store
                    GamesService::Log("the server is not reachable; runs wait until it is");
                } else if (!reply.account) {
                    try {
                        // The server no longer knows it.
                        ServerClient::Store().ForgetDevice(ServerClient::Url());
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "cratefall: %s\n", e.what());
                    }
                }
                FinishWithServer(attempt, reply);
            });
            return;
        }
        std::string suggested = device ? PlayerName::Clean(device->name) : "";
        if (suggested.empty()) {
            // Two known names give "Player 3". The number comes from the count and is not checked
            // against the names themselves.
            suggested = "Player " + std::to_string(names.size() + 1);
        }
        Answer([attempt, names = std::move(names), suggested = std::move(suggested)]() mutable {
            // The attempt may have timed out or been signed out while the names were read; a
            // screen opened then would lead to a choice that nobody waits for.
            if (!attempt->done) {
                OpenSignInScreen(attempt, std::move(names), std::move(suggested));
            }
        });
    }
}

// Fetches a row's replay and hands its file to the game's watch hook.
void WatchRun(const engine::Handle<LeaderboardScreen>& screen, const std::string& run) {
    if (LeaderboardScreen* s = screen.Get()) {
        s->SetStatus(engine::Tr("Fetching the replay..."));
    }
    OnServer([screen, run] {
        ServerClient::FetchReplay(run, [screen](std::optional<std::filesystem::path> file, std::string why) {
            Answer([screen, file, why] {
                // The handle is asked again here, because the player may have closed the screen
                // during the fetch; the pointer from before must not be kept.
                LeaderboardScreen* s = screen.Get();
                if (!file) {
                    GamesService::Log("replay not fetched: " + why);
                    if (s != nullptr) {
                        s->SetStatus(engine::Tr("The replay could not be fetched"));
                    }
                    return;
                }
                GamesService::Log("replay fetched: " + file->filename().string());
                const auto& watch = ServerClient::WatchReplayHook();
                if (s != nullptr) {
                    s->SetStatus(watch ? "" : engine::Tr("Replay saved in the replays folder"));
                }
                // Outside the test for the screen on purpose of order: a fetched replay reaches
                // the hook even when the board has been closed meanwhile, and just the status line
                // is skipped.
                if (watch) {
                    watch(*file);
                }
            });
        });
    });
}

void LoadSharedBoard(const engine::Handle<LeaderboardScreen>& screen, const ClientStore::Account& account,
                     int level, int period) {
    if (LeaderboardScreen* s = screen.Get()) {
        s->SetStatus(engine::Tr("Loading..."));
    }
    OnServer([screen, account, level, period] {
        ServerClient::LoadBoard(
            account, level,
            period == 1   ? ServerClient::Period::Week
            : period == 2 ? ServerClient::Period::Day
                          : ServerClient::Period::All,
            LeaderboardScreen::Rows, LeaderboardScreen::PageSpan, [screen](const ServerClient::Board& board) {
                const auto toRows = [](const std::vector<ServerClient::BoardRow>& rows) {
                    std::vector<LeaderboardScreen::SharedRow> out;
                    for (const ServerClient::BoardRow& r : rows) {
                        out.push_back({r.rank, r.name, r.score, r.run, r.own});
                    }
                    return out;
                };
                if (!board.ok) {
                    GamesService::Log("board not loaded: " + board.why);
                }
                // The rows are turned into the screen's own type on the transport's thread and
                // moved over by value, so the main thread does not depend on the board, which is
                // lent for the callback alone.
                Answer([screen, top = toRows(board.top), page = toRows(board.around), ok = board.ok] {
                    if (LeaderboardScreen* s = screen.Get()) {
                        s->FillShared(top, page, ok, engine::Tr("The server could not be reached"),
                                      [screen](const std::string& run) { WatchRun(screen, run); });
                    }
                });
            });
    });
}

// `rows` of a page around the player as the stand-in gives them: the player's row in the middle, the
// window moved down at the top of the board and cut short at its end.
std::vector<ServerClient::BoardRow> CentredOn(const std::vector<ServerClient::BoardRow>& page, int rows) {
    // With rows 5 and the player at index 5 of 11, from is 5 - 2 = 3 and to is 8, two rows on
    // either side. At index 1, from stops at 0 and the rows are 0 to 4. At index 7 of 8, from is 5
    // and to stops at 8, which leaves three rows. A page without the player's row, or rows below
    // 1, gives an empty result.
    const auto own =
        std::find_if(page.begin(), page.end(), [](const ServerClient::BoardRow& r) { return r.own; });
    if (own == page.end() || rows < 1) {
        return {};
    }
    const auto before = static_cast<int>(own - page.begin());
    const int from = std::max(0, before - (rows - 1) / 2);
    const int to = std::min(static_cast<int>(page.size()), from + rows);
    return {page.begin() + from, page.begin() + to};
}

void ShowSharedBoard(LeaderboardScreen& screen, const ClientStore::Account& account) {
    const engine::Handle<LeaderboardScreen> handle(&screen);
    // The choice handler outlives this call, so it keeps a handle and its own copy of the account;
    // each choice starts a new load for that account.
    screen.ShowChoices(ServerClient::LevelNames(), [handle, account](int level, int period) {
        LoadSharedBoard(handle, account, level, period);
    });
    LoadSharedBoard(handle, account, -1, 0);
}

std::string Percent(double p) {
    // A stream writes 50.0 as "50" and 33.3333333 as "33.3333", where std::to_string would pad the
    // first to "50.000000".
    std::ostringstream text;
    text << p;
    return text.str();
}
} // namespace

ClientConfigurationBuilder& ClientConfigurationBuilder::RequestServerAuthCode(bool forceRefresh) {
    config.requestServerAuthCode = true;
    // Overwritten by each call, so the last one decides. Returning the builder lets the calls be
    // chained.
    config.forceRefresh = forceRefresh;
    return *this;
}

ClientConfigurationBuilder& ClientConfigurationBuilder::EnableSavedGames() {
    config.savedGames = true;
    return *this;
}

void GamesClient::InitializeInstance(const ClientConfiguration& config) {
    // Stores the configuration and no more: Authenticate tests for activation, so Activate is
    // still needed afterwards.
    TheClient().config = config;
}

const ClientConfiguration& GamesClient::Configuration() {
    return TheClient().config;
}

void GamesClient::SetDebugLogEnabled(bool enabled) {
    TheClient().debugLog = enabled;
}

bool GamesClient::DebugLogEnabled() {
    return TheClient().debugLog;
}

void GamesClient::Activate() {
    TheClient().activated = true;
}

bool GamesClient::Activated() {
    return TheClient().activated;
}

bool GamesClient::IsAuthenticated() {
    return TheClient().account.has_value();
}

std::string GamesClient::PlayerName() {
    return TheClient().name;
}

void GamesClient::Authenticate(bool silent, std::function<void(bool)> onResult) {
    GamesService::Log(silent ? "authenticate silent" : "authenticate interactive");
    if (!TheClient().activated || !GamesService::Running()) {
        AnswerLater(std::move(onResult), false);
        return;
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->onResult = std::move(onResult);
    std::vector<std::weak_ptr<Attempt>>& pending = TheClient().pending;
    // Ended attempts are swept out at each new one, which keeps the list from growing with every
    // sign-in.
    std::erase_if(pending, [](const std::weak_ptr<Attempt>& a) {
        const std::shared_ptr<Attempt> live = a.lock();
        return live == nullptr || live->done;
    });
    pending.push_back(attempt);
    // Armed before the paths part, so silent and interactive sign-ins on either side are all bound
    // by the same timeout.
    ArmTimeout(attempt);
    if (OnServerSide()) {
        AuthenticateOnServer(attempt, silent);
        return;
    }
    if (silent) {
        const bool fails = GamesService::Roll(Settings().fail);
        OnService([attempt, fails] {
            std::optional<int64_t> account;
            std::string name;
            if (!fails) {
                try {
                    ServiceStore& store = GamesService::Store();
                    account = store.DeviceAccount();
                    name = account ? store.AccountName(*account) : "";
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "cratefall: %s\n", e.what());
                    // account may already be set when reading the name throws; without the reset
                    // the player would be signed in with no name.
                    account.reset();
                }
            }
            Answer([attempt, account, name] { Finish(attempt, account, name); });
        });
        return;
    }
    // No failure is rolled on this path yet. That happens in SignInWithName, after the player has
    // chosen, so the screen itself still opens.
    OnService([attempt] {
        std::vector<std::string> names;
        std::string suggested;
        try {
            ServiceStore& store = GamesService::Store();
            for (const ServiceStore::Account& a : store.Accounts()) {
                names.push_back(PlayerName::Clean(a.name)); // shown safely, whatever the file holds
            }
            const std::optional<int64_t> device = store.DeviceAccount();
            suggested = device ? PlayerName::Clean(store.AccountName(*device)) : "";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
        }
        if (suggested.empty()) {
            suggested = "Player " + std::to_string(names.size() + 1);
        }
        Answer([attempt, names = std::move(names), suggested = std::move(suggested)]() mutable {
            if (!attempt->done) {
                OpenSignInScreen(attempt, std::move(names), std::move(suggested));
            }
        });
    });
}

void GamesClient::SignOut() {
    GamesService::Log("sign out");
    Client& c = TheClient();
    c.account.reset();
    c.serverAccount.reset();
    c.name.clear();
    // An attempt under way must not sign the player back in when its answer comes: it fails now.
    for (const std::weak_ptr<Attempt>& weak : std::exchange(c.pending, {})) {
        const std::shared_ptr<Attempt> attempt = weak.lock();
        if (attempt == nullptr || attempt->done) {
            continue;
        }
        // Set before the screen is cancelled below: should its callback reach Finish, the attempt
        // is already over and the caller does not hear a second result.
        attempt->done = true;
        attempt->cancelled = true;
        GamesService::Log("sign-in cancelled by sign-out");
        AnswerLater(std::move(attempt->onResult), false);
    }
    if (SignInScreen* screen = SignInScreen::Showing()) {
        screen->Cancel(); // its attempt has just failed
    }
    if (OnServerSide()) {
        ServerClient::StandFor(""); // nobody's now; a late answer of the old account's is not taken
        OnServer([] {
            try {
                ServerClient::Store().ForgetDevice(ServerClient::Url());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cratefall: %s\n", e.what());
            }
        });
    } else if (GamesService::Running()) {
        // Sent to the service's thread with no latency, because that thread does the store's work.
        // A sign-in job still waiting out its latency runs afterwards and stops at the cancelled
        // flag.
        GamesService::Worker().After(0.0, [] {
            try {
                GamesService::Store().ForgetDevice();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cratefall: %s\n", e.what());
            }
        });
    }
}

void GamesClient::ReportProgress(const std::string& achievementId, double percent,
                                 std::function<void(bool)> onResult) {
    GamesService::Log("progress " + achievementId + " " + Percent(percent));
    const Client& c = TheClient();
    if (!c.account || !GamesService::Running()) {
        AnswerLater(std::move(onResult), false);
        return;
    }
    const bool known = GamesService::Games().FindAchievement(achievementId) != nullptr;
    if (c.serverAccount) {
        // A known achievement at 40 percent is answered with success though nothing is sent, while
        // an unknown id fails at any percent.
        if (!known || percent < 100.0) {
            AnswerLater(std::move(onResult), known); // the server keeps unlocks only
            return;
        }
        OnServer([account = *c.serverAccount, achievementId, onResult = std::move(onResult)] {
            ServerClient::Unlock(account, achievementId, [onResult](bool ok) { AnswerLater(onResult, ok); });
        });
        return;
    }
    const bool fails = GamesService::Roll(Settings().fail) || !known;
    // Taken when the progress is reported, so the stored date does not include the service's
    // latency.
    const std::string when = engine::Locale::FormatStoredDate(engine::Clock::Now());
    OnService([account = *c.account, achievementId, percent, fails, when, onResult = std::move(onResult)] {
        bool ok = !fails;
        // Progress below 100 succeeds without being stored, the same answer the server path gives.
        if (ok && percent >= 100.0) {
            try {
                GamesService::Store().Unlock(account, achievementId, when);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cratefall: %s\n", e.what());
                ok = false;
            }
        }
        AnswerLater(onResult, ok);
    });
}

void GamesClient::ReportScore(int64_t score, const std::string& leaderboardId,
                              std::function<void(bool)> onResult) {
    GamesService::Log("score " + leaderboardId + " " + std::to_string(score));
    const Client& c = TheClient();
    if (!c.account || !GamesService::Running()) {
        AnswerLater(std::move(onResult), false);
        return;
    }
    if (c.serverAccount) {
        // A server takes no number from a client: it scores the run's replay itself (SubmitRun).
        GamesService::Log("score not sent: the server counts the runs' replays");
        // Answered as a failure so that the game does not take the number for recorded; with a
        // server account, runs go through SubmitRun.
        AnswerLater(std::move(onResult), false);
        return;
    }
    const bool known = GamesService::Games().FindLeaderboard(leaderboardId) != nullptr;
    // The roll comes first in the expression, so it is made for unknown boards as well.
    const bool fails = GamesService::Roll(Settings().fail) || !known;
    OnService([account = *c.account, leaderboardId, score, fails, onResult = std::move(onResult)] {
        bool ok = !fails;
        if (ok) {
            try {
                GamesService::Store().SubmitScore(leaderboardId, account, score);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cratefall: %s\n", e.what());
                ok = false;
            }
        }
        AnswerLater(onResult, ok);
    });
}

void GamesClient::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                             LeaderboardCollection /*collection*/, LeaderboardTimeSpan span,
                             std::function<void(const LeaderboardScoreData&)> onResult) {
    GamesService::Log("load " + leaderboardId +
                      (start == LeaderboardStart::PlayerCentered ? " player" : " top") + " " +
                      std::to_string(rows));
    const Client& c = TheClient();
    // The one way out for every path below: it copies the callback, tolerates an empty one and
    // moves the data to the main thread, so it may be called from any of the threads.
    const auto deliver = [onResult](LeaderboardScoreData data) {
        if (onResult) {
            Answer([onResult, data = std::move(data)] { onResult(data); });
        }
    };
    if (!c.account || !GamesService::Running() || rows < 1) {
        LeaderboardScoreData none;
        none.leaderboardId = leaderboardId;
        deliver(std::move(none));
        return;
    }
    if (c.serverAccount) {
        OnServer([account = *c.serverAccount, leaderboardId, start, rows, span, deliver] {
            const ServerClient::Period period = span == LeaderboardTimeSpan::Daily ? ServerClient::Period::Day
                                                : span == LeaderboardTimeSpan::Weekly
                                                    ? ServerClient::Period::Week
                                                    : ServerClient::Period::All;
            // Around the player: enough rows on either side to fill `rows` also at the top of the board.
            const int span = start == LeaderboardStart::PlayerCentered ? std::min(rows - 1, 25) : 0;
            // With rows 10 the span is 9, so a player at rank 1 still gets nine rows below and ten
            // in all. The cap of 25 means that more than 26 rows cannot be filled there. For a
            // page around the player a single top row is asked for, and it is not used.
            const int top = start == LeaderboardStart::TopScores ? rows : 1;
            ServerClient::LoadBoard(
                account, -1, period, top, span,
                [leaderboardId, start, rows, deliver](const ServerClient::Board& board) {
                    LeaderboardScoreData data;
                    data.leaderboardId = leaderboardId;
                    // A page around the player that the server did not give is
                    // a failed load, not an empty page.
                    data.valid = board.ok && (start == LeaderboardStart::TopScores || board.aroundRead);
                    const auto toScore = [](const ServerClient::BoardRow& r) {
                        return LeaderboardScore{r.rank, r.name, r.score};
                    };
                    // Filled even when the page itself is missing, so callers have to look at
                    // valid before they trust the rows.
                    if (board.mine) {
                        data.playerScore = toScore(*board.mine);
                    }
                    if (start == LeaderboardStart::TopScores) {
                        for (const ServerClient::BoardRow& r : board.top) {
                            data.scores.push_back(toScore(r));
                        }
                    } else {
                        // The server's page reaches the full span on both sides, up to 19 rows for
                        // rows 10, so it is cut down to the number asked for.
                        for (const ServerClient::BoardRow& r : CentredOn(board.around, rows)) {
                            data.scores.push_back(toScore(r));
                        }
                    }
                    deliver(std::move(data));
                });
        });
        return;
    }
    const bool fails = GamesService::Roll(Settings().fail) ||
                       GamesService::Games().FindLeaderboard(leaderboardId) == nullptr;
    OnService([account = *c.account, leaderboardId, start, rows, fails, deliver] {
        LeaderboardScoreData data;
        data.leaderboardId = leaderboardId;
        if (!fails) {
            try {
                ServiceStore& store = GamesService::Store();
                const auto toScore = [](const ServiceStore::Entry& e) {
                    return LeaderboardScore{e.rank, PlayerName::Clean(e.name), e.score};
                };
                const std::optional<ServiceStore::Entry> mine = store.EntryOf(leaderboardId, account);
                if (mine) {
                    data.playerScore = toScore(*mine);
                }
                if (start == LeaderboardStart::TopScores) {
                    for (const ServiceStore::Entry& e : store.TopScores(leaderboardId, rows)) {
                        data.scores.push_back(toScore(e));
                    }
                } else if (mine) {
                    // The rows around the player's own, the player's in the middle.
                    const int64_t from = std::max<int64_t>(0, mine->rank - 1 - (rows - 1) / 2);
                    // Ranks start at 1 and indexes at 0. For rank 10 and rows 5, from is 10 - 1 -
                    // 2 = 7, the store is asked for 13 entries, and the loop takes indexes 7 to
                    // 11. Near the end of the board the list runs out first and fewer rows come
                    // back.
                    const auto all = store.TopScores(leaderboardId, static_cast<int>(from) + rows + 1);
                    for (size_t i = static_cast<size_t>(from);
                         i < all.size() && data.scores.size() < size_t(rows); ++i) {
                        data.scores.push_back(toScore(all[i]));
                    }
                }
                // Reached also when the player has no entry: a page around them is then empty but
                // valid, unlike one whose load failed or threw.
                data.valid = true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cratefall: %s\n", e.what());
            }
        }
        deliver(std::move(data));
    });
}

void GamesClient::ShowAchievementsUI() {
    GamesService::Log("show achievements");
    const Client& c = TheClient();
    if (!c.account || !GamesService::Running()) {
        return;
    }
    AchievementsScreen& screen = AchievementsScreen::Open(GamesService::Games().achievements);
    if (c.serverAccount) {
        // The screen opens at once and is filled later, so the job holds a handle and not the
        // reference; a screen closed in between is passed over.
        OnServer([account = *c.serverAccount, screen = engine::Handle<AchievementsScreen>(&screen)] {
            ServerClient::Unlocked(
                account,
                [screen](const std::optional<std::vector<std::pair<std::string, int64_t>>>& fromServer) {
                    std::vector<ServiceStore::Unlocked> unlocked;
                    // No answer and no unlocks both end as an empty list here; the separate ok
                    // flag is what lets the screen tell them apart.
                    for (const auto& [id, at] :
                         fromServer.value_or(std::vector<std::pair<std::string, int64_t>>{})) {
                        unlocked.push_back(
                            {id, engine::Locale::FormatStoredDate(
                                     std::chrono::system_clock::from_time_t(static_cast<std::time_t>(at)))});
                    }
                    Answer([screen, unlocked = std::move(unlocked), ok = fromServer.has_value()] {
                        if (AchievementsScreen* s = screen.Get()) {
                            s->Fill(unlocked, ok);
                        }
                    });
                });
        });
        return;
    }
    OnService([account = *c.account, screen = engine::Handle<AchievementsScreen>(&screen)] {
        std::vector<ServiceStore::Unlocked> unlocked;
        bool ok = true;
        try {
            unlocked = GamesService::Store().UnlockedBy(account);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s\n", e.what());
            ok = false;
        }
        Answer([screen, unlocked = std::move(unlocked), ok] {
            if (AchievementsScreen* s = screen.Get()) {
                s->Fill(unlocked, ok);
            }
        });
    });
}

void GamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
    GamesService::Log("show leaderboard " + leaderboardId);
    const Client& c = TheClient();
    if (!c.account || !GamesService::Running()) {
        return;
    }
    const Registration::Leaderboard* board = GamesService::Games().FindLeaderboard(leaderboardId);
    LeaderboardScreen& screen = LeaderboardScreen::Open(board != nullptr ? board->name : "Leaderboard");
    if (c.serverAccount) {
        ShowSharedBoard(screen, *c.serverAccount);
        return;
    }
    const bool known = board != nullptr;
    OnService(
        [account = *c.account, leaderboardId, known, screen = engine::Handle<LeaderboardScreen>(&screen)] {
            std::vector<ServiceStore::Entry> top;
            std::optional<ServiceStore::Entry> mine;
            bool ok = known;
            // An unknown board skips the store, and the screen is filled with empty lists and ok
            // false.
            if (ok) {
                try {
                    ServiceStore& store = GamesService::Store();
                    top = store.TopScores(leaderboardId, LeaderboardScreen::Rows);
                    mine = store.EntryOf(leaderboardId, account);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "cratefall: %s\n", e.what());
                    ok = false;
                }
            }
            Answer([screen, top = std::move(top), mine, account, ok] {
                if (LeaderboardScreen* s = screen.Get()) {
                    s->Fill(top, mine, account, ok);
                }
            });
        });
}

void GamesClient::SubmitRun(std::vector<uint8_t> replay, std::function<void(bool)> onResult) {
    const Client& c = TheClient();
    // Has to come before the next test, which would refuse the run for want of an account. An
    // empty replay is not kept.
    if (!c.serverAccount && OnServerSide() && !replay.empty() && SigningIn()) {
        // The run ended before the sign-in's answer came (a short run, a slow server): it goes with
        // the account the sign-in brings, or not at all if the sign-in fails.
        ServerClient::KeepUntilSignedIn(std::move(replay));
        AnswerLater(std::move(onResult), true);
        return;
    }
    if (!c.serverAccount || !OnServerSide() || replay.empty()) {
        AnswerLater(std::move(onResult), false); // the stand-in keeps numbers, not runs
        return;
    }
    GamesService::Log("run " + std::to_string(replay.size()) + " bytes");
    ServerClient::Submit(*c.serverAccount, replay);
    // True says that the run was handed over, not that the server has counted it; the same holds
    // for a run kept for a sign-in, which may yet be dropped.
    AnswerLater(std::move(onResult), true);
}

void GamesClient::SetWatchReplayHook(std::function<void(const std::filesystem::path&)> hook) {
    ServerClient::SetWatchReplayHook(std::move(hook));
}

void GamesClient::Reset() {
    Client& c = TheClient();
    // The log setting is carried across, while configuration, activation and account go back to
    // their defaults; Authenticate then fails until Activate is called again.
    const bool debugLog = c.debugLog;
    c = Client{};
    c.debugLog = debugLog;
}

} // namespace sdk::gameservice
