/*
 * Decides whether an SVG text is drawable by parsing it, checking the root's name and then looking
 * for a positive size, and words the first failure as the answer.
 */
#include "engine/SvgDocument.hpp"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// The leading number of an attribute ("64", "64px", "12.5"); 0 when there is none.
float LeadingNumber(const char* text) {
    // strtof stops at the first character that is no part of the number, so units are ignored.
    return std::strtof(text, nullptr);
}

bool HasSize(const pugi::xml_node& root) {
    if (LeadingNumber(root.attribute("width").value()) > 0.0f &&
        LeadingNumber(root.attribute("height").value()) > 0.0f) {
        return true;
    }
    // min-x, min-y, width, height, separated by blanks or commas.
    const char* at = root.attribute("viewBox").value();
    // Only the last two numbers decide: "0 0 64 32" gives 64 and 32, which passes.
    float box[4] = {};
    for (float& value : box) {
        while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r') {
            ++at;
        }
        char* end = nullptr;
        value = std::strtof(at, &end);
        // Nothing was read, so fewer than four numbers are present.
        if (end == at) {
            return false;
        }
        at = end;
    }
    return box[2] > 0.0f && box[3] > 0.0f;
}

} // namespace

std::optional<std::string> SvgDocument::Problem(std::string_view text) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        return std::string("not well-formed XML (") + parsed.description() + " at byte " +
               std::to_string(parsed.offset) + ")";
    }
    const pugi::xml_node root = document.document_element();
    // The comparison is exact, so a prefixed name such as svg:svg is refused.
    if (std::strcmp(root.name(), "svg") != 0) {
        return std::string("the root element is <") + root.name() + ">, not <svg>";
    }
    if (!HasSize(root)) {
        return std::string("the <svg> element has no positive width and height or viewBox");
    }
    return std::nullopt;
}

} // namespace engine
