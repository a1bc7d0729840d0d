/*
 * Checks how a cell's positions are listed, how those of one colour become offsets into the sample
 * table, and how these offsets serve every cell. Samples are numbered by position, so a wrong
 * offset shows up as a wrong number. Sampler ties the steps together: the filter gives the side,
 * the side and the greymap size give the colour map, and sites are worked out anew on each
 * request.
 */
#include "cell_sampling.hpp"

#include <gtest/gtest.h>

#include "failure.hpp"
#include "test_support.hpp"

namespace mosaicshrink {
namespace {

using Samples = std::vector<std::int64_t>;

// A greymap whose sample at (row, column) is 100*row + column, so that every sample names its position.
Greymap numberedGreymap(std::int64_t rows, std::int64_t columns) {
    return greymapOf(rows, columns, [](std::int64_t row, std::int64_t column) { return 100 * row + column; });
}

// The samples under `color` in pixel (x, y)'s cell, in cell order.
class Sampler {
public:
    // The initialisers run in the order the members are declared, so `side_` has to stay ahead of
    // `colors_`, which is built from it.
    Sampler(const std::wstring& filter, std::int64_t rows, std::int64_t columns)
        : side_(cellSide(filter)), greymap_(numberedGreymap(rows, columns)), colors_(filter, side_, rows, columns) {}

    Photosites sites(Color color) { return photositesOf(color, cellOffsets(side_), colors_, greymap_.columns()); }

    Samples samples(std::int64_t x, std::int64_t y, Color color) {
        // The pointer stands at the cell's top left sample and sites are added to it. In a
        // 4-column RGGB greymap, pixel (1, 0) starts at index 2, so the green sites 1 and 4 reach
        // indices 3 and 6, the samples 3 and 102.
        const std::int64_t* cell = greymap_.samplesFrom(y * side_, x * side_);
        Samples samples;
        for (const std::int64_t site : sites(color)) samples.push_back(cell[site]);
        return samples;
    }

    std::int64_t sum(std::int64_t x, std::int64_t y, Color color) {
        return sampleSum(greymap_.samplesFrom(y * side_, x * side_), sites(color));
    }

private:
    std::int64_t side_;
    Greymap greymap_;
    ColorMap colors_;
};

TEST(CellOffsets, RunRowOffsetOuterColumnOffsetInner) {
    EXPECT_EQ(cellOffsets(2), (std::vector<CellOffset>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(cellOffsets(3),
              (std::vector<CellOffset>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(cellOffsets(5).size(), 25u);
    // With side 5, entry 13 is row 2, column 3, since 13 = 2*5 + 3.
    EXPECT_EQ(cellOffsets(5)[13], (CellOffset{2, 3}));
}

TEST(PhotositesOf, AreTheTableIndicesOfTheColoursPositionsInCellOrder) {
    struct Case {
        std::wstring filter;
        std::int64_t columns;
        Color color;
        Photosites sites;
    };
    // A site is row offset * columns + column offset, so it depends on the greymap's width: the
    // second green of RGGB is 4 with four columns and 7 with seven. A colour without letters gives
    // an empty list here, not a failure.
    const Case table[] = {
        {L"RGGB", 4, Color::Red, {0}},          {L"RGGB", 4, Color::Green, {1, 4}},
        {L"RGGB", 4, Color::Blue, {5}},         {L"RGGB", 7, Color::Green, {1, 7}},
        {L"GRBG", 4, Color::Green, {0, 5}},     {L"GRBG", 4, Color::Red, {4}},
        {L"GRBG", 4, Color::Blue, {1}},         {L"RGBRGBRGB", 3, Color::Red, {0, 1, 2}},
        {L"RGBRGBRGB", 3, Color::Blue, {6, 7, 8}}, {L"RRRGGGBBB", 5, Color::Red, {0, 5, 10}},
        {L"RRRGGGBBB", 5, Color::Blue, {2, 7, 12}}, {L"RGGG", 2, Color::Green, {1, 2, 3}},
        {L"RGGG", 2, Color::Blue, {}},
    };
    for (const auto& c : table) {
        Sampler sampler(c.filter, 6, c.columns);
        EXPECT_EQ(sampler.sites(c.color), c.sites)
            << std::string(c.filter.begin(), c.filter.end()) << " colour " << static_cast<int>(c.color);
    }
}

TEST(PhotositesOf, ServeEveryCellOfTheGreymap) {
    struct Case {
        std::wstring filter;
        std::int64_t rows, columns, x, y;
        Color color;
        Samples samples;
    };
    // In the 5 by 7 case pixel (2, 1) starts at row 2, column 4; its greens lie at (2, 5) and (3,
    // 4), hence 205 and 304. The last row and column belong to no cell.
    const Case table[] = {
        {L"RGGB", 4, 4, 1, 0, Color::Red, {2}},
        {L"RGGB", 4, 4, 1, 0, Color::Green, {3, 102}},
        {L"RGGB", 4, 4, 1, 0, Color::Blue, {103}},
        {L"RGGB", 4, 4, 0, 1, Color::Green, {201, 300}},
        {L"RGGB", 5, 7, 2, 1, Color::Green, {205, 304}},
        {L"GRBG", 2, 2, 0, 0, Color::Green, {0, 101}},
        {L"RGBRGBRGB", 6, 3, 0, 1, Color::Red, {300, 301, 302}},
        {L"RRRGGGBBB", 3, 3, 0, 0, Color::Red, {0, 100, 200}},
    };
    for (const auto& c : table) {
        Sampler sampler(c.filter, c.rows, c.columns);
        EXPECT_EQ(sampler.samples(c.x, c.y, c.color), c.samples)
            << std::string(c.filter.begin(), c.filter.end()) << " pixel " << c.x << ", " << c.y;
    }
}

TEST(PhotositesOf, CountsOfTheThreeColoursAddUpToTheCell) {
    // 4 red, 2 green and 3 blue letters; a 10 by 11 greymap leaves a row and two columns over.
    Sampler sampler(L"RRRRGBBGB", 10, 11);
    EXPECT_EQ(sampler.samples(0, 0, Color::Red), (Samples{0, 1, 100, 200}));
    EXPECT_EQ(sampler.samples(0, 0, Color::Green), (Samples{101, 102}));
    EXPECT_EQ(sampler.samples(0, 0, Color::Blue), (Samples{2, 201, 202}));
    // With side 3, pixel (2, 2) starts at row 6, column 6, and the four red offsets are (0, 0),
    // (0, 1), (1, 0) and (2, 0).
    EXPECT_EQ(sampler.sum(2, 2, Color::Red), (600 + 6) + (600 + 7) + (700 + 6) + (800 + 6));
}

TEST(PhotositesOf, AnyColourOfTheFirstCellMeetsAnInvalidLetter) {
    const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
    // Collecting one colour looks at the whole cell, so the bad letter is met even when the wanted
    // colour has been found already, as with red in RGGX.
    const std::pair<std::wstring, Color> table[] = {
        {L"RGGX", Color::Red},  {L"RRRX", Color::Red},  {L"RRRX", Color::Green},
        {L"RRRX", Color::Blue}, {L"XGGB", Color::Blue}, {L"rggb", Color::Red},
    };
    for (const auto& [filter, color] : table) {
        Sampler sampler(filter, 2, 2);
        EXPECT_EQ(failureOf([&] { sampler.sites(color); }), invalidLetter)
            << std::string(filter.begin(), filter.end()) << " colour " << static_cast<int>(color);
    }
}

}  // namespace
}  // namespace mosaicshrink
