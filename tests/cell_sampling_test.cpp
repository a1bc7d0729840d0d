#include "cell_sampling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

using Samples = std::vector<std::int64_t>;
using Positions = std::vector<Position>;

// A greymap whose sample at (row, column) is 100*row + column, so that every sample names its position.
Greymap numberedGreymap(std::int64_t rows, std::int64_t columns) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(rows * columns, 1));
    Greymap::Samples samples(static_cast<std::int64_t*>(std::calloc(count, sizeof(std::int64_t))));
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column) samples[row * columns + column] = 100 * row + column;
    }
    return Greymap(rows, columns, std::move(samples));
}

Positions positionsOf(std::int64_t x, std::int64_t y, std::int64_t side) {
    const std::vector<CellOffset> offsets = cellOffsets(side);
    Positions positions(offsets.size());
    cellPositions(x, y, side, offsets, positions);
    return positions;
}

// One pixel's scans over a fresh colour map.
class Scanner {
public:
    Scanner(const std::wstring& filter, std::int64_t rows, std::int64_t columns)
        : side_(cellSide(filter)),
          greymap_(numberedGreymap(rows, columns)),
          colors_(filter, side_, rows, columns),
          room_(static_cast<std::size_t>(side_ * side_)) {}

    Samples scan(std::int64_t x, std::int64_t y, Color color) {
        const Positions positions = positionsOf(x, y, side_);
        const std::span<const std::int64_t> samples = samplesOf(positions, color, greymap_, colors_, room_);
        return Samples(samples.begin(), samples.end());
    }

    std::wstring failureOfScan(std::int64_t x, std::int64_t y, Color color) {
        try {
            scan(x, y, color);
        } catch (const Failure& failure) {
            return renderMessage(failure.reason());
        }
        return L"no failure";
    }

private:
    std::int64_t side_;
    Greymap greymap_;
    ColorMap colors_;
    Samples room_;
};

TEST(CellOffsets, RunRowOffsetOuterColumnOffsetInner) {
    EXPECT_EQ(cellOffsets(2), (std::vector<CellOffset>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(cellOffsets(3),
              (std::vector<CellOffset>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(cellOffsets(5).size(), 25u);
    EXPECT_EQ(cellOffsets(5)[13], (CellOffset{2, 3}));
}

TEST(CellPositions, AreTheOffsetsMovedToThePixelsCell) {
    struct Case {
        std::int64_t x, y, side;
        Positions positions;
    };
    const Case table[] = {
        {0, 0, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {1, 0, 2, {{0, 2}, {0, 3}, {1, 2}, {1, 3}}},
        {2, 1, 2, {{2, 4}, {2, 5}, {3, 4}, {3, 5}}},
        {0, 1, 3, {{3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2}, {5, 0}, {5, 1}, {5, 2}}},
    };
    for (const auto& c : table) {
        EXPECT_EQ(positionsOf(c.x, c.y, c.side), c.positions) << c.x << ", " << c.y << " side " << c.side;
    }
}

TEST(SamplesOf, KeepsTheSamplesUnderTheColourInPositionOrder) {
    struct Case {
        std::wstring filter;
        std::int64_t rows, columns, x, y;
        Color color;
        Samples samples;
    };
    const Case table[] = {
        {L"RGGB", 4, 4, 0, 0, Color::Red, {0}},
        {L"RGGB", 4, 4, 0, 0, Color::Green, {1, 100}},
        {L"RGGB", 4, 4, 0, 0, Color::Blue, {101}},
        {L"RGGB", 4, 4, 1, 0, Color::Red, {2}},
        {L"RGGB", 4, 4, 1, 0, Color::Green, {3, 102}},
        {L"RGGB", 4, 4, 1, 0, Color::Blue, {103}},
        {L"RGGB", 4, 4, 0, 1, Color::Green, {201, 300}},
        {L"RGGB", 5, 7, 2, 1, Color::Green, {205, 304}},
        {L"GRBG", 2, 2, 0, 0, Color::Green, {0, 101}},
        {L"GRBG", 2, 2, 0, 0, Color::Red, {100}},
        {L"GRBG", 2, 2, 0, 0, Color::Blue, {1}},
        {L"RGBRGBRGB", 3, 3, 0, 0, Color::Red, {0, 1, 2}},
        {L"RGBRGBRGB", 3, 3, 0, 0, Color::Blue, {200, 201, 202}},
        {L"RGBRGBRGB", 6, 3, 0, 1, Color::Red, {300, 301, 302}},
        {L"RRRGGGBBB", 3, 3, 0, 0, Color::Red, {0, 100, 200}},
        {L"RRRGGGBBB", 3, 3, 0, 0, Color::Blue, {2, 102, 202}},
        {L"RGGG", 2, 2, 0, 0, Color::Red, {0}},
        {L"RGGG", 2, 2, 0, 0, Color::Green, {1, 100, 101}},
        {L"RGGG", 2, 2, 0, 0, Color::Blue, {}},
    };
    for (const auto& c : table) {
        Scanner scanner(c.filter, c.rows, c.columns);
        EXPECT_EQ(scanner.scan(c.x, c.y, c.color), c.samples)
            << std::string(c.filter.begin(), c.filter.end()) << " pixel " << c.x << ", " << c.y << " colour "
            << static_cast<int>(c.color);
    }
}

TEST(SamplesOf, HandsOnTheFirstEntriesOfTheRoomItself) {
    const Greymap greymap = numberedGreymap(2, 2);
    ColorMap colors(L"RGGB", 2, 2, 2);
    const Positions positions = positionsOf(0, 0, 2);
    Samples room(4, -1);
    const std::span<const std::int64_t> samples = samplesOf(positions, Color::Green, greymap, colors, room);
    EXPECT_EQ(samples.data(), room.data());
    EXPECT_EQ(room, (Samples{1, 100, -1, -1}));
}

TEST(SamplesOf, FindsTheSamePatternInEveryCellAndCountsAddUpToTheCell) {
    // 4 red, 2 green and 3 blue letters; a 10 by 11 greymap leaves a row and two columns over.
    Scanner scanner(L"RRRRGBBGB", 10, 11);
    const Samples red = scanner.scan(0, 0, Color::Red);
    const Samples green = scanner.scan(0, 0, Color::Green);
    const Samples blue = scanner.scan(0, 0, Color::Blue);
    EXPECT_EQ(red, (Samples{0, 1, 100, 200}));
    EXPECT_EQ(green, (Samples{101, 102}));
    EXPECT_EQ(blue, (Samples{2, 201, 202}));

    const auto shifted = [](const Samples& samples, std::int64_t by) {
        Samples moved;
        for (const std::int64_t sample : samples) moved.push_back(sample + by);
        return moved;
    };
    for (std::int64_t y = 0; y < 3; ++y) {
        for (std::int64_t x = 0; x < 3; ++x) {
            const std::int64_t by = 100 * 3 * y + 3 * x;
            EXPECT_EQ(scanner.scan(x, y, Color::Red), shifted(red, by)) << x << ", " << y;
            EXPECT_EQ(scanner.scan(x, y, Color::Green), shifted(green, by)) << x << ", " << y;
            EXPECT_EQ(scanner.scan(x, y, Color::Blue), shifted(blue, by)) << x << ", " << y;
        }
    }
}

TEST(SamplesOf, AnyScanOfTheFirstPixelMeetsAnInvalidLetter) {
    const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
    const std::pair<std::wstring, Color> table[] = {
        {L"RGGX", Color::Red},  {L"RRRX", Color::Red},  {L"RRRX", Color::Green},
        {L"RRRX", Color::Blue}, {L"XGGB", Color::Blue}, {L"rggb", Color::Red},
    };
    for (const auto& [filter, color] : table) {
        Scanner scanner(filter, 2, 2);
        EXPECT_EQ(scanner.failureOfScan(0, 0, color), invalidLetter)
            << std::string(filter.begin(), filter.end()) << " colour " << static_cast<int>(color);
    }
}

}  // namespace
}  // namespace mosaicshrink
