#include "engine/platform/LatinSpelling.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <vector>
#else
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
namespace {
// The text decomposed (NFD) with its combining marks dropped, into `out` when it fits; answers the
// bytes it needs with the terminator.
// clang-format off
EM_JS(int, cratefall_without_accents, (const char* text, int size, char* out, int room), {
    // Every combining mark, \p{M}: the backslash is spelled as a character code, since this text
    // loses its backslashes on its way into the page's script.
    var marks = new RegExp(String.fromCharCode(92) + "p{M}", "gu");
    var plain = UTF8ToString(text, size).normalize("NFD").replace(marks, "");
    var need = lengthBytesUTF8(plain) + 1;
    if (need <= room) {
        stringToUTF8(plain, out, room);
    }
    return need;
});
// clang-format on
} // namespace

std::string LatinSpelling::Of(std::string_view utf8) {
    const std::string text(utf8); // terminated, as the page reads it
    std::vector<char> out(text.size() + 16);
    for (;;) {
        const int need = cratefall_without_accents(text.c_str(), static_cast<int>(text.size()), out.data(),
                                                   static_cast<int>(out.size()));
        if (need <= 0) {
            return text;
        }
        if (static_cast<size_t>(need) <= out.size()) {
            return std::string(out.data(), static_cast<size_t>(need) - 1);
        }
        out.resize(static_cast<size_t>(need));
    }
}

// For the browser check: `text` as this build spells it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cratefall_latin_spelling(const char* text) {
    static std::string out;
    out = LatinSpelling::Of(text);
    return out.c_str();
}
#else
namespace {
// Latin letters for any script ICU knows, then plain ASCII for the accents the result may carry.
constexpr const char* ToLatin = "Any-Latin; Latin-ASCII";

// Made once; no transliterator where ICU's data has none.
struct Transliteration {
    Transliteration() {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(ToLatin, UTRANS_FORWARD, status));
        if (U_SUCCESS(status)) {
            latin = std::move(made);
        }
    }
    std::mutex mutex; // a transliterator keeps state while it works
    std::unique_ptr<icu::Transliterator> latin;
};

Transliteration& Latin() {
    static Transliteration made;
    return made;
}
} // namespace

std::string LatinSpelling::Of(std::string_view utf8) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    Transliteration& latin = Latin();
    if (latin.latin) {
        const std::lock_guard lock(latin.mutex);
        latin.latin->transliterate(text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}
#endif

} // namespace engine
