/*
 * Checks readGreymap by handing it literal file bytes and comparing the outcome exactly. Reading
 * can end in three ways, each with its helper: parseErrorOf gives the text of a returned
 * ParseError, greymapOf unwraps an accepted image so that samplesOf can list it, and failureOf
 * catches a thrown Failure. A Greymap refers to the bytes it was read from, so those bytes must
 * outlive it; the string overload of greymapOf stores them, while the Bytes overload leaves that
 * to its caller. The interrupt test runs in a child process, because it raises a real signal.
 */
#include "greymap.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

using namespace std::string_literals;

// The length comes from the view, so NUL bytes are kept when the caller passes a std::string. A
// plain literal is measured up to its first NUL, which is why inputs that contain one carry the s
// suffix.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Accepted input gives a marker text instead of an exception, so a wrong acceptance shows up as a
// readable mismatch in the comparison. A Failure thrown by the reader is not caught here.
std::string parseErrorOf(const Bytes& bytes) {
    auto result = readGreymap(bytes);
    const auto* error = std::get_if<ParseError>(&result);
    return error ? error->text : "(a greymap)";
}

// The temporary bytes last until the call returns, which is enough because the error text comes
// back as a string of its own.
std::string parseErrorOf(std::string_view input) { return parseErrorOf(bytesOf(input)); }

// The caller must keep the bytes alive as long as the result, and so must not pass a temporary.
Greymap greymapOf(const Bytes& bytes) {
    auto result = readGreymap(bytes);
    if (const auto* error = std::get_if<ParseError>(&result)) {
        // ADD_FAILURE records the failure without leaving the function, which has to return a
        // value. The empty greymap lets the test run on to its own comparisons.
        ADD_FAILURE() << "unexpected parse error:\n" << error->text;
        return Greymap(0, 0, {}, 1);
    }
    return std::get<Greymap>(std::move(result));
}

// The greymap reads its samples from the bytes, which live as long as the test program.
Greymap greymapOf(std::string_view input) {
    // A deque leaves references to its earlier elements valid when it grows, so greymaps made by
    // earlier calls keep their data. Nothing is ever removed, so large inputs stay in memory until
    // the program ends.
    static std::deque<Bytes> keptBytes;
    return greymapOf(keptBytes.emplace_back(bytesOf(input)));
}

// Every value in row-major order.
std::vector<std::int64_t> samplesOf(const Greymap& greymap) {
    // Positions past the end of the data are asked for too and are expected to read as 0, so the
    // list has rows times columns entries. Don't call this for a huge row count with zero columns:
    // the outer loop would still visit each row.
    std::vector<std::int64_t> samples;
    for (std::int64_t row = 0; row < greymap.rows(); ++row) {
        for (std::int64_t column = 0; column < greymap.columns(); ++column) samples.push_back(greymap.at(row, column));
    }
    return samples;
}

// The plain message that reading ends with.
std::wstring failureOf(std::string_view input) {
    // Tells a returned ParseError from a thrown Failure, and a Failure with a plain message from
    // one with another reason. Each of the other endings gives a bracketed text that no expected
    // message equals. Exceptions of other types pass through to the test framework.
    try {
        const Bytes bytes = bytesOf(input);
        auto result = readGreymap(bytes);
        return std::holds_alternative<ParseError>(result) ? L"(a parse error)" : L"(a greymap)";
    } catch (const Failure& failure) {
        const auto* plain = std::get_if<PlainMessage>(&failure.reason());
        return plain ? plain->text : L"(another kind of failure)";
    }
}

// One rejected input and the three lines of its error text, kept apart so that a table row shows
// position, offending byte and expectation separately. The name serves only to label a failed
// comparison.
struct ParseErrorCase {
    std::string name;
    std::string input;
    std::string positionLine;
    std::string unexpectedLine;
    std::string expectingLine;
};

// The lines are joined with single line feeds and none at the end, so a stray trailing newline in
// the error text would fail. EXPECT_EQ rather than ASSERT_EQ lets the later cases run after a
// mismatch.
void expectParseErrors(const std::vector<ParseErrorCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(parseErrorOf(c.input), c.positionLine + "\n" + c.unexpectedLine + "\n" + c.expectingLine) << c.name;
    }
}

// The expectation narrows as the magic is matched. A wrong first byte is reported at column 1
// against the whole magic number, but once P has been read the error moves to column 2 and asks
// for "5" alone. After P5 a separator is compulsory, so P5640 fails at the 6 in column 3 and is
// not read as a width of 640.
TEST(ReadGreymap, RefusesTheMagicOfOtherFiles) {
    expectParseErrors({
        {"empty input", "", R"("Failed to parse PGM." (line 1, column 1):)", "unexpected end of input",
         "expecting magic number"},
        {"lower-case p", "p5 4 4 255\n", R"("Failed to parse PGM." (line 1, column 1):)", R"(unexpected "p")",
         "expecting magic number"},
        {"a JPEG", "\xff\xd8\xff", R"("Failed to parse PGM." (line 1, column 1):)", R"(unexpected "\255")",
         "expecting magic number"},
        {"only P", "P", R"("Failed to parse PGM." (line 1, column 2):)", "unexpected end of input", R"(expecting "5")"},
        {"a colour file", "P6 4 4 255\n", R"("Failed to parse PGM." (line 1, column 2):)", R"(unexpected "6")",
         R"(expecting "5")"},
        {"a plain-text greymap", "P2 4 4 255\n", R"("Failed to parse PGM." (line 1, column 2):)", R"(unexpected "2")",
         R"(expecting "5")"},
        {"only the magic", "P5", R"("Failed to parse PGM." (line 1, column 3):)", "unexpected end of input",
         R"(expecting "#" or space)"},
        {"no separator after the magic", "P5640 480 255\n", R"("Failed to parse PGM." (line 1, column 3):)",
         R"(unexpected "6")", R"(expecting "#" or space)"},
    });
}

TEST(ReadGreymap, ExpectsEachNumberAfterItsSeparator) {
    expectParseErrors({
        {"width after a comment", "P5#c\n", R"("Failed to parse PGM." (line 2, column 1):)", "unexpected end of input",
         R"(expecting "#", space or width)"},
        {"width after whitespace", "P5 \n", R"("Failed to parse PGM." (line 2, column 1):)", "unexpected end of input",
         R"(expecting space, "#" or width)"},
        {"a sign", "P5 -3 4 255 ", R"("Failed to parse PGM." (line 1, column 4):)", R"(unexpected "-")",
         R"(expecting space, "#" or width)"},
        {"comment before whitespace", "P5 #c\n x", R"("Failed to parse PGM." (line 2, column 2):)", R"(unexpected "x")",
         R"(expecting "#", space or width)"},
        {"height after whitespace", "P5 4 x", R"("Failed to parse PGM." (line 1, column 6):)", R"(unexpected "x")",
         R"(expecting space, "#" or height)"},
        {"height after a comment", "P5 4#c\nx", R"("Failed to parse PGM." (line 2, column 1):)", R"(unexpected "x")",
         R"(expecting "#", space or height)"},
        {"maximum after whitespace", "P5 640 480\n", R"("Failed to parse PGM." (line 2, column 1):)",
         "unexpected end of input", R"(expecting space, "#" or maximum grey value)"},
        {"maximum after a comment", "P5 4 4 #c\n\n", R"("Failed to parse PGM." (line 3, column 1):)",
         "unexpected end of input", R"(expecting "#", space or maximum grey value)"},
    });
}

// A number may always go on, so digit is among the expected items. A comment may follow width or
// height but not the maximum, where a single whitespace byte has to end the header and anything
// after it is data. The second case also counts tabs: the first moves from column 3 to 9, the
// second to 17, the two digits fill 17 and 18, and the input ends at column 19.
TEST(ReadGreymap, ExpectsMoreDigitsOrASeparatorAfterANumber) {
    expectParseErrors({
        {"a letter after the width", "P5 12abc", R"("Failed to parse PGM." (line 1, column 6):)", R"(unexpected "a")",
         R"(expecting digit, "#" or space)"},
        {"end after the width", "P5\t\t12", R"("Failed to parse PGM." (line 1, column 19):)", "unexpected end of input",
         R"(expecting digit, "#" or space)"},
        {"byte 133 is no whitespace", "P5 4\x85", R"("Failed to parse PGM." (line 1, column 5):)",
         R"(unexpected "\133")", R"(expecting digit, "#" or space)"},
        {"a letter after the height", "P5 4 4x", R"("Failed to parse PGM." (line 1, column 7):)", R"(unexpected "x")",
         R"(expecting digit, "#" or space)"},
        {"end after the maximum", "P5 640 480 255", R"("Failed to parse PGM." (line 1, column 15):)",
         "unexpected end of input", "expecting digit or space"},
        {"a comment after the maximum", "P5 4 4 255#c\n", R"("Failed to parse PGM." (line 1, column 11):)",
         R"(unexpected "#")", "expecting digit or space"},
        {"a letter after the maximum", "P5 4 4 255x", R"("Failed to parse PGM." (line 1, column 11):)",
         R"(unexpected "x")", "expecting digit or space"},
        {"byte 133 after the maximum", "P5 4 4 25\x85", R"("Failed to parse PGM." (line 1, column 10):)",
         R"(unexpected "\133")", "expecting digit or space"},
    });
}

TEST(ReadGreymap, ExpectsTheLineFeedThatEndsAComment) {
    expectParseErrors({
        {"after the magic", "P5\n# made by hand", R"("Failed to parse PGM." (line 2, column 15):)",
         "unexpected end of input", "expecting lf new-line"},
        {"after the height", "P5 4 4 #comment", R"("Failed to parse PGM." (line 1, column 16):)",
         "unexpected end of input", "expecting lf new-line"},
        {"a carriage return ends no comment", "P5 4 #c\r", R"("Failed to parse PGM." (line 1, column 9):)",
         "unexpected end of input", "expecting lf new-line"},
    });
}

// A tab moves to the next of the columns 1, 9, 17 and so on, so its width depends on where it
// stands: from column 8 it advances by one, from column 9 by eight. A line feed starts a new line
// at column 1, inside or after a comment. The other whitespace bytes, and bytes above 127 in
// comments, take one column each. Four of them after P5 put the x at column 7.
TEST(ReadGreymap, CountsLinesAndTabStops) {
    expectParseErrors({
        {"tab at column 1", "P5\n\tx", R"("Failed to parse PGM." (line 2, column 9):)", R"(unexpected "x")",
         R"(expecting space, "#" or width)"},
        {"tab at column 8", "P5 1234\tx", R"("Failed to parse PGM." (line 1, column 9):)", R"(unexpected "x")",
         R"(expecting space, "#" or height)"},
        {"tab at column 9", "P5 12345\tx", R"("Failed to parse PGM." (line 1, column 17):)", R"(unexpected "x")",
         R"(expecting space, "#" or height)"},
        {"tab inside a comment", "P5 #\t\tab\nx", R"("Failed to parse PGM." (line 2, column 1):)", R"(unexpected "x")",
         R"(expecting "#", space or width)"},
        {"one column for CR, VT, FF and 160", "P5\r\v\f\xa0x", R"("Failed to parse PGM." (line 1, column 7):)",
         R"(unexpected "x")", R"(expecting space, "#" or width)"},
        {"one column for bytes above 127 in a comment", "P5 #\x80\xff\r\n4\x85",
         R"("Failed to parse PGM." (line 2, column 2):)", R"(unexpected "\133")", R"(expecting digit, "#" or space)"},
        {"lines of comments", "P5 #a\n#b\n 4 x", R"("Failed to parse PGM." (line 3, column 4):)", R"(unexpected "x")",
         R"(expecting space, "#" or height)"},
    });
}

// The position in the array is the byte value, so the order of the names must not change. Bytes 7
// to 13 are shown by their escape letters and the rest by their ASCII names.
TEST(ReadGreymap, ShowsControlBytesByName) {
    constexpr std::array<std::string_view, 32> names{
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",   "v",   "f",  "r",  "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
    };
    for (std::size_t byte = 0; byte < names.size(); ++byte) {
        const Bytes input{static_cast<std::uint8_t>(byte), 'P', '5'};
        EXPECT_EQ(parseErrorOf(input), "\"Failed to parse PGM.\" (line 1, column 1):\nunexpected \"\\" +
                                           std::string(names[byte]) + "\"\nexpecting magic number")
            << "byte " << byte;
    }
}

// Printable bytes appear as themselves, except that a quote and a backslash get a backslash in
// front to keep the quoted form unambiguous. Byte 127 has a name, and bytes from 128 on are
// written in decimal, so 160 becomes \160 and not an octal or hexadecimal form.
TEST(ReadGreymap, ShowsOtherBytesPrintableOrByNumber) {
    const std::vector<std::pair<std::uint8_t, std::string>> cases{
        {' ', R"(" ")"},    {'!', R"("!")"},    {'"', R"("\"")"},   {'\\', R"("\\")"},
        {'~', R"("~")"},    {127, R"("\DEL")"}, {128, R"("\128")"}, {133, R"("\133")"},
        {160, R"("\160")"}, {254, R"("\254")"}, {255, R"("\255")"},
    };
    for (const auto& [byte, shown] : cases) {
        EXPECT_EQ(parseErrorOf(Bytes{byte}),
                  "\"Failed to parse PGM.\" (line 1, column 1):\nunexpected " + shown + "\nexpecting magic number")
            << "byte " << int{byte};
    }
}

// All the values lie above 127, so a reader that took the bytes as signed would give negative
// samples.
TEST(ReadGreymap, ReadsOneBytePerSampleInRowMajorOrder) {
    const std::string header = "P5 4 4 255\n";
    std::string data;
    for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(240 + i));
    std::vector<std::int64_t> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(240 + i);

    const Greymap greymap = greymapOf(header + data);
    EXPECT_EQ(greymap.rows(), 4);
    EXPECT_EQ(greymap.columns(), 4);
    EXPECT_EQ(samplesOf(greymap), expected);
    // Row 2, column 1 is index 2 * 4 + 1 = 9, hence 240 + 9 = 249. With rows and columns swapped
    // it would be index 6 and 246.
    EXPECT_EQ(greymap.at(2, 1), 249);

    // Bytes after the last sample are ignored.
    EXPECT_EQ(samplesOf(greymapOf(header + data + "\x99")), expected);

    // Missing samples read as 0 and are no error. Ten bytes fill rows 0 and 1 and the first two
    // places of row 2.
    std::vector<std::int64_t> shortened(expected.begin(), expected.begin() + 10);
    shortened.resize(16, 0);
    EXPECT_EQ(samplesOf(greymapOf(header + data.substr(0, 10))), shortened);
    EXPECT_EQ(samplesOf(greymapOf(header)), std::vector<std::int64_t>(16, 0));
}

// With "\r\n" after the maximum, the carriage return ends the header and the line feed is already
// the first sample, 10. One sample plus the 15 data bytes fill the table. Skipping more whitespace
// here would shift real data, since 32 or 10 can be a grey value. Byte 160 ends the header in the
// same way, and a second one is a sample.
TEST(ReadGreymap, TakesOnlyOneByteAfterTheMaximum) {
    std::string data;
    for (int i = 1; i <= 15; ++i) data.push_back(static_cast<char>(i));
    std::vector<std::int64_t> expected{10};
    for (int i = 1; i <= 15; ++i) expected.push_back(i);
    EXPECT_EQ(samplesOf(greymapOf("P5 4 4 255\r\n" + data)), expected);

    EXPECT_EQ(samplesOf(greymapOf("P5 2 1 255  \n")), (std::vector<std::int64_t>{32, 10}));
    EXPECT_EQ(samplesOf(greymapOf("P5 2 1 255\xa0\xa0\x01")), (std::vector<std::int64_t>{160, 1}));
}

// 0x01 0x02 gives 1 * 256 + 2 = 258. The lone 0x03 is half a sample and counts as missing, so the
// second value is 0 and not 768.
TEST(ReadGreymap, ReadsTwoBigEndianBytesPerSampleFromMaximum256) {
    const Greymap odd = greymapOf("P5 2 1 256 \x01\x02\x03");
    EXPECT_EQ(odd.rows(), 1);
    EXPECT_EQ(odd.columns(), 2);
    EXPECT_EQ(samplesOf(odd), (std::vector<std::int64_t>{258, 0}));

    EXPECT_EQ(samplesOf(greymapOf("P5 3 1 65535\n\x12\x34\xff\xff\x00\x01"s)),
              (std::vector<std::int64_t>{0x1234, 65535, 1}));
}

// The width follows from the numeric value, not from the digit count: "00255" still means one byte
// and "000256" two. The same four data bytes then read as 1, 2 or as 258, 772.
TEST(ReadGreymap, UsesTheMaximumOnlyForTheSampleWidth) {
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases{
        {"0", {1, 2}},          {"255", {1, 2}},       {"00255", {1, 2}},     {"256", {258, 772}},
        {"000256", {258, 772}}, {"65535", {258, 772}}, {"65536", {258, 772}}, {"9223372036854775807", {258, 772}},
    };
    for (const auto& [maximum, expected] : cases) {
        EXPECT_EQ(samplesOf(greymapOf("P5 1 2 " + maximum + "\n\x01\x02\x03\x04")), expected) << maximum;
    }
    // Samples above the maximum are neither clamped nor scaled nor refused, and a maximum of 0 is
    // accepted.
    EXPECT_EQ(samplesOf(greymapOf("P5 2 1 0\n\xc8\xff")), (std::vector<std::int64_t>{200, 255}));
    EXPECT_EQ(samplesOf(greymapOf("P5 2 1 1\n\xc8\xff")), (std::vector<std::int64_t>{200, 255}));
}

// Comments can stand directly after a number, follow one another, and hold further "#" signs, a
// NUL or bytes above 127. Leading zeros don't change a number. Each header ends in one whitespace
// byte, so the two bytes appended below must come out as the samples 5 and 6; a header read one
// byte too short or too long would show there.
TEST(ReadGreymap, AcceptsCommentsAndWhitespaceBetweenTheHeaderFields) {
    const std::vector<std::string> headers{
        "P5#c\n2 1 255\n",
        "P5 #c\n2 1 255\n",
        "P5\n#c\n#d\n2#c\n1#c\n255\n",
        "P5 2 #c\r\n 1\t#\x00\xff#\x85\n255\n"s,
        "P5 2 1#c\n 255 ",
        "P5 2 1 #c\n##\n255\n",
        "P5\t\v\f\r\xa0 2\n\n1  255\t",
        "P5 0002 001 0255\xa0",
    };
    for (const auto& header : headers) {
        const Greymap greymap = greymapOf(header + "\x05\x06");
        EXPECT_EQ(greymap.rows(), 1) << header;
        EXPECT_EQ(greymap.columns(), 2) << header;
        EXPECT_EQ(samplesOf(greymap), (std::vector<std::int64_t>{5, 6})) << header;
    }
}

// The header gives width before height, while the expected values here are rows, then columns.
// Counts up to the largest 64-bit value are allowed as long as the other one is 0. The samples are
// not listed, because samplesOf would loop over all those rows.
TEST(ReadGreymap, HoldsNoSamplesWithoutRowsOrColumns) {
    const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> cases{
        {"P5 0 4 255 abcdef", 4, 0},
        {"P5 4 0 255\nabcdef", 0, 4},
        {"P5 0 0 65535 ", 0, 0},
        {"P5 9223372036854775807 0 255 ", 0, 9223372036854775807},
        {"P5 0 9223372036854775807 9223372036854775807 x", 9223372036854775807, 0},
    };
    for (const auto& [input, rows, columns] : cases) {
        const Greymap greymap = greymapOf(input);
        EXPECT_EQ(greymap.rows(), rows) << input;
        EXPECT_EQ(greymap.columns(), columns) << input;
    }
}

// The second image is surplus data like any other: once two samples have been read, the bytes from
// the next P on are not looked at.
TEST(ReadGreymap, ReadsOnlyTheFirstOfTwoImages) {
    const Greymap greymap = greymapOf("P5 2 1 255\n\x05\x06P5 2 1 255\n\x07\x08");
    EXPECT_EQ(greymap.rows(), 1);
    EXPECT_EQ(greymap.columns(), 2);
    EXPECT_EQ(samplesOf(greymap), (std::vector<std::int64_t>{5, 6}));
}

// The patterns make misplaced data visible. 200000 leaves a remainder of 204 when divided by 251,
// so each row starts at another point of the cycle and a swapped or repeated row would differ.
TEST(ReadGreymap, FillsTablesLargerThanOneBlock) {
    const std::int64_t narrowCount = 3 * 200000;
    std::string narrow = "P5 200000 3 255\n";
    std::vector<std::int64_t> narrowExpected;
    for (std::int64_t i = 0; i < narrowCount; ++i) {
        narrow.push_back(static_cast<char>(i % 251));
        narrowExpected.push_back(i % 251);
    }
    EXPECT_EQ(samplesOf(greymapOf(narrow)), narrowExpected);

    // 16-bit data that end in the middle of a sample, far into the table.
    const std::int64_t wideCount = 2 * 300000;
    // Row 0 is complete with 300000 samples and row 1 has 100000. The rest must read as 0.
    const std::int64_t present = 400000;
    std::string wide = "P5 300000 2 65535\n";
    std::vector<std::int64_t> wideExpected(wideCount, 0);
    for (std::int64_t i = 0; i < present; ++i) {
        const std::int64_t value = (i * 7919) % 65536;
        // The high byte goes first. For i = 1 the value 7919 is written as 0x1E, 0xEF.
        wide.push_back(static_cast<char>(value >> 8));
        wide.push_back(static_cast<char>(value & 0xff));
        wideExpected[i] = value;
    }
    // Half of sample 400000, that is row 1, column 100000, which has to stay 0.
    wide.push_back('\x7f');
    EXPECT_EQ(samplesOf(greymapOf(wide)), wideExpected);
}

TEST(ReadGreymap, ParsesHeadersWithRunsOfManyMegabytes) {
    std::string comment;
    for (std::size_t i = 0; i < (std::size_t{8} << 20); ++i) {
        const auto byte = static_cast<char>(i % 256);
        // The comment goes through all byte values but the line feed, which would end it early.
        comment.push_back(byte == '\n' ? '#' : byte);
    }
    EXPECT_EQ(samplesOf(greymapOf("P5 #" + comment + "\n2 1 255\n\x05\x06")), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(samplesOf(greymapOf("P5 " + std::string(std::size_t{3} << 20, ' ') + "2 1 255\n\x05\x06")),
              (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(samplesOf(greymapOf("P5 " + std::string(std::size_t{1} << 20, '0') + "2 1 255\n\x05\x06")),
              (std::vector<std::int64_t>{5, 6}));

    expectParseErrors({
        {"end inside a long comment", "P5\n#" + std::string(std::size_t{4} << 20, 'x'),
         R"("Failed to parse PGM." (line 2, column 4194306):)", "unexpected end of input", "expecting lf new-line"},
        {"after a long whitespace run", "P5" + std::string(std::size_t{3} << 20, ' ') + "x",
         R"("Failed to parse PGM." (line 1, column 3145731):)", R"(unexpected "x")",
         R"(expecting space, "#" or width)"},
    });
}

// These numbers are refused by a thrown Failure, not by a parse error. Some are chosen to catch
// wrapping 64-bit arithmetic: 18446744073709551617 is 2^64 + 1 and would look like 1, and
// 18446744073709551616 would look like 0.
TEST(ReadGreymap, RefusesHeaderNumbersOf2To63OrMore) {
    const std::vector<std::pair<std::string, std::wstring>> cases{
        {"P5 9223372036854775808 1 255 ", L"greymap width too large"},
        {"P5 18446744073709551617 1 255 ", L"greymap width too large"},
        {"P5 99999999999999999999999999999999 1 255 ", L"greymap width too large"},
        {"P5 1 9223372036854775808 255 ", L"greymap height too large"},
        {"P5 1 1 9223372036854775808 ", L"greymap maximum grey value too large"},
        {"P5 1 1 00018446744073709551616\n", L"greymap maximum grey value too large"},
        // Refused as soon as the digits end, before the byte after them is looked at.
        {"P5 9223372036854775808x", L"greymap width too large"},
        {"P5 1 1 9223372036854775808#", L"greymap maximum grey value too large"},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(failureOf(input), message) << input;

    // The limit is on the value, not on the number of digits, so zeros in front are harmless.
    const Greymap padded = greymapOf("P5 000000000000000000000000000001 1 255 \x07");
    EXPECT_EQ(padded.columns(), 1);
    EXPECT_EQ(samplesOf(padded), (std::vector<std::int64_t>{7}));
}

// Which message appears depends on the product wrapped to 64 signed bits. 4294967296 * 2147483648
// is 2^63, which wraps to a negative number and gives the first text. 4294967296 squared is 2^64
// and wraps to 0, yet must still be refused as too large. 2305843009213693952 rows fit as a count,
// but at eight bytes each their size would be 2^64. The input names columns first, the message
// rows first.
TEST(ReadGreymap, RefusesTablesThatCannotExist) {
    const std::vector<std::pair<std::string, std::wstring>> cases{
        {"P5 4294967296 2147483648 255 ", L"Negative range size"},
        {"P5 3037000500 3037000500 255 ", L"Negative range size"},
        {"P5 9223372036854775807 9223372036854775807 255 ",
         L"greymap too large: 9223372036854775807 rows by "
         L"9223372036854775807 columns"},
        {"P5 4294967296 4294967296 255 ", L"greymap too large: 4294967296 rows by 4294967296 columns"},
        {"P5 4294967296 4294967297 255 ", L"greymap too large: 4294967297 rows by 4294967296 columns"},
        {"P5 9223372036854775807 1 255 ", L"greymap too large: 1 rows by 9223372036854775807 columns"},
        {"P5 1 2305843009213693952 255 ", L"greymap too large: 2305843009213693952 rows by 1 columns"},
        {"P5 10000000 10000000 65535\n", L"greymap too large: 10000000 rows by 10000000 columns"},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(failureOf(input), message) << input;

    // The wrapped product counts only once the header is complete.
    EXPECT_EQ(parseErrorOf("P5 4294967296 2147483648 255"),
              "\"Failed to parse PGM.\" (line 1, column 29):\nunexpected end of input\nexpecting digit or space");
}

TEST(ReadGreymap, RefusesATableBeyondPhysicalMemory) {
    const auto memory =
        static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // The smallest number of eight-byte values that takes more than the physical memory of the
    // machine running the test. The input holds no samples at all, so the refusal rests on the
    // header alone.
    const std::string rows = std::to_string(memory / sizeof(std::int64_t) + 1);
    EXPECT_EQ(failureOf("P5 1 " + rows + " 255 "),
              L"greymap too large: " + std::wstring(rows.begin(), rows.end()) + L" rows by 1 columns");
}

TEST(ReadGreymap, TellsWhichRowsTheDataCoverAndReadsThemInPlace) {
    // completeRows counts rows whose samples are all present, rowsWithData those with at least one
    // whole sample. Seven one-byte samples in rows of three give 2 and 3. Seven bytes at two per
    // sample give three whole samples, so 1 and 1. Without columns each row is complete but none
    // has data.
    struct Case {
        std::string input;
        std::int64_t completeRows, rowsWithData;
    };
    const Case table[] = {
        {"P5 3 4 255\n" + std::string(12, '\x01'), 4, 4},
        {"P5 3 4 255\n" + std::string(20, '\x01'), 4, 4},
        {"P5 3 4 255\n" + std::string(7, '\x01'), 2, 3},
        {"P5 3 4 255\n" + std::string(6, '\x01'), 2, 2},
        {"P5 3 4 255\n", 0, 0},
        {"P5 3 4 256\n" + std::string(7, '\x01'), 1, 1},  // three whole samples
        {"P5 0 4 255\n", 4, 0},
    };
    for (const auto& c : table) {
        // Kept in a local and read through the Bytes overload, since the string overload would
        // store a copy and the address comparison below would fail.
        const Bytes bytes = bytesOf(c.input);
        const Greymap greymap = greymapOf(bytes);
        EXPECT_EQ(greymap.completeRows(), c.completeRows) << c.input.size() << " bytes";
        EXPECT_EQ(greymap.rowsWithData(), c.rowsWithData) << c.input.size() << " bytes";
        if (c.completeRows > 1 && greymap.columns() > 0) {  // row 1 is complete
            // The header takes 11 bytes and row 1 starts three samples later, at offset 14 for
            // one-byte samples. Equal pointers show that the greymap refers to the caller's bytes.
            EXPECT_EQ(greymap.rowBytes(1), bytes.data() + 11 + 3 * greymap.sampleWidth());
        }
    }
}

TEST(ReadGreymapDeathTest, StopsOnceInterrupted) {
    // Long header runs are where reading takes time.
    const Bytes bytes = bytesOf("P5" + std::string(std::size_t{1} << 20, ' ') + "2 1 255\n\x05\x06");
    // The handler has to be installed before the signal is raised, or SIGINT would kill the child
    // by its default action. The exit code tells the endings apart: 0 for a Failure with an
    // Interrupt, 2 for another Failure, 1 if the reading runs to its end.
    EXPECT_EXIT(
        {
            installSignalHandling();
            std::raise(SIGINT);
            try {
                static_cast<void>(readGreymap(bytes));
            } catch (const Failure& failure) {
                std::_Exit(std::holds_alternative<Interrupt>(failure.reason()) ? 0 : 2);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mosaicshrink
