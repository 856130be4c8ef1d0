#include "gameservice/ShownName.hpp"

#include "engine/core/Engine.hpp"
#include "engine/render/TextMetrics.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace sdk::gameservice {

namespace {
// Latin letters for any script ICU knows, then plain ASCII for the accents the result may carry.
constexpr const char* ToLatin = "Any-Latin; Latin-ASCII";

// Made once; null where ICU's data has no transliterators (the browser's trimmed data).
icu::Transliterator* Latin() {
    static const std::unique_ptr<icu::Transliterator> latin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(ToLatin, UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return latin.get();
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// `run` (characters the font lacks) in letters it has, "?" for what stays out of reach.
std::string Spelled(icu::UnicodeString run, engine::TextMetrics& metrics) {
    if (icu::Transliterator* latin = Latin()) {
        latin->transliterate(run);
    }
    icu::UnicodeString shown;
    for (int32_t i = 0; i < run.length(); i = run.moveIndex32(i, 1)) {
        const UChar32 c = run.char32At(i);
        if (metrics.Draws(static_cast<char32_t>(c))) {
            shown.append(c);
        } else {
            shown.append(static_cast<UChar32>('?'));
        }
    }
    return Utf8(shown.trim());
}
} // namespace

std::string ShownName::Readable(std::string_view name) {
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::string out;
    icu::UnicodeString missing;
    bool spaceAdded = false; // the last character out is a space set after spelled letters
    const auto flush = [&] {
        if (missing.isEmpty()) {
            return;
        }
        // Set apart from the letters around it, as the words they were.
        if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
        out += Spelled(missing, metrics);
        missing.remove();
        out += ' ';
        spaceAdded = true;
    };
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (metrics.Draws(static_cast<char32_t>(c))) {
            flush();
            if (!(c == ' ' && spaceAdded)) {
                out += Utf8(icu::UnicodeString(c));
            }
            spaceAdded = false;
        } else {
            missing.append(c);
        }
    }
    flush();
    if (spaceAdded) {
        out.pop_back();
    }
    return out;
}

ShownName::Fitted ShownName::Fit(const std::string& text, float width, float fontSize, float smallest) {
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    for (float size = fontSize; size > smallest; size *= 0.94f) {
        if (metrics.Width(text, size) <= width) {
            return {text, size};
        }
    }
    if (metrics.Width(text, smallest) <= width) {
        return {text, smallest};
    }
    const std::string ellipsis = metrics.Draws(U'\u2026') ? "\u2026" : "...";
    std::string cut = text;
    while (!cut.empty() && metrics.Width(cut + ellipsis, smallest) > width) {
        cut = PlayerName::DropLast(cut);
    }
    while (!cut.empty() && cut.back() == ' ') {
        cut.pop_back();
    }
    return {cut + ellipsis, smallest};
}

} // namespace sdk::gameservice
