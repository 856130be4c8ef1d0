/*
 * Fixes the exact XML text in which the game's saved records are stored, and what reading such
 * text gives back. Each test passes a record through engine::WriteRecord, engine::ReadRecord or
 * both, and compares the text, the fields or the error thrown. The tests work on strings alone,
 * with no engine or preferences, and share nothing but the constants and the counting helper
 * below, so they can run in any order. Element names, their order and the indentation are all part
 * of what is compared.
 */
#include "engine/store/RecordXml.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/SavedCharacter.hpp"
#include "game/flow/SavedData.hpp"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

// Compared as fixed text: the header names utf-16 although the record is held in a std::string.
constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";
// The order counts too, xsi before xsd, since the root element is compared character by character.
constexpr const char* Namespaces =
    R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

// Counts matches that do not overlap by going on behind each one found. `part` must not be empty,
// or the search would stay in place. Given an opening tag such as "<Gold>", it does not count the
// closing "</Gold>".
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Compares the whole text, so a new field that is always written fails here. The empty list is
// still written, as a single closed element, gold that is not owed leaves no trace, and there is
// no line break after the root's closing tag.
TEST(SavedDataRecord, FreshRecordWritesDefaultsAndAnEmptyCharacterList) {
    const std::string text = engine::WriteRecord(SavedData{});
    EXPECT_EQ(text, std::string(Declaration) + "<SavedData " + Namespaces +
                        ">\n"
                        "  <Gold>500</Gold>\n"
                        "  <CurrentMission>0</CurrentMission>\n"
                        "  <Characters />\n"
                        "</SavedData>");
    const SavedData read = engine::ReadRecord<SavedData>(text);
    EXPECT_EQ(read.Gold, 500);
    EXPECT_EQ(read.CurrentMission, 0);
    EXPECT_TRUE(read.Characters.empty());
}

// Each text lacks one element, and that field keeps the value a new SavedData has: 500 gold, or
// mission 0. The other field is still read, so one gap does not reset the record. The texts also
// show that the reader needs neither the declaration nor the namespaces.
TEST(SavedDataRecord, MissingElementsReadAsConstructorDefaults) {
    const SavedData withoutGold = engine::ReadRecord<SavedData>(
        "<SavedData><CurrentMission>3</CurrentMission><Characters /></SavedData>");
    EXPECT_EQ(withoutGold.Gold, 500);
    EXPECT_EQ(withoutGold.CurrentMission, 3);

    const SavedData withoutMission =
        engine::ReadRecord<SavedData>("<SavedData><Gold>1250</Gold><Characters /></SavedData>");
    EXPECT_EQ(withoutMission.Gold, 1250);
    EXPECT_EQ(withoutMission.CurrentMission, 0);
}

TEST(SavedDataRecord, BoughtCharactersKeepTheirOrder) {
    SavedData data;
    // A negative amount has to come back as it is, not raised to 0 or to the default of 500.
    data.Gold = -20;
    data.Characters.push_back(SavedCharacter{2});
    data.Characters.push_back(SavedCharacter{4});
    const std::string text = engine::WriteRecord(data);
    // Every level is indented by two more spaces, and the entries stand in the order in which they
    // were added: 2, then 4.
    EXPECT_NE(text.find("  <Characters>\n"
                        "    <SavedCharacter>\n"
                        "      <id>2</id>\n"
                        "    </SavedCharacter>\n"
                        "    <SavedCharacter>\n"
                        "      <id>4</id>\n"
                        "    </SavedCharacter>\n"
                        "  </Characters>\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(CountOf(text, "<SavedCharacter>"), 2u);

    const SavedData read = engine::ReadRecord<SavedData>(text);
    EXPECT_EQ(read.Gold, -20);
    ASSERT_EQ(read.Characters.size(), 2u);
    EXPECT_EQ(read.Characters[0].id, 2);
    EXPECT_EQ(read.Characters[1].id, 4);
}

// The tag opened as Gold is closed as Gol. Such text must throw and not fall back to defaults, or
// a damaged save would pass for a new one with 500 gold.
TEST(SavedDataRecord, BrokenClosingTagThrows) {
    const std::string broken = std::string(Declaration) + "<SavedData " + Namespaces +
                               ">\n  <Gold>500</Gol>\n  <CurrentMission>0</CurrentMission>\n</SavedData>";
    EXPECT_THROW((void)engine::ReadRecord<SavedData>(broken), engine::RecordError);
}

// A record written by a later release, with elements this one does not know (a field, a list, one with
// attributes and escaped text), read, changed and written again by this one.
TEST(SavedDataRecord, ElementsOfALaterReleaseSurviveARewrite) {
    // The unknown elements stand between known ones as well as after them, and the nil attribute
    // relies on the xsi namespace declared on the root.
    const std::string later = std::string(Declaration) + "<SavedData " + Namespaces +
                              ">\n"
                              "  <Gold>700</Gold>\n"
                              "  <Gems>12</Gems>\n"
                              "  <CurrentMission>2</CurrentMission>\n"
                              "  <Characters>\n"
                              "    <SavedCharacter>\n"
                              "      <id>3</id>\n"
                              "    </SavedCharacter>\n"
                              "  </Characters>\n"
                              "  <Pets>\n"
                              "    <Pet kind=\"cat\">Tom &amp; Co</Pet>\n"
                              "  </Pets>\n"
                              "  <Nickname xsi:nil=\"true\" />\n"
                              "</SavedData>";
    SavedData data = engine::ReadRecord<SavedData>(later);
    EXPECT_EQ(data.Gold, 700);
    data.Gold += 50;
    // The record carries the unknown elements along from reading to writing, so the changed gold
    // and the untouched rest end up in one text.
    const std::string rewritten = engine::WriteRecord(data);
    for (const char* kept :
         {"<Gems>12</Gems>", "<Pet kind=\"cat\">Tom &amp; Co</Pet>", "<Nickname xsi:nil=\"true\" />"}) {
        // The match is on the literal text, so "&amp;" must come out escaped exactly once: neither
        // as a bare "&" nor as "&amp;amp;".
        EXPECT_NE(rewritten.find(kept), std::string::npos) << kept << " in\n" << rewritten;
    }
    // Each element may appear only once. Were a known one also kept as unknown, the old 700 would
    // stand beside the new 750.
    EXPECT_EQ(CountOf(rewritten, "<Gems>"), 1u);
    EXPECT_EQ(CountOf(rewritten, "<Gold>"), 1u) << "a known element is not kept twice";
    EXPECT_EQ(CountOf(rewritten, "<Characters>"), 1u);
    const SavedData again = engine::ReadRecord<SavedData>(rewritten);
    EXPECT_EQ(again.Gold, 750);
    EXPECT_EQ(again.CurrentMission, 2);
    ASSERT_EQ(again.Characters.size(), 1u);
    // Reading and writing without a change has to give the same text, otherwise a record could
    // grow or shift a little with each save.
    EXPECT_EQ(engine::WriteRecord(again), rewritten) << "a second rewrite changes nothing";
}

// The element follows the character list and is written only when the optional has a value.
// Missing and unreadable are kept apart: without the element nothing is owed, while "lots" throws
// instead of dropping the debt.
TEST(SavedDataRecord, OwedGoldIsWrittenOnlyWhileSomethingIsOwed) {
    SavedData data;
    data.OwedGold = 1500;
    const std::string text = engine::WriteRecord(data);
    EXPECT_NE(text.find("  <Characters />\n  <OwedGold>1500</OwedGold>\n</SavedData>"), std::string::npos)
        << text;
    EXPECT_EQ(engine::ReadRecord<SavedData>(text).OwedGold, 1500);
    // A record of an earlier release has nothing owed.
    EXPECT_FALSE(engine::ReadRecord<SavedData>("<SavedData><Gold>9</Gold></SavedData>").OwedGold.has_value());
    EXPECT_THROW((void)engine::ReadRecord<SavedData>("<SavedData><OwedGold>lots</OwedGold></SavedData>"),
                 engine::RecordError);
}

// The counts are written even at 0, but a date that was never set is left out and reads back as no
// value, not as an empty text.
TEST(AdImpressionsRecord, FreshRecordHasOnlyTheTwoCounts) {
    const std::string text = engine::WriteRecord(AdImpressions{});
    EXPECT_EQ(text, std::string(Declaration) + "<AdImpressions " + Namespaces +
                        ">\n"
                        "  <GoogleInterstitalImpressions>0</GoogleInterstitalImpressions>\n"
                        "  <TotalVideoInterstitialImpression>0</TotalVideoInterstitialImpression>\n"
                        "</AdImpressions>");
    const AdImpressions read = engine::ReadRecord<AdImpressions>(text);
    EXPECT_FALSE(read.GoogleInterstitalDate.has_value());
    EXPECT_FALSE(read.VideoInterstiitalDate.has_value());
    EXPECT_EQ(read.GoogleInterstitalImpressions, 0);
    EXPECT_EQ(read.TotalVideoInterstitialImpression, 0);
}

// The spelling of these names is the stored format. With a corrected name, dates already saved
// would no longer be found and would read as missing.
TEST(AdImpressionsRecord, DatesAndCountsRoundTripUnderTheirStoredNames) {
    AdImpressions impressions;
    impressions.GoogleInterstitalDate = "2024-03-05T14:07:09";
    impressions.GoogleInterstitalImpressions = 3;
    impressions.VideoInterstiitalDate = "2024-03-06T01:00:00";
    impressions.TotalVideoInterstitialImpression = 5;
    const std::string text = engine::WriteRecord(impressions);
    // Each network's date comes directly before its count. The dates pass through as plain text,
    // so this test says nothing about whether they are valid.
    EXPECT_NE(text.find("  <GoogleInterstitalDate>2024-03-05T14:07:09</GoogleInterstitalDate>\n"
                        "  <GoogleInterstitalImpressions>3</GoogleInterstitalImpressions>\n"
                        "  <VideoInterstiitalDate>2024-03-06T01:00:00</VideoInterstiitalDate>\n"
                        "  <TotalVideoInterstitialImpression>5</TotalVideoInterstitialImpression>\n"),
              std::string::npos)
        << text;
    const AdImpressions read = engine::ReadRecord<AdImpressions>(text);
    EXPECT_EQ(read.GoogleInterstitalDate, impressions.GoogleInterstitalDate);
    EXPECT_EQ(read.GoogleInterstitalImpressions, 3);
    EXPECT_EQ(read.VideoInterstiitalDate, impressions.VideoInterstiitalDate);
    EXPECT_EQ(read.TotalVideoInterstitialImpression, 5);
}

} // namespace
} // namespace game
