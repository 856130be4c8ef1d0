/*
 * Checks the conversion of records to XML text and back. Two small record types list their fields
 * through a visitor, and that one listing drives both WriteRecord and ReadRecord. The tests fix
 * the written text to the character, send records through both directions, and then feed hand-made
 * text to the reader. There, missing or unknown elements are tolerated, while malformed XML, a
 * wrong root or a bad number must end in a RecordError.
 */
#include "engine/store/RecordXml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// An entry type for the list in Sample. RecordName is the element name each entry gets inside the
// list, and the order of calls in Fields is the order of the child elements.
struct Item {
    static constexpr const char* RecordName = "Item";
    int32_t id = 0;
    std::string label;
    template <class Visitor> void Fields(Visitor& v) {
        v("id", id);
        v("label", label);
    }
};

// Defaults are deliberately not zero so that "kept its default" is distinguishable from "read as 0".
struct Sample {
    static constexpr const char* RecordName = "Sample";
    int32_t count = 7;
    int64_t total = -3;
    std::string name = "crate";
    // An empty optional writes no element at all, whereas an empty string writes one. That keeps
    // "no note" and "a blank note" apart after reading.
    std::optional<std::string> note;
    std::vector<Item> items;
    // The visitor gets each field by reference, so the reader can assign through the same listing
    // the writer reads from. A field left out here would be neither written nor read.
    template <class Visitor> void Fields(Visitor& v) {
        v("count", count);
        v("total", total);
        v("name", name);
        v("note", note);
        v("items", items);
    }
};

constexpr const char* Namespaces =
    R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

// Wraps a body in the same declaration and root the writer produces, so a reading test has to
// spell out only the elements it is about.
std::string SampleText(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<Sample ") + Namespaces + ">" + body +
           "</Sample>";
}

// The unset note leaves no trace, but the empty list still appears as a self-closed element. There
// is no line break after the root's closing tag.
TEST(RecordXmlWrite, FreshRecordHasExactTextForm) {
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n") + "<Sample " +
                                 Namespaces +
                                 ">\n"
                                 "  <count>7</count>\n"
                                 "  <total>-3</total>\n"
                                 "  <name>crate</name>\n"
                                 "  <items />\n"
                                 "</Sample>";
    EXPECT_EQ(WriteRecord(Sample{}), expected);
}

TEST(RecordXmlWrite, NestedEntriesEscapedTextAndExtremes) {
    Sample sample;
    sample.count = std::numeric_limits<int32_t>::min();
    sample.total = std::numeric_limits<int64_t>::max();
    // An empty string must come out as a self-closed element and not be dropped, since a missing
    // element would read back as the default "crate".
    sample.name = "";
    sample.note = "a<b & c>d";
    sample.items = {{2, "x"}, {-4, ""}};
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n") + "<Sample " +
                                 Namespaces +
                                 ">\n"
                                 "  <count>-2147483648</count>\n"
                                 "  <total>9223372036854775807</total>\n"
                                 "  <name />\n"
                                 "  <note>a&lt;b &amp; c&gt;d</note>\n"
                                 "  <items>\n"
                                 "    <Item>\n"
                                 "      <id>2</id>\n"
                                 "      <label>x</label>\n"
                                 "    </Item>\n"
                                 "    <Item>\n"
                                 "      <id>-4</id>\n"
                                 "      <label />\n"
                                 "    </Item>\n"
                                 "  </items>\n"
                                 "</Sample>";
    // Fields is not a const member, yet a const record must be writable too; this reference makes
    // the call prove that it compiles.
    const Sample& constSample = sample;
    EXPECT_EQ(WriteRecord(constSample), expected);
}

TEST(RecordXmlRoundTrip, EveryFieldKindSurvives) {
    struct Case {
        const char* title;
        Sample sample;
    };
    // The cases aim at what a round trip easily loses: a note that is set but empty, spaces at the
    // ends, text of blanks alone, a line break inside text, multi-byte UTF-8, and a list that is
    // unsorted and repeats the id 9.
    const Case cases[] = {
        {"defaults", Sample{}},
        {"extremes",
         Sample{std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::min(), "", "", {}}},
        {"special text", Sample{0,
                                0,
                                "  spaced  ",
                                "quote\" apos' amp& lt< gt> tab\t new\nline",
                                {{1, "\xC3\xA4\xE2\x82\xAC"}}}},
        {"blank text", Sample{0, 0, "   ", " ", {{1, "\t"}}}},
        {"list order", Sample{1, 2, "n", std::nullopt, {{9, "c"}, {3, "a"}, {9, "b"}, {0, ""}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Sample read = ReadRecord<Sample>(WriteRecord(c.sample));
        EXPECT_EQ(read.count, c.sample.count);
        EXPECT_EQ(read.total, c.sample.total);
        EXPECT_EQ(read.name, c.sample.name);
        EXPECT_EQ(read.note, c.sample.note);
        // The sizes must match before the loop, which indexes both lists with the same i.
        ASSERT_EQ(read.items.size(), c.sample.items.size());
        for (size_t i = 0; i < read.items.size(); ++i) {
            EXPECT_EQ(read.items[i].id, c.sample.items[i].id);
            EXPECT_EQ(read.items[i].label, c.sample.items[i].label);
        }
    }
}

// Defaults hold at both levels: the record keeps 7 and "crate", and the entry without an id keeps
// the 0 from Item.
TEST(RecordXmlRead, MissingElementsKeepDefaults) {
    const Sample read =
        ReadRecord<Sample>(SampleText("<total>12</total><items><Item><label>q</label></Item></items>"));
    EXPECT_EQ(read.count, 7);
    EXPECT_EQ(read.total, 12);
    EXPECT_EQ(read.name, "crate");
    EXPECT_FALSE(read.note.has_value());
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].id, 0);
    EXPECT_EQ(read.items[0].label, "q");
}

TEST(RecordXmlRead, LayoutUnknownElementsAndDeclarationMeanNothing) {
    // One line, no declaration, an unknown field, a stranger inside the list and UTF-8 text under a
    // declaration that claims another encoding.
    const std::string texts[] = {
        "<Sample><extra>1</extra><count>\n  5\n</count><items><Other/><Item><id>8</id></Item></items>"
        "<name>Gr\xC3\xBC\xC3\x9F"
        "e</name></Sample>",
        "<?xml version=\"1.0\" encoding=\"utf-16\"?><Sample><count>5</count><name>Gr\xC3\xBC\xC3\x9F"
        "e</name>"
        "<items>\n\n<Item>\n<id>8</id>\n</Item>\n</items></Sample>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Sample read = ReadRecord<Sample>(text);
        EXPECT_EQ(read.count, 5);
        // The literal is split because a hex escape takes every hex digit that follows: written
        // together, \x9F and the letter e would be read as one escape.
        EXPECT_EQ(read.name, "Gr\xC3\xBC\xC3\x9F"
                             "e");
        // The stranger in the first text's list is skipped and leaves no blank entry, so both
        // texts give one item.
        ASSERT_EQ(read.items.size(), 1u);
        EXPECT_EQ(read.items[0].id, 8);
    }
}

// Blanks around the number, a plus sign and leading zeros are all allowed, and both ends of the
// int32 range must be reached without being taken for overflow.
TEST(RecordXmlRead, AcceptsEveryLexicalFormOfAWholeNumber) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"0", 0},
                 {"-0", 0},
                 {"+17", 17},
                 {" 42\t", 42},
                 {"007", 7},
                 {"2147483647", 2147483647},
                 {"-2147483648", std::numeric_limits<int32_t>::min()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadRecord<Sample>(SampleText(std::string("<count>") + c.text + "</count>")).count,
                  c.value);
    }
}

TEST(RecordXmlRead, RejectsWhatIsNotARecordOfTheType) {
    // The range cases sit just outside the limits where it matters: -2147483649 is one below the
    // int32 minimum and 9223372036854775808 one above the int64 maximum. Blank number elements are
    // errors too, and do not fall back to the default.
    const struct {
        const char* title;
        std::string text;
    } cases[] = {
        {"empty text", ""},
        {"plain words", "no xml here"},
        {"broken closing tag", SampleText("<count>1</cont>")},
        {"unclosed root", "<Sample><count>1</count>"},
        {"two roots", "<Sample/><Sample/>"},
        {"other root", "<SavedData><count>1</count></SavedData>"},
        {"letters after digits", SampleText("<count>12abc</count>")},
        {"empty number", SampleText("<count></count>")},
        {"self-closed number", SampleText("<count />")},
        {"fraction", SampleText("<count>1.5</count>")},
        {"lone sign", SampleText("<count>-</count>")},
        {"double sign", SampleText("<count>+-1</count>")},
        {"grouped digits", SampleText("<count>1,000</count>")},
        {"beyond int32", SampleText("<count>99999999999</count>")},
        {"below int32", SampleText("<count>-2147483649</count>")},
        {"beyond int64", SampleText("<total>9223372036854775808</total>")},
        {"element inside number", SampleText("<count><x>1</x></count>")},
        {"bad number in entry", SampleText("<items><Item><id>x</id></Item></items>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        try {
            (void)ReadRecord<Sample>(c.text);
            // ADD_FAILURE records the failure and carries on, so one wrongly accepted text does
            // not hide the results of the cases after it.
            ADD_FAILURE() << "no RecordError";
        } catch (const RecordError& error) {
            // Whatever went wrong, the message must say something and fit on one line, even when
            // the parser's own complaint or the faulty text is part of it.
            EXPECT_GT(std::string(error.what()).size(), 10u);
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(RecordXmlRead, ErrorNamesTheFaultyElement) {
    try {
        (void)ReadRecord<Sample>(SampleText("<count>12abc</count>"));
        FAIL() << "no RecordError";
    } catch (const RecordError& error) {
        const std::string message = error.what();
        // The message must hold the record's name, the field's name and the offending text, so
        // that a bad value can be found in a file with many fields.
        EXPECT_NE(message.find("Sample"), std::string::npos) << message;
        EXPECT_NE(message.find("count"), std::string::npos) << message;
        EXPECT_NE(message.find("12abc"), std::string::npos) << message;
    }
}

} // namespace
} // namespace engine
