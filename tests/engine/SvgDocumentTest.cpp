/*
 * Runs small SVG texts through SvgDocument and checks whether each can be drawn and how large it
 * says it is. Problem gives no value for a drawable text and a reason otherwise, while Size gives
 * no value when the root states no usable size or the text is malformed.
 */
#include "render/SvgDocument.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace engine {
namespace {

TEST(SvgDocument, OnlyWellFormedSvgWithASizeIsDrawable) {
    // The refused rows each break one rule: not XML, empty, an unclosed child, a wrong root, no
    // size, a zero width, a negative viewBox width, and a viewBox with three numbers instead of
    // four.
    const struct {
        const char* text;
        bool drawable;
    } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="4" height="4"/></svg>)",
         true},
        {R"(<?xml version="1.0"?><svg viewBox="0 0 100 50"><circle r="3"/></svg>)", true},
        {R"(<svg viewBox="0,0,10,10"/>)", true},
        {R"(<svg width="12px" height="7.5px"></svg>)", true},
        {"garbage \x01\x02 not an svg at all <<<>>>", false},
        {"", false},
        {R"(<svg width="64" height="32"><rect></svg>)", false},
        {R"(<html width="64" height="32"/>)", false},
        {R"(<svg/>)", false},
        {R"(<svg width="0" height="32"/>)", false},
        {R"(<svg viewBox="0 0 -5 5"/>)", false},
        {R"(<svg viewBox="0 0 10"/>)", false},
    };
    for (const auto& c : cases) {
        const auto problem = SvgDocument::Problem(c.text);
        EXPECT_EQ(!problem.has_value(), c.drawable) << c.text << ": " << problem.value_or("drawable");
        if (problem) {
            EXPECT_FALSE(problem->empty());
        }
    }
}

// Only the root element states the picture's size: a child's width must never be taken for it.
TEST(SvgDocument, SizeIsReadFromTheRootElementOnly) {
    // Width and height together win over the viewBox, whose last two numbers serve otherwise. A
    // width without a height is not mixed in: width 64 with a viewBox of 30 by 10 gives 30 by 10.
    const struct {
        const char* text;
        std::optional<Vec2> size;
    } cases[] = {
        {R"(<svg width="64" height="32"><rect width="4" height="4"/></svg>)", Vec2{64.0f, 32.0f}},
        {R"(<svg width="12px" height="7.5px" viewBox="0 0 1 1"/>)", Vec2{12.0f, 7.5f}},
        {R"(<svg viewBox="0 0 100 50"><rect width="7" height="9"/></svg>)", Vec2{100.0f, 50.0f}},
        {R"(<svg viewBox="5,5,40,20"/>)", Vec2{40.0f, 20.0f}},
        {R"(<svg width="64" viewBox="0 0 30 10"/>)", Vec2{30.0f, 10.0f}},
        {R"(<svg><rect width="7" height="9"/></svg>)", std::nullopt},
        {R"(<svg><svg width="7" height="9"/></svg>)", std::nullopt},
        {R"(<html width="64" height="32"/>)", std::nullopt},
        {R"(<svg width="64" height="32"><rect></svg>)", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Vec2> size = SvgDocument::Size(c.text);
        // Stops the test on a mismatch, so the expected size is known to exist when it is read
        // below.
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.text;
        if (size) {
            EXPECT_FLOAT_EQ(size->x, c.size->x) << c.text;
            EXPECT_FLOAT_EQ(size->y, c.size->y) << c.text;
        }
    }
}

} // namespace
} // namespace engine
