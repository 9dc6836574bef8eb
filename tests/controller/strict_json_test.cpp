#include "controller/strict_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velkin {
namespace {

struct Text {
    const char* name;
    std::string text;
    bool strict;
};

// Each text sits at the edge of one rule of the grammar, so that a reader a little too
// forgiving or a little too strict there fails the row that names it.
const Text kTexts[] = {
    // The whole text: one value, with only the grammar's four white-space characters.
    {"Number", "0", true},
    {"TrueAlone", "true", true},
    {"FalseAlone", "false", true},
    {"NullAlone", "null", true},
    {"StringAlone", R"("a")", true},
    {"EmptyArray", "[]", true},
    {"EmptyObject", "{}", true},
    {"FourSpacesAround", " \t\r\n[ \t\r\n1 \t\r\n, \t\r\n2 \t\r\n] \t\r\n", true},
    {"Empty", "", false},
    {"OnlySpace", " \n", false},
    {"TwoValues", "1 2", false},
    {"TwoArrays", "[][]", false},
    {"VerticalTab", "\v1", false},
    {"FormFeedAsSpace", "[1,\f2]", false},
    {"NonBreakingSpace", "\302\2401", false},
    {"ByteOrderMark", "\xEF\xBB\xBF{}", false},
    {"NulAfter", std::string("1\0", 2), false},
    {"Comment", "[1 /* one */]", false},
    // Literals: exactly these, in lower case.
    {"ShortTrue", "tru", false},
    {"ShortNull", "[nul]", false},
    {"CapitalTrue", "True", false},
    {"TrueAndMore", "truex", false},
    {"NaN", "NaN", false},
    {"Infinity", "-Infinity", false},
    // Numbers.
    {"NegativeZero", "-0", true},
    {"Fraction", "0.5", true},
    {"Exponents", "[1e5,1E5,1e+5,1e-5,-1.25E-10]", true},
    {"LongInteger", "123456789012345678901234567890", true},
    {"LeadingZero", "01", false},
    {"NegativeLeadingZero", "-01", false},
    {"LeadingPlus", "+1", false},
    {"OnlyMinus", "-", false},
    {"MinusThenSpace", "- 1", false},
    {"NoIntegerPart", ".5", false},
    {"NoFractionDigits", "1.", false},
    {"NoExponentDigits", "1e", false},
    {"ExponentSignOnly", "1e+", false},
    {"TwoExponentSigns", "1e+-5", false},
    {"Hexadecimal", "0x1F", false},
    // Strings: the named escapes and no raw control character.
    {"EveryNamedEscape", R"("\" \\ \/ \b \f \n \r \t")", true},
    {"UnicodeEscapes", R"("\u00e9\u00E9\uD834\uDD1E")", true},
    {"LoneSurrogateEscape", R"("\uD800")", true},
    {"DeleteCharacter", "\"\x7F\"", true},
    {"UnknownEscape", R"("\q")", false},
    {"EscapedSingleQuote", R"("\'")", false},
    {"ShortUnicodeEscape", R"("\u12")", false},
    {"UnicodeEscapeNotHex", R"("\u12G4")", false},
    {"UnicodeEscapeAtEnd", R"("\u12)", false},
    {"BackslashAtEnd", "\"\\", false},
    {"Unterminated", R"("abc)", false},
    {"RawTab", "\"a\tb\"", false},
    {"RawNewline", "\"a\nb\"", false},
    {"RawUnitSeparator", "\"\x1F\"", false},
    {"RawNul", std::string("\"\0\"", 3), false},
    {"SingleQuotes", "'a'", false},
    // UTF-8 in strings, RFC 3629: shortest forms, no surrogates, nothing past U+10FFFF.
    {"TwoByteCharacter", "\"\xC3\xA9\"", true},
    {"ThreeByteCharacter", "\"\xE2\x82\xAC\"", true},
    {"FourByteCharacter", "\"\xF0\x9D\x84\x9E\"", true},
    {"LowestThreeByte", "\"\xE0\xA0\x80\"", true},
    {"LastBeforeSurrogates", "\"\xED\x9F\xBF\"", true},
    {"HighestCharacter", "\"\xF4\x8F\xBF\xBF\"", true},
    {"ByteOrderMarkInString", "\"\xEF\xBB\277a\"", true},
    {"OverlongTwoByte", "\"\xC0\xAF\"", false},
    {"OverlongTwoByteC1", "\"\xC1\xBF\"", false},
    {"OverlongThreeByte", "\"\xE0\x9F\xBF\"", false},
    {"OverlongFourByte", "\"\xF0\x8F\xBF\xBF\"", false},
    {"Surrogate", "\"\xED\xA0\x80\"", false},
    {"BeyondHighest", "\"\xF4\x90\x80\x80\"", false},
    {"LeadByteF5", "\"\xF5\x80\x80\x80\"", false},
    {"LoneContinuation", "\"\x80\"", false},
    {"MissingContinuation", "\"\xC3\"", false},
    {"ContinuationReplaced", "\"\xE2\202A\"", false},
    {"ThirdContinuationReplaced", "\"\xF0\x9D\204A\"", false},
    {"TruncatedAtEnd", "\"\xE2\x82", false},
    {"Latin1", "\"\xE9\"", false},
    // Arrays and objects.
    {"Nested", R"({"a":[1,{"b":null},[]],"c":{}})", true},
    {"DuplicateNames", R"({"a":1,"a":2})", true},
    {"DeepNesting", std::string(5000, '[') + std::string(5000, ']'), true},
    {"TrailingCommaInArray", "[1,]", false},
    {"TrailingCommaInObject", R"({"a":1,})", false},
    {"LeadingComma", "[,1]", false},
    {"DoubleComma", "[1,,2]", false},
    {"MissingComma", "[1 2]", false},
    {"UnclosedArray", "[1", false},
    {"UnclosedNested", "[[]", false},
    {"ExtraClose", "[]]", false},
    {"MismatchedClose", "[}", false},
    {"MismatchedNestedClose", R"({"a":[1}})", false},
    {"UnquotedName", "{a:1}", false},
    {"NumberAsName", "{1:1}", false},
    {"MissingColon", R"({"a" 1})", false},
    {"MissingValue", R"({"a":})", false},
    {"EqualsForColon", R"({"a"=1})", false},
    {"NameWithoutValue", R"({"a"})", false},
    {"BadEscapeInName", R"({"\x":1})", false},
    {"UnclosedDeep", std::string(5000, '['), false},
};

// A failing row is named, not dumped as bytes.
void PrintTo(const Text& row, std::ostream* out) {
    *out << row.name;
}

class StrictJsonText : public testing::TestWithParam<Text> {};

TEST_P(StrictJsonText, IsTakenExactlyWhenTheGrammarAllowsIt) {
    const Text& row = GetParam();
    EXPECT_EQ(isStrictJson(row.text), row.strict);
}

INSTANTIATE_TEST_SUITE_P(Table, StrictJsonText, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<Text>& info) { return info.param.name; });

// What Qt is given goes through the check first: a text the grammar refuses never reaches
// Qt's more forgiving reader, and one it allows comes back read, unless Qt cannot hold it: a
// document of Qt's is an array or an object, at most some thousand levels deep, and its
// numbers are doubles.
TEST(ReadStrictJson, ReadsWhatTheCheckTakesAndNothingElse) {
    const std::set<std::string_view> beyondQt{"DeepNesting", "NumberBeyondADouble"};
    std::vector<Text> rows(std::begin(kTexts), std::end(kTexts));
    rows.push_back({"NumberBeyondADouble", "[1e400]", true});
    for (const Text& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t first = row.text.find_first_not_of(" \t\r\n");
        const bool container =
            first != std::string::npos && (row.text[first] == '[' || row.text[first] == '{');
        const std::optional<QJsonDocument> read =
            readStrictJson(QByteArray(row.text.data(), static_cast<qsizetype>(row.text.size())));
        EXPECT_EQ(read.has_value(), row.strict && container && !beyondQt.contains(row.name));
    }
}

TEST(ReadStrictJson, KeepsAByteOrderMarkThatBeginsAString) {
    const auto read = readStrictJson("[\"\xEF\xBB\277a\",{\"\xEF\xBB\xBF\":1}]");
    ASSERT_TRUE(read.has_value());
    const QJsonArray array = read->array();
    // Built from the code point: QString::fromUtf8 itself drops a leading U+FEFF.
    const QString mark(QChar(0xFEFF));
    EXPECT_EQ(array.at(0).toString(), mark + "a");
    EXPECT_TRUE(array.at(1).toObject().contains(mark));
}

TEST(ReadStrictJson, GivesWhatQtReadsForAStrictText) {
    const auto read = readStrictJson(R"({"id":"a\u00e9\n","volume":0.25,"on":[true,null]})");
    ASSERT_TRUE(read.has_value());
    const QJsonObject object = read->object();
    EXPECT_EQ(object.value("id").toString(), QString::fromUtf8("a\xC3\xA9\n"));
    EXPECT_EQ(object.value("volume").toDouble(), 0.25);
    EXPECT_EQ(object.value("on").toArray(), QJsonArray({true, QJsonValue::Null}));
}

} // namespace
} // namespace velkin
