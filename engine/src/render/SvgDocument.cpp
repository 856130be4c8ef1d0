/*
 * Finds the size that an SVG text declares, without drawing anything. Both public calls parse the
 * text afresh through ParseRoot, then ask RootSize for a positive size. Problem turns a failure of
 * either step into a message, while Size returns an empty result, so a text has a size exactly
 * when Problem returns nothing.
 */
#include "render/SvgDocument.hpp"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace engine {

namespace {

// The leading number of an attribute ("64", "64px", "12.5"); 0 when there is none.
float LeadingNumber(const char* text) {
    return std::strtof(text, nullptr);
}

// The viewBox counts unless width and height are both positive: width="64" alone with viewBox="0 0
// 24 12" gives 24 by 12, not 64 by 12.
std::optional<Vec2> RootSize(const pugi::xml_node& root) {
    // pugixml gives an empty string for a missing attribute, which reads as 0 and so leads to the
    // viewBox.
    const float width = LeadingNumber(root.attribute("width").value());
    const float height = LeadingNumber(root.attribute("height").value());
    if (width > 0.0f && height > 0.0f) {
        return Vec2{width, height};
    }
    // min-x, min-y, width, height, separated by blanks or commas.
    const char* at = root.attribute("viewBox").value();
    float box[4] = {};
    for (float& value : box) {
        while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
        char* end = nullptr;
        value = std::strtof(at, &end);
        // No number was read, as with a missing viewBox or one holding fewer than four numbers.
        if (end == at) {
            return std::nullopt;
        }
        at = end;
    }
    if (box[2] > 0.0f && box[3] > 0.0f) {
        return Vec2{box[2], box[3]};
    }
    return std::nullopt;
}

// Parses `text` into `document`: its <svg> root, or the reason there is none.
bool ParseRoot(std::string_view text, pugi::xml_document& document, pugi::xml_node& root,
               std::string& problem) {
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        problem = std::string("not well-formed XML (") + parsed.description() + " at byte " +
                  std::to_string(parsed.offset) + ")";
        return false;
    }
    // The node is only a handle into `document`, which must outlive it.
    root = document.document_element();
    if (std::strcmp(root.name(), "svg") != 0) {
        problem = std::string("the root element is <") + root.name() + ">, not <svg>";
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> SvgDocument::Problem(std::string_view text) {
    pugi::xml_document document;
    pugi::xml_node root;
    std::string problem;
    if (!ParseRoot(text, document, root, problem)) {
        return problem;
    }
    if (!RootSize(root)) {
        return std::string("the <svg> element has no positive width and height or viewBox");
    }
    return std::nullopt;
}

std::optional<Vec2> SvgDocument::Size(std::string_view text) {
    pugi::xml_document document;
    pugi::xml_node root;
    std::string problem;
    if (!ParseRoot(text, document, root, problem)) {
        return std::nullopt;
    }
    return RootSize(root);
}

} // namespace engine
