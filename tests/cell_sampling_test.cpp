/*
 * Checks how the samples behind one output pixel are found and added up. cellOffsets lists a
 * cell's positions row by row, photositesOf keeps those whose filter letter has the wanted colour,
 * and sampleSum adds the samples there. Sampler chains these steps over a greymap whose values
 * spell out their own positions, so a wrong row or column shows in the result. Filter letters run
 * down the cell's columns while sites come out along its rows, and the expected tables depend on
 * both orders.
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
    // Values stay distinct up to 100 columns: row 3, column 2 gives 302, and no other position
    // does.
    return greymapOf(rows, columns, [](std::int64_t row, std::int64_t column) { return 100 * row + column; });
}

// The samples under `color` in pixel (x, y)'s cell, in cell order.
class Sampler {
public:
    Sampler(const std::wstring& filter, std::int64_t rows, std::int64_t columns)
        : side_(cellSide(filter)), greymap_(numberedGreymap(rows, columns)), colors_(filter, side_) {}

    Photosites sites(Color color) { return photositesOf(color, cellOffsets(side_), colors_); }

    Samples samples(std::int64_t x, std::int64_t y, Color color) {
        Samples samples;
        for (const CellOffset& site : sites(color)) {
            // The cell of pixel (x, y) starts at row y*side, column x*side. With side 2, pixel (1,
            // 0) and site (0, 1) reach row 0, column 3, which holds 3.
            samples.push_back(greymap_.at(y * side_ + site.row, x * side_ + site.column));
        }
        return samples;
    }

    // Through the greymap, and straight from its bytes: both must agree.
    std::int64_t sum(std::int64_t x, std::int64_t y, Color color) {
        const Photosites colorSites = sites(color);
        std::vector<std::int64_t> offsets;
        // Byte distances from the cell's first sample, at two bytes a sample. With 11 columns,
        // site (0, 1) lies 2 bytes on and site (1, 0) lies 22 bytes on.
        for (const CellOffset& site : colorSites) offsets.push_back(2 * (site.row * greymap_.columns() + site.column));
        // For pixel (2, 2) with side 3 this is the start of row 6 plus 12 bytes, which is column
        // 6.
        const std::uint8_t* cell = greymap_.rowBytes(y * side_) + 2 * x * side_;
        const std::int64_t fromBytes = sampleSum<2>(cell, offsets);
        EXPECT_EQ(sampleSum(greymap_, y * side_, x * side_, colorSites), fromBytes);
        return fromBytes;
    }

private:
    // Must stay declared before colors_: members are initialised in this order, and colors_ is
    // built from side_.
    std::int64_t side_;
    Greymap greymap_;
    ColorMap colors_;
};

TEST(CellOffsets, RunRowOffsetOuterColumnOffsetInner) {
    EXPECT_EQ(cellOffsets(2), (std::vector<CellOffset>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(cellOffsets(3),
              (std::vector<CellOffset>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(cellOffsets(5).size(), 25u);
    // Index 13 is 2*5 + 3, hence row 2, column 3.
    EXPECT_EQ(cellOffsets(5)[13], (CellOffset{2, 3}));
}

TEST(PhotositesOf, AreTheColoursPositionsInCellOrder) {
    struct Case {
        std::wstring filter;
        Color color;
        Photosites sites;
    };
    // Letter k sits at row k mod s, column k div s. In GRBG the R is letter 1, so it lies at (1,
    // 0). A colour without letters, such as blue in RGGG, gives an empty list and no failure.
    const Case table[] = {
        {L"RGGB", Color::Red, {{0, 0}}},
        {L"RGGB", Color::Green, {{0, 1}, {1, 0}}},
        {L"RGGB", Color::Blue, {{1, 1}}},
        {L"GRBG", Color::Green, {{0, 0}, {1, 1}}},
        {L"GRBG", Color::Red, {{1, 0}}},
        {L"GRBG", Color::Blue, {{0, 1}}},
        {L"RGBRGBRGB", Color::Red, {{0, 0}, {0, 1}, {0, 2}}},
        {L"RGBRGBRGB", Color::Blue, {{2, 0}, {2, 1}, {2, 2}}},
        {L"RRRGGGBBB", Color::Red, {{0, 0}, {1, 0}, {2, 0}}},
        {L"RRRGGGBBB", Color::Blue, {{0, 2}, {1, 2}, {2, 2}}},
        {L"RGGG", Color::Green, {{0, 1}, {1, 0}, {1, 1}}},
        {L"RGGG", Color::Blue, {}},
    };
    for (const auto& c : table) {
        // The greymap's size does not matter here, since sites looks only at the side and the
        // colour map.
        Sampler sampler(c.filter, 6, 6);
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
    // In the 5 by 7 case, pixel (2, 1) starts at row 2, column 4, so its green sites (0, 1) and
    // (1, 0) hold 205 and 304.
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
    // The red letters 0 to 3 lie at (0, 0), (1, 0), (2, 0) and (0, 1); cell order moves the last
    // of them to second place.
    EXPECT_EQ(sampler.samples(0, 0, Color::Red), (Samples{0, 1, 100, 200}));
    EXPECT_EQ(sampler.samples(0, 0, Color::Green), (Samples{101, 102}));
    EXPECT_EQ(sampler.samples(0, 0, Color::Blue), (Samples{2, 201, 202}));
    // Pixel (2, 2) is the last whole cell and starts at row 6, column 6.
    EXPECT_EQ(sampler.sum(2, 2, Color::Red), (600 + 6) + (600 + 7) + (700 + 6) + (800 + 6));
}

// The whole cell is examined whichever colour is asked for: red in RRRX fails although three red
// letters come before the X.
TEST(PhotositesOf, AnyColourOfTheFirstCellMeetsAnInvalidLetter) {
    const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
    const std::pair<std::wstring, Color> table[] = {
        {L"RGGX", Color::Red},  {L"RRRX", Color::Red},  {L"RRRX", Color::Green},
        {L"RRRX", Color::Blue}, {L"XGGB", Color::Blue}, {L"rggb", Color::Red},
    };
    for (const auto& [filter, color] : table) {
        // Built outside failureOf, so a constructor that threw on a bad letter would fail the
        // test; the failure has to come from sites.
        Sampler sampler(filter, 2, 2);
        EXPECT_EQ(failureOf([&] { sampler.sites(color); }), invalidLetter)
            << std::string(filter.begin(), filter.end()) << " colour " << static_cast<int>(color);
    }
}

TEST(SampleSum, CountsTheSamplesPastTheDataAsZero) {
    // The data stop after sample 5, g(1, 1): the cell of pixel (1, 0) holds g(0, 2) and g(0, 3) only.
    const Greymap greymap =
        greymapOf(4, 4, [](std::int64_t row, std::int64_t column) { return 100 * row + column; }, 6);
    const Photosites red{{0, 0}};
    const Photosites green{{0, 1}, {1, 0}};
    const Photosites blue{{1, 1}};
    EXPECT_EQ(sampleSum(greymap, 0, 0, green), 1 + 100);
    EXPECT_EQ(sampleSum(greymap, 0, 0, blue), 101);
    EXPECT_EQ(sampleSum(greymap, 0, 2, red), 2);
    // Adds g(0, 3) = 3 and nothing for g(1, 2), which would be sample 6 and lies just past the
    // data.
    EXPECT_EQ(sampleSum(greymap, 0, 2, green), 3);
    EXPECT_EQ(sampleSum(greymap, 0, 2, blue), 0);
    // Row 2 starts at sample 8, so the whole cell lies past the data.
    EXPECT_EQ(sampleSum(greymap, 2, 0, green), 0);
}

}  // namespace
}  // namespace mosaicshrink
