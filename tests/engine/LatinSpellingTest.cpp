#include "engine/platform/LatinSpelling.hpp"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// What the leaderboard and the sign-in screen show for letters the font lacks, on Linux (ICU); the
// browser's own spelling is checked by tests/web/browser-check.mjs.
TEST(LatinSpellingTest, OtherScriptsAndAccentsBecomePlainLatin) {
    const struct {
        const char* text;
        const char* spelled;
    } cases[] = {
        {"Ada", "Ada"},
        {"\xe5\xb1\xb1\xe7\x94\xb0", "shan tian"},             // 山田
        {"Nguy\xe1\xbb\x85n", "Nguyen"},                       // Nguyễn
        {"\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7", "Elene"}, // Ελένη
        {"", ""},
        {"a\xe2\x82", "a\xef\xbf\xbd"}, // a cut sequence reads as one U+FFFD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LatinSpelling::Of(c.text), c.spelled);
    }
}

} // namespace
} // namespace engine
