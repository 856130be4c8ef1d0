#include "gameservice/HttpExchange.hpp"

#ifdef __EMSCRIPTEN__
#include "engine/core/MainThreadQueue.hpp"

#include <emscripten.h>

#include <map>
#else
#include <httplib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace sdk::gameservice {

#ifndef __EMSCRIPTEN__
namespace {
double RetryAfter(const std::string& value) {
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) {
        return 0.0; // only the seconds form; a date or anything odd is ignored
    }
    return static_cast<double>(std::strtol(value.c_str(), nullptr, 10));
}
} // namespace

HttpReply Exchange(const std::string& server, const HttpRequest& request, double seconds) {
    HttpReply reply;
    httplib::Client client(server);
    if (!client.is_valid()) {
        reply.error = "the server address cannot be used";
        return reply;
    }
    const auto micros = [](double limit) {
        return std::chrono::microseconds(static_cast<int64_t>(limit * 1e6));
    };
    // A server that is not there is known within a few seconds; one that checks a run may take longer
    // to answer.
    client.set_connection_timeout(micros(std::min(seconds, 5.0)));
    client.set_read_timeout(micros(seconds));
    client.set_write_timeout(micros(seconds));
    client.set_keep_alive(false);
    httplib::Headers headers;
    if (!request.token.empty()) {
        headers.emplace("Authorization", "Bearer " + request.token);
    }
    for (const auto& [name, value] : request.headers) {
        headers.emplace(name, value);
    }
    // What a server sends back is outside input: a replay is at most 512 KiB and a board far less, so
    // a longer answer is cut off and refused rather than held whole.
    constexpr size_t LargestAnswer = size_t{1} << 20;
    bool tooLong = false;
    std::string received;
    httplib::Result result = [&] {
        if (request.method == "POST") {
            return client.Post(request.path, headers, request.body, request.contentType);
        }
        if (request.method == "PUT") {
            return client.Put(request.path, headers, request.body, request.contentType);
        }
        return client.Get(request.path, headers, [&](const char* data, size_t size) {
            if (received.size() + size > LargestAnswer) {
                tooLong = true;
                return false;
            }
            received.append(data, size);
            return true;
        });
    }();
    if (tooLong) {
        reply.error = "the server's answer is too long";
        return reply;
    }
    if (!result) {
        reply.error = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = request.method == "GET" ? std::move(received) : std::move(result->body);
    if (reply.body.size() > LargestAnswer) {
        reply = HttpReply{};
        reply.error = "the server's answer is too long";
        return reply;
    }
    reply.retryAfter = RetryAfter(result->get_header_value("Retry-After"));
    return reply;
}

void ExchangeThen(const std::string& server, const HttpRequest& request, double seconds,
                  std::function<void(const HttpReply&)> done) {
    done(Exchange(server, request, seconds));
}
#else
// The page has one thread and it draws the frames, so a request never waits for its answer: it goes
// out through the page's own XMLHttpRequest (the browser keeps the connection, CORS and TLS), and its
// answer, or the timeout, comes back in an event between frames; from there it goes through the
// main-thread queue to the code that asked. Binary bodies go out as bytes and come back as bytes.
namespace {
struct Pending {
    HttpReply reply;
    std::function<void(const HttpReply&)> done;
};

std::map<int, Pending>& PendingRequests() {
    static std::map<int, Pending> pending;
    return pending;
}
} // namespace

extern "C" {
// The request `id`'s answer body (or, without an answer, why) is `size` bytes: where to put them.
EMSCRIPTEN_KEEPALIVE uint8_t* cratefall_http_reply_buffer(int id, int size) {
    auto found = PendingRequests().find(id);
    if (found == PendingRequests().end() || size <= 0) {
        return nullptr;
    }
    found->second.reply.body.assign(static_cast<size_t>(size), '\0');
    return reinterpret_cast<uint8_t*>(found->second.reply.body.data());
}

// The request `id` is over: `status` 0 when no answer came.
EMSCRIPTEN_KEEPALIVE void cratefall_http_reply_done(int id, int status, int retryAfter) {
    auto found = PendingRequests().find(id);
    if (found == PendingRequests().end()) {
        return;
    }
    Pending finished = std::move(found->second);
    PendingRequests().erase(found);
    finished.reply.status = status;
    finished.reply.retryAfter = static_cast<double>(std::max(0, retryAfter));
    if (status == 0) {
        finished.reply.error = finished.reply.body.empty() ? "the server could not be reached"
                                                           : finished.reply.body.substr(0, 200);
        finished.reply.body.clear();
    }
    engine::MainThreadQueue::Post(
        [reply = std::move(finished.reply), done = std::move(finished.done)] { done(reply); });
}
}

EM_JS(void, cratefall_http_start,
      (int id, const char* method, const char* url, const char* token, const char* contentType,
       const char* extraName, const char* extraValue, const uint8_t* body, int bodySize, int timeoutMs),
      {
          var finish = function(status, bytes, retryAfter) {
              if (bytes.length > 0) {
                  var at = _cratefall_http_reply_buffer(id, bytes.length);
                  if (at) {
                      HEAPU8.set(bytes, at);
                  }
              }
              _cratefall_http_reply_done(id, status, retryAfter);
          };
          var failed = function(why) {
              finish(0, new TextEncoder().encode(why), 0);
          };
          var xhr = new XMLHttpRequest();
          try {
              xhr.open(UTF8ToString(method), UTF8ToString(url), true);
              xhr.responseType = "arraybuffer";
              xhr.timeout = timeoutMs;
              var t = UTF8ToString(token);
              if (t.length > 0) {
                  xhr.setRequestHeader("Authorization", "Bearer " + t);
              }
              var name = UTF8ToString(extraName);
              if (name.length > 0) {
                  xhr.setRequestHeader(name, UTF8ToString(extraValue));
              }
              xhr.onload = function() {
                  var wait = xhr.status == 429 || xhr.status == 503
                                 ? parseInt(xhr.getResponseHeader("Retry-After") || "0", 10)
                                 : 0;
                  var bytes = xhr.response ? new Uint8Array(xhr.response) : new Uint8Array(0);
                  finish(xhr.status, bytes, isFinite(wait) && wait > 0 ? wait : 0);
              };
              xhr.onerror = function() {
                  failed("the server could not be reached");
              };
              xhr.ontimeout = function() {
                  failed("the server did not answer in time");
              };
              xhr.onabort = function() {
                  failed("the request was abandoned");
              };
              if (bodySize > 0) {
                  xhr.setRequestHeader("Content-Type", UTF8ToString(contentType));
                  xhr.send(HEAPU8.slice(body, body + bodySize));
              } else {
                  xhr.send();
              }
          } catch (e) {
              // Answered from a later event all the same, as every other outcome is.
              var why = String(e && e.message ? e.message : e);
              setTimeout(
                  function() { failed(why); }, 0);
          }
      });

void ExchangeThen(const std::string& server, const HttpRequest& request, double seconds,
                  std::function<void(const HttpReply&)> done) {
    static int lastId = 0;
    const int id = ++lastId;
    PendingRequests()[id].done = std::move(done);
    const std::string url = server + request.path;
    const std::string extraName = request.headers.empty() ? "" : request.headers.front().first;
    const std::string extraValue = request.headers.empty() ? "" : request.headers.front().second;
    const int timeoutMs = static_cast<int>(std::clamp(seconds, 0.5, 60.0) * 1000.0);
    cratefall_http_start(id, request.method.c_str(), url.c_str(), request.token.c_str(),
                         request.contentType.c_str(), extraName.c_str(), extraValue.c_str(),
                         reinterpret_cast<const uint8_t*>(request.body.data()),
                         static_cast<int>(request.body.size()), timeoutMs);
}
#endif

} // namespace sdk::gameservice
