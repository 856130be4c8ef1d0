#include "engine/SvgDocument.hpp"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(SvgDocument, OnlyWellFormedSvgWithASizeIsDrawable) {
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

} // namespace
} // namespace engine
