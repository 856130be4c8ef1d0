/*
 * Reads the "key=value" settings language. ApplySettingsFile fetches a file's text and hands it to
 * the caller's function, which can run ForEachSetting to split it into items and SettingNumber to
 * check each number. Faults travel as std::invalid_argument, which ApplySettingsFile turns into an
 * error text and false.
 */
#include "common/SettingsText.hpp"

#include "engine/platform/OutsideFile.hpp"
#include "engine/platform/OutsideText.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace sdk::common {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

double SettingNumber(std::string_view what, std::string_view item, std::string_view value, double lo,
                     double hi) {
    // strtod needs a terminating zero, which a view into a longer text does not have.
    const std::string text(value);
    char* end = nullptr;
    // strtod reports overflow through errno but never clears it, so an old value would refuse a
    // good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The end test refuses trailing text: "1.5s" stops at the 's'. Empty text would pass that
    // test, hence its own check, and isfinite is needed because strtod accepts "nan" and "inf".
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) || v < lo ||
        v > hi) {
        std::ostringstream why;
        why << what << " \"" << item << "\": expected a number from " << lo << " to " << hi;
        throw std::invalid_argument(why.str());
    }
    return v;
}

void ForEachSetting(std::string_view text, std::string_view what,
                    const std::function<void(std::string_view, std::string_view, std::string_view)>& apply) {
    while (!text.empty()) {
        const size_t cut = text.find_first_of(",\n");
        std::string_view item = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        if (const size_t hash = item.find('#'); hash != std::string_view::npos) {
            item = item.substr(0, hash);
        }
        item = TrimBlanks(item);
        // Blank lines, pure comments and a trailing comma end up here and are skipped.
        if (item.empty()) {
            continue;
        }
        // Every message quotes the item as it is shown, never the raw bytes of a file or a flag.
        const std::string shown = engine::OutsideText::Printable(item);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            throw std::invalid_argument(std::string(what) + " \"" + shown + "\" needs key=value");
        }
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". An empty key or value
        // is passed on for the callee to judge.
        apply(shown, TrimBlanks(item.substr(0, eq)), TrimBlanks(item.substr(eq + 1)));
    }
}

bool ApplySettingsFile(const std::string& path, std::string& error,
                       const std::function<void(std::string_view text)>& apply) {
    const engine::OutsideFile::Contents file = engine::OutsideFile::Read(path, MaxSettingsFileBytes);
    if (file.kind == engine::OutsideFile::Kind::Absent) {
        return true; // no file: nothing to change
    }
    if (file.kind == engine::OutsideFile::Kind::Refused) {
        error = engine::OutsideText::Path(path) + ": " + file.problem;
        return false;
    }
    try {
        apply(file.text);
    } catch (const std::invalid_argument& e) {
        error = engine::OutsideText::Path(path) + ": " + e.what();
        return false;
    }
    return true;
}

} // namespace sdk::common
