#include "gameservice/HttpExchange.hpp"

#ifndef __EMSCRIPTEN__
#include <httplib.h>
#endif

#include <cstdlib>

namespace sdk::gameservice {

namespace {
double RetryAfter(const std::string& value) {
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) {
        return 0.0; // only the seconds form; a date or anything odd is ignored
    }
    return static_cast<double>(std::strtol(value.c_str(), nullptr, 10));
}
} // namespace

#ifndef __EMSCRIPTEN__
HttpReply Exchange(const std::string& server, const HttpRequest& request, double seconds) {
    HttpReply reply;
    httplib::Client client(server);
    if (!client.is_valid()) {
        reply.error = "the server address cannot be used";
        return reply;
    }
    const auto whole = static_cast<time_t>(seconds);
    const auto micros = static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6);
    client.set_connection_timeout(whole, micros);
    client.set_read_timeout(whole, micros);
    client.set_write_timeout(whole, micros);
    client.set_keep_alive(false);
    httplib::Headers headers;
    if (!request.token.empty()) {
        headers.emplace("Authorization", "Bearer " + request.token);
    }
    for (const auto& [name, value] : request.headers) {
        headers.emplace(name, value);
    }
    httplib::Result result = [&] {
        if (request.method == "POST") {
            return client.Post(request.path, headers, request.body, request.contentType);
        }
        if (request.method == "PUT") {
            return client.Put(request.path, headers, request.body, request.contentType);
        }
        return client.Get(request.path, headers);
    }();
    if (!result) {
        reply.error = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = std::move(result->body);
    reply.retryAfter = RetryAfter(result->get_header_value("Retry-After"));
    return reply;
}
#else
HttpReply Exchange(const std::string& /*server*/, const HttpRequest& /*request*/, double /*seconds*/) {
    HttpReply reply;
    reply.error = "this build has no network client";
    return reply;
}
#endif

} // namespace sdk::gameservice
