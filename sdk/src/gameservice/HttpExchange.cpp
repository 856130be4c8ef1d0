#include "gameservice/HttpExchange.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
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
#else
// The browser build has no threads: the games client's jobs run between frames, so the request is a
// synchronous one of the page's own XMLHttpRequest (the browser keeps the connection, CORS and TLS).
// Binary bodies go out as bytes and come back through the x-user-defined charset, byte for byte.
EM_JS(int, cratefall_http_exchange,
      (const char* method, const char* url, const char* token, const char* contentType, const char* extraName,
       const char* extraValue, const uint8_t* body, int bodySize, int* retryAfter),
      {
          var xhr = new XMLHttpRequest();
          try {
              xhr.open(UTF8ToString(method), UTF8ToString(url), false);
              xhr.overrideMimeType("text/plain; charset=x-user-defined");
              var t = UTF8ToString(token);
              if (t.length > 0) {
                  xhr.setRequestHeader("Authorization", "Bearer " + t);
              }
              var name = UTF8ToString(extraName);
              if (name.length > 0) {
                  xhr.setRequestHeader(name, UTF8ToString(extraValue));
              }
              if (bodySize > 0) {
                  xhr.setRequestHeader("Content-Type", UTF8ToString(contentType));
                  xhr.send(HEAPU8.slice(body, body + bodySize));
              } else {
                  xhr.send();
              }
          } catch (e) {
              Module.cratefallHttpBody = String(e && e.message ? e.message : e);
              return 0;
          }
          var wait = xhr.status == 429 || xhr.status == 503
                         ? parseInt(xhr.getResponseHeader("Retry-After") || "0", 10)
                         : 0;
          HEAP32[retryAfter >> 2] = isFinite(wait) && wait > 0 ? wait : 0;
          Module.cratefallHttpBody = xhr.responseText || "";
          return xhr.status;
      });

EM_JS(int, cratefall_http_body_size, (), { return (Module.cratefallHttpBody || "").length; });

EM_JS(void, cratefall_http_body_take, (uint8_t * out, int size), {
    var text = Module.cratefallHttpBody || "";
    for (var i = 0; i < size && i < text.length; ++i) {
        HEAPU8[out + i] = text.charCodeAt(i) & 0xff;
    }
    Module.cratefallHttpBody = "";
});

HttpReply Exchange(const std::string& server, const HttpRequest& request, double /*seconds*/) {
    HttpReply reply;
    const std::string url = server + request.path;
    const std::string extraName = request.headers.empty() ? "" : request.headers.front().first;
    const std::string extraValue = request.headers.empty() ? "" : request.headers.front().second;
    int retryAfter = 0;
    reply.status = cratefall_http_exchange(request.method.c_str(), url.c_str(), request.token.c_str(),
                                           request.contentType.c_str(), extraName.c_str(), extraValue.c_str(),
                                           reinterpret_cast<const uint8_t*>(request.body.data()),
                                           static_cast<int>(request.body.size()), &retryAfter);
    std::string body(static_cast<size_t>(std::max(0, cratefall_http_body_size())), '\0');
    cratefall_http_body_take(reinterpret_cast<uint8_t*>(body.data()), static_cast<int>(body.size()));
    if (reply.status == 0) {
        reply.error = body.empty() ? "the server could not be reached" : body.substr(0, 200);
    } else {
        reply.body = std::move(body);
    }
    reply.retryAfter = static_cast<double>(retryAfter);
    return reply;
}
#endif

} // namespace sdk::gameservice
