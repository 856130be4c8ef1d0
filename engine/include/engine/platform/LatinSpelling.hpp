#pragma once
// Text in letters a Latin font has: other scripts written in Latin letters, accents taken off.
// Linux goes through ICU's transliterators ("山田" -> "shan tian", "Ελένη" -> "Eleni"); the browser,
// which carries no ICU, decomposes the text and drops the accents ("Ễ" -> "E") and leaves other
// scripts as they are.

#include <string>
#include <string_view>

namespace engine {

class LatinSpelling {
public:
    LatinSpelling() = delete;
    /// `utf8` in Latin letters and plain ASCII as far as this platform knows how; what it cannot
    /// spell comes back unchanged. Malformed UTF-8 reads as U+FFFD. Any thread.
    static std::string Of(std::string_view utf8);
};

} // namespace engine
