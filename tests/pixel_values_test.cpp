/*
 * Checks how a mosaic greymap is reduced to an RGB image: each square filter cell gives one pixel,
 * and each channel is the floored mean of the samples under that colour's letters. `imageOf` runs
 * the chain for most tests: the filter gives the cell side, the side and the greymap's size give
 * the colour map, and `pixels` computes the image. Many greymaps encode row and column in the
 * sample, so a wrong position shows up as a wrong number. Other cases cover the order of failures,
 * images with no pixels, sizes too large to hold, and an interrupt during the pass.
 */
#include "pixel_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>

#include "failure.hpp"
#include "interrupt.hpp"
#include "test_support.hpp"

namespace mosaicshrink {
namespace {

using Values = std::vector<std::uint16_t>;
using Samples = std::vector<std::int64_t>;

const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
const std::wstring noColor = L"not contain color";

using mosaicshrink::greymapOf;

// The using-declaration above keeps the overload that takes a function visible; this declaration
// would otherwise hide it from the call in the body. Indexing is unchecked, so `rowMajor` must
// hold rows * columns samples. With 2 columns, g(1, 0) is element 1 * 2 + 0 = 2.
Greymap greymapOf(std::int64_t rows, std::int64_t columns, const Samples& rowMajor) {
    return greymapOf(rows, columns, [&](std::int64_t row, std::int64_t column) {
        return rowMajor[static_cast<std::size_t>(row * columns + column)];
    });
}

// The whole image as the image step asks for it: W and H from the greymap and s.
RgbImage imageOf(const Greymap& greymap, const std::wstring& filter) {
    // Four letters give a side of 2, nine give 3 and sixteen give 4. Mind the argument order
    // below: `ColorMap` takes rows before columns, while `pixels` takes width before height. The
    // divisions drop a remainder, so 7 columns with side 2 make 3 pixels.
    const std::int64_t side = cellSide(filter);
    ColorMap colors(filter, side, greymap.rows(), greymap.columns());
    return pixels(greymap, colors, side, greymap.columns() / side, greymap.rows() / side);
}

TEST(Pixels, EachChannelIsTheFloorOfTheMeanOfItsSamples) {
    // RGGB: red g(0, 0), green the mean of g(0, 1) and g(1, 0), blue g(1, 1).
    struct Case {
        Samples samples;
        Values values;
    };
    // Green shows the rounding: 3 and 4 give 7 / 2 = 3, and 65534 + 65535 = 131069 gives 65534.
    // That sum no longer fits in 16 bits, so it has to be formed in a wider type.
    const Case table[] = {
        {{7, 3, 4, 9}, {7, 3, 9}},
        {{1, 0, 1, 2}, {1, 0, 2}},
        {{0, 65534, 65535, 0}, {0, 65534, 0}},
        {{65535, 65535, 65535, 65535}, {65535, 65535, 65535}},
        {{255, 255, 255, 255}, {255, 255, 255}},  // as an 8-bit greymap holds them: never scaled up
        {{0, 0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : table) EXPECT_EQ(imageOf(greymapOf(2, 2, c.samples), L"RGGB"), c.values) << c.samples[1];
}

TEST(Pixels, ASixteenLetterFilterAveragesWholeCellRows) {
    // RGGBRGGBRGGBRGGB: red the top row, green the two middle rows, blue the bottom row.
    const Greymap greymap = greymapOf(4, 4, [](std::int64_t row, std::int64_t column) { return 100 * row + column; });
    // Letters run down the columns, so each RGGB group is one column of the cell. Red is (0 + 1 +
    // 2 + 3) / 4 = 1, green (406 + 806) / 8 = 151 and blue 1206 / 4 = 301, all floored.
    EXPECT_EQ(imageOf(greymap, L"RGGBRGGBRGGBRGGB"), (Values{1, 151, 301}));

    const Greymap levels = greymapOf(4, 4, [](std::int64_t row, std::int64_t) { return 1000 * (row + 1); });
    EXPECT_EQ(imageOf(levels, L"RGGBRGGBRGGBRGGB"), (Values{1000, 2500, 4000}));
}

TEST(ChannelValue, FloorsTheMeanAndKeepsTheLowSixteenBits) {
    // Each input is a sum and a count. The division comes before the cut to 16 bits: 131070 / 2 is
    // 65535, whereas cutting the sum first would give 65534 / 2 = 32767. A quotient above 65535
    // wraps, so 65543 / 1 becomes 7.
    const std::pair<std::pair<std::int64_t, std::int64_t>, std::uint16_t> table[] = {
        {{7, 1}, 7},       {{7, 2}, 3},           {{3 + 4, 2}, 3},          {{65534 + 65535, 2}, 65534},
        {{131070, 2}, 65535}, {{10, 3}, 3},       {{0, 5}, 0},              {{65536 + 7, 1}, 7},
        {{4 * 65535, 4}, 65535}, {{8 * 1000 + 7, 8}, 1000},
    };
    for (const auto& [input, value] : table) {
        EXPECT_EQ(channelValue(input.first, input.second), value) << input.first << " / " << input.second;
    }
}

TEST(Pixels, TakeTheSamplesOfEachColourWhereverTheFilterPutsIt) {
    // g(0, 0) = 10, g(0, 1) = 20, g(1, 0) = 30, g(1, 1) = 40; letters run down the cell's columns.
    const std::pair<std::wstring, Values> table[] = {
        {L"RGGB", {10, 25, 40}}, {L"GRBG", {30, 25, 20}}, {L"RBGG", {10, 30, 30}},
        {L"BGGR", {40, 25, 10}},
    };
    // For GRBG, red lies at g(1, 0) = 30 and blue at g(0, 1) = 20, while green is (10 + 40) / 2 =
    // 25. Reading the letters along the rows would swap red and blue.
    const Greymap greymap = greymapOf(2, 2, Samples{10, 20, 30, 40});
    for (const auto& [filter, values] : table) {
        EXPECT_EQ(imageOf(greymap, filter), values) << std::string(filter.begin(), filter.end());
    }
}

TEST(Pixels, DivideByCountsThatAreNoPowerOfTwo) {
    // RGBRGBRGB: each colour one whole cell row of three samples.
    const Greymap greymap = greymapOf(3, 6, [](std::int64_t row, std::int64_t column) { return 100 * row + column; });
    // Six columns hold two cells. The second starts at column 3, so its red is (3 + 4 + 5) / 3 =
    // 4.
    EXPECT_EQ(imageOf(greymap, L"RGBRGBRGB"), (Values{1, 101, 201, 4, 104, 204}));
    const Greymap odd = greymapOf(3, 3, Samples{1, 1, 2, 0, 0, 0, 65535, 65535, 65534});
    EXPECT_EQ(imageOf(odd, L"RGBRGBRGB"), (Values{1, 0, 65534}));
}

TEST(Pixels, FailsAtTheFirstPixelInTheOrderBadLetterThenRedGreenBlue) {
    // RRRX and XBBB both lack colours and hold a bad letter, and the letter is what gets reported.
    // Lower-case letters count as bad too.
    const std::pair<std::wstring, std::wstring> table[] = {
        {L"GGGG", noColor},       {L"RRRR", noColor},       {L"RGGG", noColor},
        {L"BBBB", noColor},       {L"RRRX", invalidLetter}, {L"RGGX", invalidLetter},
        {L"XBBB", invalidLetter}, {L"rggb", invalidLetter},
    };
    const Greymap greymap = greymapOf(4, 4, [](std::int64_t, std::int64_t) { return 9; });
    for (const auto& [filter, message] : table) {
        EXPECT_EQ(failureOf([&] { imageOf(greymap, filter); }), message) << std::string(filter.begin(), filter.end());
    }
}

TEST(Pixels, AnImageWithoutPixelsExaminesNothing) {
    struct Case {
        std::int64_t rows, columns;
        std::wstring filter;
    };
    // In each row at least one dimension is smaller than the cell side, so its quotient is 0. The
    // nine-letter filter has side 3, and 2 rows / 3 = 0. Filters that would fail at a first pixel
    // therefore pass.
    const Case table[] = {
        {1, 5, L"RRRX"}, {5, 1, L"RRRX"}, {1, 1, L"GGGG"}, {0, 0, L"rggb"}, {0, 7, L"RGGB"}, {2, 8, L"RRRXXXXXX"},
    };
    for (const auto& c : table) {
        const Greymap greymap = greymapOf(c.rows, c.columns, [](std::int64_t, std::int64_t) { return 1; });
        // Starts non-empty, so the comparison with an empty image also proves that a result was
        // assigned.
        RgbImage image{1};
        const std::string name = std::to_string(c.rows) + " by " + std::to_string(c.columns);
        EXPECT_EQ(failureOf([&] { image = imageOf(greymap, c.filter); }), L"no failure") << name;
        EXPECT_EQ(image, Values{}) << name;
    }
}

TEST(Pixels, LaysOutAFourByFourGreymapAsFourPixelsRowByRow) {
    const Greymap greymap = greymapOf(4, 4, [](std::int64_t row, std::int64_t column) { return 10 * row + column; });
    // Pixels (0, 0), (1, 0), (0, 1), (1, 1), each red, green, blue.
    EXPECT_EQ(imageOf(greymap, L"RGGB"), (Values{0, 5, 11, 2, 7, 13, 20, 25, 31, 22, 27, 33}));
}

TEST(Pixels, LeavesTheRowsAndColumnsOutsideEveryCellUnread) {
    // 5 rows by 7 columns with s = 2: 3 by 2 pixels; row 4 and column 6 would show as 60000.
    const Greymap greymap = greymapOf(5, 7, [](std::int64_t row, std::int64_t column) -> std::int64_t {
        return row == 4 || column == 6 ? 60000 : 10 * row + column;
    });
    const RgbImage image = imageOf(greymap, L"RGGB");
    EXPECT_EQ(image, (Values{0, 5, 11, 2, 7, 13, 4, 9, 15, 20, 25, 31, 22, 27, 33, 24, 29, 35}));
    // With 3 pixels a row and 3 values a pixel, its red is at 3 * (1 * 3 + 2) = 15.
    EXPECT_EQ(image[15], 24);  // pixel (2, 1): red g(2, 4)
}

TEST(Pixels, AnImageBeyondMemoryIsRefusedBeforeAnyPixel) {
    const std::int64_t huge = std::int64_t{1} << 40;
    struct Case {
        std::int64_t width, height;
        std::wstring message;
    };
    // The sizes strain 64-bit arithmetic at different steps. 2^40 * 2^40 overflows as a pixel
    // count; 2^31 * 2^30 = 2^61 fits, even with three channels, but not as a signed count of bytes
    // at two per value; the largest signed value fits until it is multiplied by three.
    const Case table[] = {
        {huge, huge, L"image too large: 1099511627776 by 1099511627776 pixels"},
        {std::int64_t{1} << 31, std::int64_t{1} << 30, L"image too large: 2147483648 by 1073741824 pixels"},
        {std::numeric_limits<std::int64_t>::max(), 1, L"image too large: 9223372036854775807 by 1 pixels"},
    };
    const Greymap greymap = greymapOf(0, 0, [](std::int64_t, std::int64_t) { return 0; });
    for (const auto& c : table) {
        // This filter would fail at a first pixel, so getting the size message shows that the size
        // is checked earlier. `pixels` is called directly because `imageOf` would derive the size
        // from the greymap.
        ColorMap colors(L"RRRX", 2, 0, 0);
        EXPECT_EQ(failureOf([&] { pixels(greymap, colors, 2, c.width, c.height); }), c.message);
    }
}

TEST(PixelsDeathTest, AnArrivedInterruptStopsThePassAtTheNextRow) {
    const Greymap greymap = greymapOf(4, 4, [](std::int64_t, std::int64_t) { return 1; });
    // The block runs in a child process, so the signal handling and the raised signal do not reach
    // the other tests. Its exit code tells the outcomes apart: 0 for an interrupt failure, 2 for
    // another failure, 1 if the pass ran to its end.
    EXPECT_EXIT(
        {
            installSignalHandling();
            std::raise(SIGINT);
            try {
                imageOf(greymap, L"RGGB");
            } catch (const Failure& failure) {
                std::_Exit(std::holds_alternative<Interrupt>(failure.reason()) ? 0 : 2);
            }
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mosaicshrink
