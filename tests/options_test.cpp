/*
 * Checks how command line words are sorted into flags, non-options, unrecognised words and errors,
 * and how usage and error texts are laid out. Most parsing cases are rows of one parameterised
 * test that compares all four lists. Further tests pass option tables of their own to reach
 * ambiguities and layouts, or use very long clusters. Texts are compared to the last space, and
 * the two usage rows are shared because ambiguity messages repeat them.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace mosaicshrink {
namespace {

using Words = std::vector<std::wstring>;

const std::wstring usageRow2 = L"  -h, -?     --help           display this help.\n";
// The short column is as wide as "-f Filter" and the long one as "--filter=Filter", so a longer
// option would change the padding in the row above as well.
const std::wstring usageRow3 =
    L"  -f Filter  --filter=Filter  write RGB filter. like '-f RGGB' '-f RGGBRGGBRGGBRGGB' default is 'RGGB'\n";

// The input words, then the four expected lists. Each list keeps the order of the words, but how
// entries of different lists were interleaved is not recorded.
struct ParseCase {
    Words words;
    std::vector<Flag> flags;
    Words nonOptions;
    Words unrecognized;
    Words errors;
};

// Googletest finds this by argument-dependent lookup when it describes a parameter, so it must
// stay in the namespace of ParseCase. Brackets make an empty word visible as [].
void PrintTo(const ParseCase& c, std::ostream* out) {
    for (const auto& word : c.words) {
        *out << '[';
        for (const wchar_t ch : word) {
            if (ch < 128) {
                *out << static_cast<char>(ch);
            } else {
                *out << "\\u" << std::hex << static_cast<unsigned>(ch) << std::dec;
            }
        }
        *out << ']';
    }
}

class ParseOptionsTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseOptionsTest, GivesTheFourLists) {
    const ParseCase& c = GetParam();
    const ParsedOptions parsed = parseOptions(c.words);
    EXPECT_EQ(parsed.flags, c.flags);
    EXPECT_EQ(parsed.nonOptions, c.nonOptions);
    EXPECT_EQ(parsed.unrecognized, c.unrecognized);
    EXPECT_EQ(parsed.errors, c.errors);
}

const Flag help = Help{};
Flag fi(std::wstring filter) { return Fi{std::move(filter)}; }

// After a letter without argument, the rest of a cluster is handled as a new word with a dash in
// front. So "-h-x" gives help and then "--x", and "-h-" gives help and then "--", which ends
// option processing and turns "a" into a non-option. A letter with an argument takes the whole
// rest, even "=GRBG", or else the next word, even "--". The first non-option word also ends
// processing, and a later "--" is then kept. In "--=x" the name is empty, which is a prefix of
// both long options and therefore ambiguous.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseOptionsTest,
    testing::Values(
        ParseCase{{}, {}, {}, {}, {}},
        ParseCase{{L"a.cr2"}, {}, {L"a.cr2"}, {}, {}},
        // Ways of giving the filter.
        ParseCase{{L"--fil=GRBG", L"a.cr2"}, {fi(L"GRBG")}, {L"a.cr2"}, {}, {}},
        ParseCase{{L"--filter", L"GRBG", L"a.cr2"}, {fi(L"GRBG")}, {L"a.cr2"}, {}, {}},
        ParseCase{{L"-f", L"GRBG", L"a.cr2"}, {fi(L"GRBG")}, {L"a.cr2"}, {}, {}},
        ParseCase{{L"-fGRBG", L"a.cr2"}, {fi(L"GRBG")}, {L"a.cr2"}, {}, {}},
        ParseCase{{L"--filter="}, {fi(L"")}, {}, {}, {}},
        ParseCase{{L"--filter=a=b"}, {fi(L"a=b")}, {}, {}, {}},
        ParseCase{{L"-f=GRBG"}, {fi(L"=GRBG")}, {}, {}, {}},
        ParseCase{{L"-fh"}, {fi(L"h")}, {}, {}, {}},
        ParseCase{{L"-f", L""}, {fi(L"")}, {}, {}, {}},
        // The argument is the next word whatever it holds.
        ParseCase{{L"-f", L"-h"}, {fi(L"-h")}, {}, {}, {}},
        ParseCase{{L"--filter", L"--help"}, {fi(L"--help")}, {}, {}, {}},
        ParseCase{{L"-f", L"--", L"a"}, {fi(L"--")}, {L"a"}, {}, {}},
        ParseCase{{L"-f", L"A", L"-f", L"B"}, {fi(L"A"), fi(L"B")}, {}, {}, {}},
        ParseCase{{L"-f", L"GRBG", L"-h", L"a.cr2"}, {fi(L"GRBG"), help}, {L"a.cr2"}, {}, {}},
        // Help and clusters.
        ParseCase{{L"-h"}, {help}, {}, {}, {}},
        ParseCase{{L"-?"}, {help}, {}, {}, {}},
        ParseCase{{L"--he"}, {help}, {}, {}, {}},
        ParseCase{{L"-hf", L"GRBG", L"a.cr2"}, {help, fi(L"GRBG")}, {L"a.cr2"}, {}, {}},
        ParseCase{{L"-h-", L"a"}, {help}, {L"a"}, {}, {}},
        ParseCase{{L"-h-filter=GRBG"}, {help, fi(L"GRBG")}, {}, {}, {}},
        ParseCase{{L"-h-x"}, {help}, {}, {L"--x"}, {}},
        ParseCase{{L"-xh"}, {help}, {}, {L"-x"}, {}},
        ParseCase{{L"-hx"}, {help}, {}, {L"-x"}, {}},
        ParseCase{{L"-xyz"}, {}, {}, {L"-x", L"-y", L"-z"}, {}},
        // The rest of a cluster goes on as a word of its own with a dash in front.
        ParseCase{{L"-x-", L"-h"}, {}, {L"-h"}, {L"-x"}, {}},
        ParseCase{{L"-hh-"}, {help, help}, {}, {}, {}},
        ParseCase{{L"-h-he", L"-h-filter", L"GRBG"}, {help, help, help, fi(L"GRBG")}, {}, {}, {}},
        ParseCase{{L"-h--x", L"-x-=y"}, {help}, {}, {L"---x", L"-x"},
                  {L"option `--' is ambiguous; could be one of:\n" + usageRow2 + usageRow3}},
        ParseCase{{L"-h-help=x"}, {help}, {}, {}, {L"option `--help' doesn't allow an argument\n"}},
        ParseCase{{L"-hf"}, {help}, {}, {}, {L"option `-f' requires an argument Filter\n"}},
        ParseCase{{L"-h-fil"}, {help}, {}, {}, {L"option `--fil' requires an argument Filter\n"}},
        ParseCase{{L"-?hfGRBG", L"a"}, {help, help, fi(L"GRBG")}, {L"a"}, {}, {}},
        ParseCase{{L"-xf=a", L"-fh-x"}, {fi(L"=a"), fi(L"h-x")}, {}, {L"-x"}, {}},
        ParseCase{{L"-hf", L"--", L"a"}, {help, fi(L"--")}, {L"a"}, {}, {}},
        // Where option processing stops.
        ParseCase{{L"--", L"-a", L"b"}, {}, {L"-a", L"b"}, {}, {}},
        ParseCase{{L"a", L"-f", L"X"}, {}, {L"a", L"-f", L"X"}, {}, {}},
        ParseCase{{L"a", L"--", L"b"}, {}, {L"a", L"--", L"b"}, {}, {}},
        ParseCase{{L"-h", L"-", L"-f"}, {help}, {L"-", L"-f"}, {}, {}},
        ParseCase{{L"", L"-h"}, {}, {L"", L"-h"}, {}, {}},
        // Unrecognised words, reported whole.
        ParseCase{{L"-x"}, {}, {}, {L"-x"}, {}},
        ParseCase{{L"--foo=bar", L"--filterx", L"--HELP", L"---", L"-H"},
                  {},
                  {},
                  {L"--foo=bar", L"--filterx", L"--HELP", L"---", L"-H"},
                  {}},
        // Options used wrongly.
        ParseCase{{L"-f"}, {}, {}, {}, {L"option `-f' requires an argument Filter\n"}},
        ParseCase{{L"--fi"}, {}, {}, {}, {L"option `--fi' requires an argument Filter\n"}},
        ParseCase{{L"--help=x"}, {}, {}, {}, {L"option `--help' doesn't allow an argument\n"}},
        ParseCase{{L"--he="}, {}, {}, {}, {L"option `--he' doesn't allow an argument\n"}},
        ParseCase{{L"-h", L"-f"}, {help}, {}, {}, {L"option `-f' requires an argument Filter\n"}},
        ParseCase{{L"--=x"}, {}, {}, {}, {L"option `--' is ambiguous; could be one of:\n" + usageRow2 + usageRow3}},
        ParseCase{{L"--="}, {}, {}, {}, {L"option `--' is ambiguous; could be one of:\n" + usageRow2 + usageRow3}},
        ParseCase{{L"--=="}, {}, {}, {}, {L"option `--' is ambiguous; could be one of:\n" + usageRow2 + usageRow3}},
        // Characters beyond ASCII are compared as characters.
        ParseCase{{L"-\u00e9", L"f\u00e9.pgm"}, {}, {L"f\u00e9.pgm"}, {L"-\u00e9"}, {}}));

TEST(UsageText, IsTheHeaderAndOneAlignedRowPerOption) {
    const std::wstring expected = L"Usage: mosaicshrink [OPTION...] INPUTFILE [OUTPUTFILE]\n" + usageRow2 + usageRow3;
    EXPECT_EQ(usageText(), expected);
    // 55 characters for the header, 49 and 103 for the rows, line feeds included. The total guards
    // against a miscounted space in the shared constants.
    EXPECT_EQ(usageText().size(), 207u);
}

// The widths come from the table passed in: "-a, -b" takes 6 characters and "--long=X, --longer=X"
// 20. The second line of a description leaves both option columns blank, its final line feed adds
// no further row, and an empty description still gets its row with the two separating spaces.
TEST(UsageLayout, ColumnsFitTheWidestRowOfTheCallAndExtraLinesGetRowsOfTheirOwn) {
    const std::vector<OptionDescription> table{
        {L"ab", {}, NoArgument{Help{}}, L"first\nsecond\n"},
        {L"", {L"long", L"longer"}, RequiredArgument{[](std::wstring) -> Flag { return Help{}; }, L"X"}, L""},
    };
    EXPECT_EQ(usageLayout(L"H", table),
              L"H\n"
              L"  -a, -b  " L"                    " L"  first\n"
              L"          " L"                    " L"  second\n"
              L"          " L"--long=X, --longer=X" L"  \n");
    EXPECT_EQ(usageLayout(L"only a header", {}), L"only a header\n");
}

// Both names start with "al", so "--al" is as ambiguous as the shared letter, and each message
// lists both rows.
TEST(ParseOptionsWithTable, ALetterOfTwoDescriptionsIsAmbiguous) {
    const std::vector<OptionDescription> table{
        {L"a", {L"alpha"}, NoArgument{Help{}}, L"one"},
        {L"a", {L"also"}, NoArgument{Help{}}, L"two"},
    };
    const ParsedOptions parsed = parseOptions(table, {L"-a", L"--al", L"--alpha"});
    const std::wstring rows = L"  -a  --alpha  one\n  -a  --also   two\n";
    EXPECT_EQ(parsed.errors, (Words{L"option `-a' is ambiguous; could be one of:\n" + rows,
                                    L"option `--al' is ambiguous; could be one of:\n" + rows}));
    EXPECT_EQ(parsed.flags, std::vector<Flag>{help});  // an exact name wins over prefixes
    // An ambiguous letter ends its cluster: the rest is not examined.
    EXPECT_EQ(parseOptions(table, {L"-aa"}).errors, Words{L"option `-a' is ambiguous; could be one of:\n" + rows});
}

// At this length, recursion per letter could exhaust the stack, and copying the rest of the word
// for each letter would cost time growing with the square of the length.
TEST(ParseOptionsClusters, AVeryLongClusterGivesOneResultPerLetter) {
    const std::size_t letters = 100000;
    const ParsedOptions helps = parseOptions({L"-" + std::wstring(letters, L'h'), L"a"});
    EXPECT_EQ(helps.flags, std::vector<Flag>(letters, help));
    EXPECT_EQ(helps.nonOptions, Words{L"a"});

    const ParsedOptions unknown = parseOptions({L"-" + std::wstring(letters, L'x')});
    EXPECT_EQ(unknown.unrecognized, Words(letters, L"-x"));
    EXPECT_TRUE(unknown.flags.empty());

    const std::wstring filter(letters, L'G');
    // The "f" after all the question marks still takes everything behind it as its argument, so
    // the filter arrives whole as the last flag.
    const ParsedOptions taken = parseOptions({L"-" + std::wstring(letters, L'?') + L"f" + filter});
    std::vector<Flag> expected(letters, help);
    expected.push_back(fi(filter));
    EXPECT_EQ(taken.flags, expected);

    // Only the first "h" is a short option. The rest begins with a dash and becomes one long word
    // "--h-h-...", which matches no option name and is reported whole.
    std::wstring alternating = L"-";
    for (std::size_t i = 0; i < letters; ++i) alternating += L"h-";
    const ParsedOptions dashes = parseOptions({alternating});
    EXPECT_EQ(dashes.flags, std::vector<Flag>{help});
    EXPECT_EQ(dashes.unrecognized, Words{L"-" + alternating.substr(2)});
}

// "-x" comes first on the command line but is listed after the messages, which keep the order of
// their words. The messages bring their own line feeds, while an unrecognised word arrives bare
// and gets its sentence and line feed in the report.
TEST(ErrorReport, ListsMessagesThenUnrecognisedWordsThenUsage) {
    const ParsedOptions parsed = parseOptions({L"-x", L"--help=1", L"--=y", L"-f"});
    EXPECT_EQ(errorReport(parsed.errors, parsed.unrecognized),
              L"option `--help' doesn't allow an argument\n"
              L"option `--' is ambiguous; could be one of:\n" +
                  usageRow2 + usageRow3 +
                  L"option `-f' requires an argument Filter\n"
                  L"unrecognized option `-x'\n" +
                  usageText());
}

}  // namespace
}  // namespace mosaicshrink
