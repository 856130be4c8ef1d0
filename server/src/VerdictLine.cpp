/*
 * Turns a verdict into one line of JSON and back. Write ends the line with its only newline, and
 * Read uses that to recognise a complete message, then checks types and ranges and gives nullopt
 * for whatever does not fit.
 */
#include "VerdictLine.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace server {

std::string VerdictLine::Write(const Verdict& verdict) {
    const nlohmann::json line = {
        {"verified", verdict.verified},      {"reason", verdict.reason}, {"level", verdict.level},
        {"character", verdict.character},    {"score", verdict.score},   {"seconds", verdict.secondsPlayed},
        {"fingerprint", verdict.fingerprint}};
    // Compact output escapes newlines inside strings, so none appears before the end. Invalid
    // UTF-8 is replaced, where the default would throw.
    return line.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<Verdict> VerdictLine::Read(std::string_view text) {
    // Text cut off before its newline, or holding more than one line, is rejected.
    if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) {
        return std::nullopt;
    }
    // With exceptions off, bad JSON gives a discarded value, which is not an object.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (!line.is_object()) {
        return std::nullopt;
    }
    const auto field = [&line](const char* name) -> const nlohmann::json* {
        const auto it = line.find(name);
        return it == line.end() ? nullptr : &*it;
    };
    const auto* verified = field("verified");
    const auto* reason = field("reason");
    const auto* level = field("level");
    const auto* character = field("character");
    const auto* score = field("score");
    const auto* seconds = field("seconds");
    const auto* fingerprint = field("fingerprint");
    if (verified == nullptr || !verified->is_boolean() || reason == nullptr || !reason->is_string() ||
        level == nullptr || !level->is_number_integer() || character == nullptr ||
        !character->is_number_integer() || score == nullptr || !score->is_number_integer() ||
        seconds == nullptr || !seconds->is_number() || fingerprint == nullptr || !fingerprint->is_string()) {
        return std::nullopt;
    }
    Verdict v;
    v.verified = verified->get<bool>();
    v.reason = reason->get<std::string>();
    const auto lv = level->get<int64_t>();
    const auto ch = character->get<int64_t>();
    // The range is checked on 64-bit values, before narrowing to int could change them.
    if (lv < 0 || lv > 1'000'000 || ch < 0 || ch > 1'000'000) {
        return std::nullopt;
    }
    v.level = static_cast<int>(lv);
    v.character = static_cast<int>(ch);
    v.score = score->get<int64_t>();
    v.secondsPlayed = seconds->get<double>();
    v.fingerprint = fingerprint->get<std::string>();
    // A verified run must carry a fingerprint, and a refused one a reason.
    if (!std::isfinite(v.secondsPlayed) || v.secondsPlayed < 0.0 || (v.verified && v.fingerprint.empty()) ||
        (!v.verified && v.reason.empty())) {
        return std::nullopt;
    }
    return v;
}

} // namespace server
