#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/gameservice/HttpExchange.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// One HTTP request to a Cratefall server and its answer, bounded in time: the games client starts it
// on its own thread only. On Linux through cpp-httplib, blocking that thread; in the browser through
// the page's own XMLHttpRequest, which goes out without waiting (the page has one thread, and it draws
// the frames).

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sdk::gameservice {

/// A request's outcome. `status` 0: no answer at all (no connection, timed out), `error` says why.
struct HttpReply {
    int status = 0;
    std::string body;
    std::string error;
    double retryAfter = 0.0; ///< seconds the server asked to wait (429, 503), 0 when it did not say
};

/// A request to `server` (ServiceSettings::CleanUrl's form) for `path` ("/v1/..."); `token` empty: no
/// Authorization header. `headers` are added as they are.
struct HttpRequest {
    std::string method = "GET";
    std::string path;
    std::string token;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

/// Sends `request` and hands its outcome to `done`: on Linux at once, on the calling thread, before
/// the call returns; in the browser later, on the main thread from its queue. Every part of it waits
/// at most `seconds` (in the browser, the whole of it).
void ExchangeThen(const std::string& server, const HttpRequest& request, double seconds,
                  std::function<void(const HttpReply&)> done);

} // namespace sdk::gameservice
