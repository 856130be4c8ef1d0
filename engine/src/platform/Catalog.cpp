#include "engine/platform/Catalog.hpp"

#include <cstdint>

namespace engine {
namespace {

constexpr uint32_t Magic = 0x950412deu;

// Reads 32-bit words of the file in the byte order its magic number shows.
class Words {
public:
    Words(std::string_view bytes, bool swapped) : bytes(bytes), swapped(swapped) {}

    std::optional<uint32_t> At(uint64_t offset) const {
        if (offset > bytes.size() || bytes.size() - offset < 4) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<uint8_t>(bytes[offset + (swapped ? 3 - i : i)]);
            value |= static_cast<uint32_t>(byte) << (8 * i);
        }
        return value;
    }

    // The string that a (length, offset) pair at `entry` points to; it must end in a NUL inside the file.
    std::optional<std::string_view> String(uint64_t entry) const {
        const auto length = At(entry);
        const auto offset = At(entry + 4);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset <= *length ||
            bytes[static_cast<size_t>(*offset) + *length] != '\0') {
            return std::nullopt;
        }
        return bytes.substr(*offset, *length);
    }

private:
    std::string_view bytes;
    bool swapped;
};

std::optional<bool> ByteOrder(std::string_view bytes) {
    const Words little(bytes, false);
    const auto magic = little.At(0);
    if (magic == Magic) {
        return false;
    }
    if (magic && Words(bytes, true).At(0) == Magic) {
        return true;
    }
    return std::nullopt;
}

} // namespace

std::optional<Catalog> Catalog::Parse(std::string_view bytes, std::string& why) {
    const auto swapped = ByteOrder(bytes);
    if (!swapped) {
        why = "not a message catalog";
        return std::nullopt;
    }
    const Words words(bytes, *swapped);
    const auto revision = words.At(4);
    const auto count = words.At(8);
    const auto originals = words.At(12);
    const auto translations = words.At(16);
    if (!revision || !count || !originals || !translations) {
        why = "its header is cut short";
        return std::nullopt;
    }
    if ((*revision >> 16) > 1) {
        why = "a catalog revision this game does not know";
        return std::nullopt;
    }
    // Each entry takes 16 bytes of tables, so a count larger than the file is damage, not a big catalog.
    if (*count > bytes.size() / 16) {
        why = "it counts more texts than it can hold";
        return std::nullopt;
    }
    Catalog catalog;
    for (uint32_t i = 0; i < *count; ++i) {
        const auto original = words.String(uint64_t{*originals} + 8u * i);
        const auto translated = words.String(uint64_t{*translations} + 8u * i);
        if (!original || !translated) {
            why = "text " + std::to_string(i) + " lies outside the file";
            return std::nullopt;
        }
        // The singular stands before a NUL and the plural; the forms of a translation likewise.
        const std::string_view key = original->substr(0, original->find('\0'));
        const std::string_view text = translated->substr(0, translated->find('\0'));
        if (key.empty() || text.empty()) {
            continue;
        }
        catalog.texts.emplace(std::string(key), std::string(text));
    }
    return catalog;
}

const std::string* Catalog::Find(std::string_view english) const {
    const auto found = texts.find(english);
    return found == texts.end() ? nullptr : &found->second;
}

} // namespace engine
