#pragma once
// Account tokens are the only secret the server hands out: made from the system's random source, given
// to the client once, and kept by the server only as a SHA-256 hash.

#include <string>
#include <string_view>

namespace server {

/// Static, stateless helpers: any thread.
class SecretToken final {
public:
    SecretToken() = delete;

    /// Random bytes in a token (256 bits).
    static constexpr size_t TokenBytes = 32;
    /// Random bytes in a public identifier (128 bits).
    static constexpr size_t IdBytes = 16;

    /// A new token: TokenBytes from the system's cryptographic random source, as lower-case hex.
    /// Throws std::runtime_error when the random source fails (never falls back to a weaker one).
    static std::string NewToken();
    /// A new public identifier (accounts, runs): IdBytes of random, as lower-case hex.
    static std::string NewId();
    /// SHA-256 of `token`, as lower-case hex: what the store keeps and looks tokens up by.
    static std::string Hash(std::string_view token);
    /// True when `text` has the shape of a token (TokenBytes as hex): anything else is refused before
    /// it reaches the store.
    static bool LooksLikeToken(std::string_view text);
};

} // namespace server
