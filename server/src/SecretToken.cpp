/*
 * Tokens and identifiers are random bytes written as lower-case hex, and tokens are hashed to the
 * same notation for storage. LooksLikeToken accepts just the form NewToken produces.
 */
#include "SecretToken.hpp"

#include <array>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace server {

namespace {
std::string Hex(const unsigned char* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first: byte 0xA7 gives digits 10 and 7, so "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string RandomHex(size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the system's random source failed");
    }
    return Hex(bytes.data(), bytes.size());
}
} // namespace

std::string SecretToken::NewToken() {
    return RandomHex(TokenBytes);
}

std::string SecretToken::NewId() {
    return RandomHex(IdBytes);
}

std::string SecretToken::Hash(std::string_view token) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // EVP_Digest sets `length` to 32 for SHA-256, so the unused rest of the buffer stays out of
    // the 64-character result.
    return Hex(digest.data(), length);
}

bool SecretToken::LooksLikeToken(std::string_view text) {
    if (text.size() != TokenBytes * 2) {
        return false;
    }
    for (const char c : text) {
        // Upper-case hex is refused, since it would hash differently from the token that was
        // issued.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace server
