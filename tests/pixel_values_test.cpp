#include "pixel_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>

#include "failure.hpp"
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

// The whole image in one run: W and H from the greymap and s.
Values imageOf(const Greymap& greymap, const std::wstring& filter) {
    const std::int64_t side = cellSide(filter);
    const std::int64_t width = greymap.columns() / side;
    const std::int64_t height = greymap.rows() / side;
    ColorMap colors(filter, side);
    const PixelValues values(greymap, colors, side, width, height);
    Values image(static_cast<std::size_t>(3 * width * height));
    values.fill(0, image);
    return image;
}

// The same, worked out plainly from the greymap's value at each position.
Values meansOf(const Greymap& greymap, const std::wstring& filter) {
    const std::int64_t side = cellSide(filter);
    Values image;
    for (std::int64_t y = 0; y < greymap.rows() / side; ++y) {
        for (std::int64_t x = 0; x < greymap.columns() / side; ++x) {
            for (const wchar_t color : {L'R', L'G', L'B'}) {
                std::int64_t sum = 0;
                std::int64_t count = 0;
                for (std::int64_t letter = 0; letter < side * side; ++letter) {
                    if (filter[static_cast<std::size_t>(letter)] != color) continue;
                    sum += greymap.at(y * side + letter % side, x * side + letter / side);
                    ++count;
                }
                image.push_back(static_cast<std::uint16_t>(sum / count));
            }
        }
    }
    return image;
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
    const Values image = imageOf(greymap, L"RGGB");
    EXPECT_EQ(image, (Values{0, 5, 11, 2, 7, 13, 4, 9, 15, 20, 25, 31, 22, 27, 33, 24, 29, 35}));
    EXPECT_EQ(image[15], 24);  // pixel (2, 1): red g(2, 4)
}

TEST(PixelValues, AnyRunOfPixelsIsThatPartOfTheImage) {
    // 7 by 5 pixels: runs that start inside a row, end inside one, span several or are empty.
    const Greymap greymap =
        greymapOf(10, 15, [](std::int64_t row, std::int64_t column) { return 97 * row + 13 * column; });
    const Values whole = imageOf(greymap, L"GRBG");
    ColorMap colors(L"GRBG", 2);
    const PixelValues values(greymap, colors, 2, 7, 5);
    const std::pair<std::int64_t, std::int64_t> runs[] = {{0, 35}, {0, 1}, {3, 4}, {6, 2}, {5, 17}, {34, 1}, {20, 0}};
    for (const auto& [first, count] : runs) {
        Values run(static_cast<std::size_t>(3 * count), 0xDEAD);
        values.fill(first, run);
        EXPECT_EQ(run, Values(whole.begin() + 3 * first, whole.begin() + 3 * (first + count)))
            << "pixels " << first << " to " << first + count - 1;
    }
}

TEST(PixelValues, CellsWhereTheDataEndTakeZeroForTheMissingSamples) {
    // 8 rows by 9 columns; the data stop at `present` samples: inside the first cell, inside a
    // row of cells, at the end of one, inside the leftover column, just before the last sample.
    const auto sampleAt = [](std::int64_t row, std::int64_t column) { return 1000 + 517 * row + 31 * column; };
    for (const std::wstring filter : {L"RGGB", L"RGBGBRBRG"}) {
        for (const std::int64_t present : {0, 1, 4, 9, 13, 18, 26, 27, 35, 44, 54, 71, 72}) {
            const Greymap greymap = greymapOf(8, 9, sampleAt, present);
            EXPECT_EQ(imageOf(greymap, filter), meansOf(greymap, filter))
                << std::string(filter.begin(), filter.end()) << " with " << present << " samples";
        }
    }
}

TEST(PixelValues, ReadEightBitSamplesStraightFromTheBytes) {
    std::string text = "P5 6 4 255\n";
    for (int i = 0; i < 24; ++i) text.push_back(static_cast<char>(11 * i + 3));
    const Bytes bytes(text.begin(), text.end());
    const Greymap greymap = std::get<Greymap>(readGreymap(bytes));
    EXPECT_EQ(imageOf(greymap, L"RGGB"), meansOf(greymap, L"RGGB"));
    EXPECT_EQ(imageOf(greymap, L"RGGB")[0], 3);  // g(0, 0), never scaled to 16 bits
}

}  // namespace
}  // namespace mosaicshrink
