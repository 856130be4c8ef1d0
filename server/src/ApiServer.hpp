#pragma once
// The HTTP API: accounts, runs, boards, achievements, replays, health and metrics, all under /v1 and
// all JSON except the replay bytes. docs/server.md describes every path.

#include "Metrics.hpp"
#include "RateLimiter.hpp"
#include "RunVerifier.hpp"
#include "ServerLimits.hpp"
#include "Store.hpp"
#include "VerifierPool.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace server {

/// One server process's API. Bind, then Run on the thread that should serve; Stop from any thread.
class ApiServer final {
public:
    /// Unix seconds now; tests pass their own clock.
    using WallClock = std::function<int64_t()>;

    /// `store` and `verifier` must outlive the server. `behindProxy`: take the client's address from
    /// the last X-Forwarded-For entry (only behind a proxy that sets it), not from the socket.
    ApiServer(Store& store, const RunVerifier& verifier, ServerLimits limits, bool behindProxy = false,
              WallClock now = {});
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    /// Lets pages from `origin` (as in "https://play.example.org") call the API from a browser; call
    /// before Run. Requests from other origins get no CORS headers, so browsers keep them out.
    void AllowOrigin(std::string origin);
    /// Binds `host`:`port` (port 0 picks a free one). Returns the bound port, or -1 on failure.
    int Bind(const std::string& host, int port);
    /// Serves until Stop. Returns false when it could not serve at all.
    bool Run();
    /// Makes Run return; in-flight requests finish first.
    void Stop();

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void Routes();
    std::string ClientAddress(const Request& req) const;
    /// The account the request's token belongs to; answers 401 and returns nullopt when none.
    std::optional<Account> Authenticate(const Request& req, Response& res);
    /// Answers 413 and returns false when the JSON body is over the limit.
    bool BodyWithinLimit(const Request& req, Response& res) const;
    /// The name a JSON body `{"name": ...}` asks for, cleaned as every stored name is; answers 413 or
    /// 400 and returns nullopt when the body is too large, not such an object, or leaves no name.
    std::optional<std::string> NameFromBody(const Request& req, Response& res) const;

    void Register(const Request& req, Response& res);
    void Me(const Request& req, Response& res);
    void Rename(const Request& req, Response& res);
    void SubmitRun(const Request& req, Response& res);
    void Board(const Request& req, Response& res, bool aroundMe);
    void Replay(const Request& req, Response& res);
    void ListAchievements(const Request& req, Response& res);
    void UnlockAchievement(const Request& req, Response& res);
    void Health(const Request& req, Response& res);
    void ShowMetrics(const Request& req, Response& res);

    Store& store;
    const ServerLimits limits;
    const bool behindProxy;
    const WallClock now;
    std::string allowedOrigin;
    Metrics metrics;
    RateLimiter perAddress;
    RateLimiter registrations;
    RateLimiter submissions;
    RateLimiter renames;
    VerifierPool pool;
    std::unique_ptr<httplib::Server> http;
};

} // namespace server
