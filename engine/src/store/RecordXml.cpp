/*
 * Writes and reads records as XML text through pugixml. Writing goes from BeginRecordDocument,
 * through WriteWhole, WriteText and WriteOtherElements on the nodes under its root, to
 * FinishRecordDocument; reading starts at ParseRecordDocument and takes values out with the Read
 * functions. Nodes are handles into the caller's document, which must outlive them. Elements the
 * caller does not know travel as XML strings from ReadOtherElements to WriteOtherElements, so they
 * can survive a rewrite. Bad record text or a bad number throws RecordError.
 */
#include "engine/store/RecordXml.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <system_error>

namespace engine::detail {
namespace {

// pugixml may hand its output over in several chunks, so write appends rather than assigns.
class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view TrimXmlSpace(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Keeps error messages one short line even when the stored value is a whole paragraph.
std::string Excerpt(std::string_view text) {
    constexpr size_t maxLength = 40;
    if (text.size() <= maxLength) {
        return std::string(text);
    }
    return std::string(text.substr(0, maxLength)) + "...";
}

// Succeeds only when the whole trimmed text is one decimal number that fits 64 bits: " +42 " gives
// 42, while "", "1.5" and "4 2" give nullopt.
std::optional<int64_t> ParseWhole(std::string_view text) {
    text = TrimXmlSpace(text);
    // XML Schema integers may carry an explicit plus sign; from_chars does not take one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        // "+-5" keeps its plus and is refused below; without the sign test it would pass as -5.
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it cannot use, so "12ab" is caught only by
    // next != end; overflow arrives as an error code.
    if (text.empty() || error != std::errc() || next != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Expects an empty document, since the declaration has to come before everything else.
pugi::xml_node BeginRecordDocument(pugi::xml_document& document, const char* rootName) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    // The text lives in memory as UTF-8, but records stored by earlier releases declare utf-16.
    declaration.append_attribute("encoding") = "utf-16";
    pugi::xml_node root = document.append_child(rootName);
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    return root;
}

std::string FinishRecordDocument(const pugi::xml_document& document) {
    StringWriter writer;
    // The bytes are UTF-8 whatever the declaration says; ParseRecordDocument relies on that.
    document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    if (!writer.text.empty() && writer.text.back() == '\n') {
        writer.text.pop_back();
    }
    return std::move(writer.text);
}

pugi::xml_node ParseRecordDocument(pugi::xml_document& document, std::string_view text,
                                   const char* rootName) {
    // parse_ws_pcdata_single keeps a text field that is nothing but spaces; indentation between
    // elements is still dropped.
    const unsigned int options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // Naming the encoding stops pugixml from detecting it, so the declared utf-16 is not used to
    // decode the text. load_buffer copies its input, so the view may die after this call.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!result) {
        throw RecordError(std::string("record text for ") + rootName + " is not well-formed XML: " +
                          result.description() + " at offset " + std::to_string(result.offset));
    }
    size_t topLevelElements = 0;
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) {
            ++topLevelElements;
        }
    }
    // pugixml accepts several top-level elements; XML does not.
    if (topLevelElements != 1) {
        throw RecordError(std::string("record text for ") + rootName + " is not well-formed XML: " +
                          std::to_string(topLevelElements) + " top-level elements");
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != rootName) {
        throw RecordError(std::string("record text has root element <") + Excerpt(root.name()) +
                          ">, expected <" + rootName + ">");
    }
    return root;
}

// Adds a text node and replaces nothing: an element already holding 1 that is given 2 reads back
// as 12.
void WriteWhole(pugi::xml_node element, int64_t value) {
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    (void)error; // 24 characters always hold a 64-bit integer
    element.append_child(pugi::node_pcdata).set_value(std::string(digits, end).c_str());
}

void WriteText(pugi::xml_node element, std::string_view text) {
    // An empty text adds no node, and ReadText returns an empty string for such an element.
    if (!text.empty()) {
        element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
    }
}

// Both bounds are inclusive. A null or empty element yields empty text, which ParseWhole refuses,
// so a missing number throws instead of becoming 0.
int64_t ReadWhole(pugi::xml_node element, int64_t min, int64_t max, const char* recordName) {
    const std::string text = ReadText(element);
    // ReadText skips child elements, so without this check <n>4<x/>2</n> would be read as 42.
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
            throw RecordError(std::string("record ") + recordName + ": <" + element.name() +
                              "> holds elements, not a whole number");
        }
    }
    const std::optional<int64_t> value = ParseWhole(text);
    if (!value || *value < min || *value > max) {
        throw RecordError(std::string("record ") + recordName + ": <" + element.name() + "> holds \"" +
                          Excerpt(text) + "\", not a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max));
    }
    return *value;
}

std::string ReadText(pugi::xml_node element) {
    std::string text;
    // CDATA splits text into several nodes, so the pieces are joined: ab<![CDATA[c]]>d gives
    // "abcd". Text inside child elements is left out.
    for (const pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

// Keeps document order and repeated elements; names must match exactly, including any prefix.
std::vector<std::string> ReadOtherElements(pugi::xml_node parent,
                                           const std::vector<std::string_view>& known) {
    std::vector<std::string> kept;
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element ||
            std::find(known.begin(), known.end(), std::string_view(child.name())) != known.end()) {
            continue;
        }
        StringWriter writer;
        child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        kept.push_back(std::move(writer.text));
    }
    return kept;
}

void WriteOtherElements(pugi::xml_node parent, const std::vector<std::string>& elements) {
    for (const std::string& text : elements) {
        pugi::xml_document fragment;
        // The same options as in ParseRecordDocument, so a kept field of nothing but spaces is not
        // lost here.
        const unsigned int options = pugi::parse_default | pugi::parse_ws_pcdata_single;
        // A string that does not parse is skipped without an error, and the rest are still
        // written.
        if (!fragment.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8)) {
            continue;
        }
        for (const pugi::xml_node node : fragment.children()) {
            if (node.type() == pugi::node_element) {
                // A deep copy is needed because the fragment and its nodes die at the end of each
                // pass.
                parent.append_copy(node);
            }
        }
    }
}

} // namespace engine::detail
