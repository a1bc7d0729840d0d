#include "pixel_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

using Values = std::vector<std::uint16_t>;
using Samples = std::vector<std::int64_t>;
using SampleAt = std::function<std::int64_t(std::int64_t row, std::int64_t column)>;

const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
const std::wstring noColor = L"not contain color";

Greymap greymapOf(std::int64_t rows, std::int64_t columns, const SampleAt& sampleAt) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(rows * columns, 1));
    Greymap::Samples samples(static_cast<std::int64_t*>(std::calloc(count, sizeof(std::int64_t))));
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column) {
            samples[row * columns + column] = sampleAt(row, column);
        }
    }
    return Greymap(rows, columns, std::move(samples));
}

Greymap greymapOf(std::int64_t rows, std::int64_t columns, const Samples& rowMajor) {
    return greymapOf(rows, columns, [&](std::int64_t row, std::int64_t column) {
        return rowMajor[static_cast<std::size_t>(row * columns + column)];
    });
}

// The whole image as the image step asks for it: W and H from the greymap and s.
RgbImage imageOf(const Greymap& greymap, const std::wstring& filter) {
    const std::int64_t side = cellSide(filter);
    ColorMap colors(filter, side, greymap.rows(), greymap.columns());
    return pixels(greymap, colors, side, greymap.columns() / side, greymap.rows() / side);
}

std::wstring failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return renderMessage(failure.reason());
    }
    return L"no failure";
}

// Channel `color` of pixel (0, 0), over a fresh colour map, as a number or the failure message.
std::wstring firstChannel(const Greymap& greymap, const std::wstring& filter, Color color) {
    const std::int64_t side = cellSide(filter);
    ColorMap colors(filter, side, greymap.rows(), greymap.columns());
    const std::vector<CellOffset> offsets = cellOffsets(side);
    std::vector<Position> positions(offsets.size());
    Samples room(offsets.size());
    cellPositions(0, 0, side, offsets, positions);
    std::wstring outcome;
    const std::wstring failure =
        failureOf([&] { outcome = std::to_wstring(channelValue(color, positions, greymap, colors, room)); });
    return outcome.empty() ? failure : outcome;
}

TEST(Pixels, EachChannelIsTheFloorOfTheMeanOfItsSamples) {
    // RGGB: red g(0, 0), green the mean of g(0, 1) and g(1, 0), blue g(1, 1).
    struct Case {
        Samples samples;
        Values values;
    };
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
    EXPECT_EQ(imageOf(greymap, L"RGGBRGGBRGGBRGGB"), (Values{1, 151, 301}));

    const Greymap levels = greymapOf(4, 4, [](std::int64_t row, std::int64_t) { return 1000 * (row + 1); });
    EXPECT_EQ(imageOf(levels, L"RGGBRGGBRGGBRGGB"), (Values{1000, 2500, 4000}));
}

TEST(ChannelValue, FloorsAndKeepsTheLowSixteenBitsWithoutClamping) {
    // Samples the reader never gives, to pin the arithmetic down.
    const Greymap greymap = greymapOf(2, 2, Samples{65536 + 7, -3, 0, 70000});
    EXPECT_EQ(firstChannel(greymap, L"RGGB", Color::Red), L"7");
    EXPECT_EQ(firstChannel(greymap, L"RGGB", Color::Green), L"65534");  // floor(-1.5) = -2
    EXPECT_EQ(firstChannel(greymap, L"RGGB", Color::Blue), L"4464");
}

TEST(ChannelValue, AColourWithoutLettersFailsAndAnInvalidLetterFailsFirst) {
    struct Case {
        std::wstring filter;
        std::wstring red, green, blue;
    };
    const Case table[] = {
        {L"RGGB", L"10", L"25", L"40"},
        {L"GGGG", noColor, L"25", noColor},
        {L"RRRR", L"25", noColor, noColor},
        {L"RRGG", L"20", L"30", noColor},
        {L"RGGG", L"10", L"30", noColor},
        {L"RRRX", invalidLetter, invalidLetter, invalidLetter},
        {L"RGGX", invalidLetter, invalidLetter, invalidLetter},
        {L"Rggb", invalidLetter, invalidLetter, invalidLetter},
    };
    const Greymap greymap = greymapOf(2, 2, Samples{10, 20, 30, 40});
    for (const auto& c : table) {
        const std::string name(c.filter.begin(), c.filter.end());
        EXPECT_EQ(firstChannel(greymap, c.filter, Color::Red), c.red) << name;
        EXPECT_EQ(firstChannel(greymap, c.filter, Color::Green), c.green) << name;
        EXPECT_EQ(firstChannel(greymap, c.filter, Color::Blue), c.blue) << name;
    }
}

TEST(Pixels, FailsAtTheFirstPixelInTheOrderBadLetterThenRedGreenBlue) {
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
    const Case table[] = {
        {1, 5, L"RRRX"}, {5, 1, L"RRRX"}, {1, 1, L"GGGG"}, {0, 0, L"rggb"}, {0, 7, L"RGGB"}, {2, 8, L"RRRXXXXXX"},
    };
    for (const auto& c : table) {
        const Greymap greymap = greymapOf(c.rows, c.columns, [](std::int64_t, std::int64_t) { return 1; });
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
    EXPECT_EQ(image[15], 24);  // pixel (2, 1): red g(2, 4)
}

TEST(Pixels, AnImageBeyondMemoryIsRefusedBeforeAnyPixel) {
    const std::int64_t huge = std::int64_t{1} << 40;
    struct Case {
        std::int64_t width, height;
        std::wstring message;
    };
    const Case table[] = {
        {huge, huge, L"image too large: 1099511627776 by 1099511627776 pixels"},
        {std::int64_t{1} << 31, std::int64_t{1} << 30, L"image too large: 2147483648 by 1073741824 pixels"},
        {std::numeric_limits<std::int64_t>::max(), 1, L"image too large: 9223372036854775807 by 1 pixels"},
    };
    const Greymap greymap = greymapOf(0, 0, [](std::int64_t, std::int64_t) { return 0; });
    for (const auto& c : table) {
        ColorMap colors(L"RRRX", 2, 0, 0);
        EXPECT_EQ(failureOf([&] { pixels(greymap, colors, 2, c.width, c.height); }), c.message);
    }
}

TEST(PixelsDeathTest, AnArrivedInterruptStopsThePassAtTheNextRow) {
    const Greymap greymap = greymapOf(4, 4, [](std::int64_t, std::int64_t) { return 1; });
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
