/*
 * Checks the text in which numbers, strings, channels and lists of sound ids are saved. Most cases
 * compare the exact spelling and then read the text back, through Qt's JSON reader or the
 * program's own decoders, so a value has to be both written as expected and recovered unchanged.
 * Tables hold the chosen edge cases, and a random run covers the rest of the range of doubles.
 */
#include "controller/json_text.h"
#include "controller/saved_settings.h"
#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace velkin {
namespace {

// The number is wrapped in an array so that the document has a container at its top level. Text
// that does not parse gives 0.0 after the failed expectation, not a crash.
double readBack(const QString& numberText) {
    const QJsonDocument document = QJsonDocument::fromJson(("[" + numberText + "]").toUtf8());
    EXPECT_TRUE(document.isArray()) << numberText.toStdString();
    return document.array().at(0).toDouble();
}

struct NumberCase {
    double value;
    const char* text;
};

class NumberText : public testing::TestWithParam<NumberCase> {};

// Uses the fewest digits that identify the double. Unlike JavaScript, whole numbers in plain
// notation keep a ".0", as in "100.0".
TEST_P(NumberText, IsShortestJavaScriptStyleAndReadsBackExactly) {
    const auto [value, expected] = GetParam();
    const QString text = jsonNumberText(value);
    EXPECT_EQ(text.toStdString(), expected);
    if (value == 0.0) {
        // Qt's reader drops the sign of zero; other readers keep it from "-0.0".
        EXPECT_EQ(readBack(text), 0.0);
    } else {
        // Comparing the bits leaves no tolerance: the very same double has to come back.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value))
            << text.toStdString();
    }
}

// Plain notation runs from 1e-6 up to, but not including, 1e21, and the table has values on both
// sides: 1e-6 is "0.000001" and 9.99e-7 has an exponent, 1e20 is written out and 1e21 is "1e+21".
// In 123456789012345680000.0 the 17 significant digits are filled up with four zeros. The last
// rows are the largest, the smallest subnormal and the smallest normal double.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberText,
    testing::Values(NumberCase{0.0, "0.0"}, NumberCase{-0.0, "-0.0"}, NumberCase{1.0, "1.0"},
                    NumberCase{0.35, "0.35"}, NumberCase{0.1, "0.1"},
                    NumberCase{1.0 / 3.0, "0.3333333333333333"}, NumberCase{0.001, "0.001"},
                    NumberCase{1.7, "1.7"}, NumberCase{-0.5, "-0.5"}, NumberCase{100.0, "100.0"},
                    NumberCase{0.9999999999999999, "0.9999999999999999"},
                    NumberCase{1e-6, "0.000001"}, NumberCase{1.234e-6, "0.000001234"},
                    NumberCase{9.99e-7, "9.99e-7"}, NumberCase{5e-7, "5e-7"},
                    NumberCase{1e-7, "1e-7"}, NumberCase{1.5e-7, "1.5e-7"},
                    NumberCase{-1e-7, "-1e-7"},
                    NumberCase{9007199254740992.0, "9007199254740992.0"},
                    NumberCase{1e20, "100000000000000000000.0"},
                    NumberCase{123456789012345680000.0, "123456789012345680000.0"},
                    NumberCase{1e21, "1e+21"}, NumberCase{1.5e21, "1.5e+21"},
                    NumberCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                    NumberCase{std::numeric_limits<double>::denorm_min(), "5e-324"},
                    NumberCase{std::numeric_limits<double>::min(), "2.2250738585072014e-308"}));

// The switch points and digit handling across the whole range, not only the chosen values.
TEST(NumberTextRoundTrip, RandomDoublesOfEveryMagnitudeReadBackExactly) {
    // The fixed seed makes a failure repeatable, since the standard defines this generator's
    // output exactly.
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, not a random number in a range, spread the values evenly over all
        // exponents, so very small and very large ones come up as often as ordinary ones.
        const double value = std::bit_cast<double>(random());
        // Some bit patterns are infinities or NaN, which have no number form, and zero would lose
        // its sign when read back.
        if (!std::isfinite(value) || value == 0.0) {
            continue;
        }
        const QString text = jsonNumberText(value);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value))
            << text.toStdString();
        const double magnitude = std::fabs(value);
        // Repeats the rule for the notation independently of the writer, so a shifted switch point
        // fails even where the value still reads back correctly.
        const bool exponent = magnitude != 0.0 && (magnitude < 1e-6 || magnitude >= 1e21);
        ASSERT_EQ(text.contains(u'e'), exponent) << text.toStdString();
        if (!exponent) {
            ASSERT_TRUE(text.contains(u'.')) << text.toStdString();
        }
    }
}

// JSON has no spelling for these values, so the writer gives null, which keeps the surrounding
// text valid.
TEST(NumberTextRoundTrip, NonFiniteValuesHaveNoNumberForm) {
    EXPECT_EQ(jsonNumberText(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(jsonNumberText(std::numeric_limits<double>::infinity()), "null");
}

struct StringCase {
    const char* name;
    QString text;
    const char* escaped; // nullptr: only the round trip is checked
};

class StringText : public testing::TestWithParam<StringCase> {};

// Sends the text through both encoders, as the fields of a channel and as an entry in a list of
// sound ids.
TEST_P(StringText, ChannelFieldsComeBackIdentical) {
    const StringCase& c = GetParam();
    if (c.escaped) {
        EXPECT_EQ(jsonStringText(c.text).toStdString(), c.escaped);
    }
    // The added "x" makes the two fields differ, so an encoder or decoder that swapped them would
    // be caught.
    const std::vector<std::shared_ptr<Channel>> board{
        std::make_shared<Channel>(Channel{c.text, c.text + "x", 0.5})};
    const auto decoded = decodeChannelList(encodeChannelList(board));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0]->id, c.text);
    EXPECT_EQ(decoded[0]->soundId, c.text + "x");
    QStringList ids;
    decodeSoundIdList(encodeSoundIdList({c.text}), ids);
    EXPECT_EQ(ids, QStringList{c.text});
}

INSTANTIATE_TEST_SUITE_P(
    Awkward, StringText,
    testing::Values(
        StringCase{"Empty", QString(), "\"\""},
        StringCase{"Uuid", "0b4b5d0e-6b57-4c8a-9d51-7f0e5c3a2b1d",
                   "\"0b4b5d0e-6b57-4c8a-9d51-7f0e5c3a2b1d\""},
        StringCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        StringCase{"Slash", "a/b", "\"a/b\""},
        StringCase{"ShortEscapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        StringCase{"OtherControls", QString(QChar(0)) + QChar(1) + QChar(0x1f),
                   "\"\\u0000\\u0001\\u001f\""},
        StringCase{"Delete", QString(QChar(0x7f)), "\"\x7f\""},
        StringCase{"Accented", QString::fromUtf8("caf\xc3\xa9"), "\"caf\xc3\xa9\""},
        StringCase{"LineSeparator", QString(QChar(0x2028)), "\"\xe2\x80\xa8\""},
        StringCase{"Emoji", QString::fromUtf8("\xf0\x9f\x8c\xa7"), "\"\xf0\x9f\x8c\xa7\""},
        StringCase{"LoneHighSurrogate", QString(QChar(0xd83c)) + "z", "\"\\ud83cz\""},
        StringCase{"LoneLowSurrogate", QString(QChar(0xdf27)), "\"\\udf27\""},
        StringCase{"SwappedPair", QString(QChar(0xdf27)) + QChar(0xd83c), "\"\\udf27\\ud83c\""},
        StringCase{"NonCharacter", QString(QChar(0xfffe)), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact text matters here: no spaces, a fixed order of members, and a volume of zero written
// as 0.0.
TEST(ChannelListText, IsCompactWithMembersInOrder) {
    const std::vector<std::shared_ptr<Channel>> board{
        std::make_shared<Channel>(Channel{"X", "wind", 0.0}),
        std::make_shared<Channel>(Channel{"Y", "rain", 0.35})};
    EXPECT_EQ(
        encodeChannelList(board).toStdString(),
        R"([{"id":"X","soundId":"wind","volume":0.0},{"id":"Y","soundId":"rain","volume":0.35}])");
    EXPECT_EQ(encodeChannelList({}), "[]");
}

// The entries are read by position, so their order is part of what toJson promises.
TEST(ChannelListText, ToJsonHasTheThreeEntriesInOrder) {
    const ChannelJson json = Channel{"X", "wind", 1.0}.toJson();
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0].first, "id");
    EXPECT_EQ(json[0].second.toString(), "X");
    EXPECT_EQ(json[1].first, "soundId");
    EXPECT_EQ(json[1].second.toString(), "wind");
    EXPECT_EQ(json[2].first, "volume");
    // Even a whole volume must stay a number and not turn into text.
    EXPECT_TRUE(json[2].second.isDouble());
    EXPECT_EQ(json[2].second.toDouble(), 1.0);
}

struct SortCase {
    QStringList ids;
    const char* text;
};

class SoundIdListText : public testing::TestWithParam<SortCase> {};

// The ids may be given in any order; the text depends only on the set of them.
TEST_P(SoundIdListText, IsSortedByCodeUnits) {
    EXPECT_EQ(encodeSoundIdList(GetParam().ids).toStdString(), GetParam().text);
}

// The order is by character value, not alphabetical: "_" (0x5f) comes before "y" (0x79), so
// rain_soft precedes rainy, and "B", "_", "b" follow as 0x42, 0x5f, 0x62. A shorter id comes
// before a longer one that starts with it.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundIdListText,
    testing::Values(SortCase{{}, "[]"}, SortCase{{"fire", "birds"}, R"(["birds","fire"])"},
                    SortCase{{"rain_heavy", "rain"}, R"(["rain","rain_heavy"])"},
                    SortCase{{"rain_soft", "rainy", "rain"}, R"(["rain","rain_soft","rainy"])"},
                    SortCase{{"b", "B", "_"}, R"(["B","_","b"])"},
                    // A supplementary character's surrogates sort below U+E000..U+FFFF.
                    SortCase{{QString(QChar(0xe000)), QString::fromUtf8("\xf0\x9f\x8c\xa7")},
                             "[\"\xf0\x9f\x8c\xa7\",\"\xee\x80\x80\"]"}));

} // namespace
} // namespace velkin
