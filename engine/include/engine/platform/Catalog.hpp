#pragma once
// One language's compiled message catalog (a gettext .mo file), read by the game itself: the C
// library's gettext only answers for locales installed on the system, which many machines and the
// browser do not have.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Immutable once read; safe to share between threads.
class Catalog final {
public:
    /// Reads the bytes of a .mo file, of either byte order. Everything in it is checked against its
    /// size, so a damaged or hostile file gives std::nullopt and the reason in `why`, never a read
    /// outside the bytes. Untranslated entries and the header are left out.
    static std::optional<Catalog> Parse(std::string_view bytes, std::string& why);

    /// The translation of `english`, or nullptr when the catalog has none. A text with a plural form
    /// answers its first translated form.
    const std::string* Find(std::string_view english) const;
    /// How many translated texts the catalog holds.
    size_t Size() const { return texts.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts;
};

} // namespace engine
