/*
 * Checks the way from option flags to a colour for each greymap position. filterString picks the
 * filter text, cellSide turns its length into the cell's side, and ColorMap uses both to answer
 * lookups. Each step refuses only its own kind of error: filterString accepts unusable text,
 * cellSide judges length but not letters, and an invalid letter surfaces when a position under it
 * is looked up. Expected maps are written as rows of letters, which mapText produces through at.
 */
#include "filter_pattern.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "failure.hpp"
#include "test_support.hpp"

namespace mosaicshrink {
namespace {

const std::wstring invalidLetter = L"toColor: no case for this character; filter letters are R, G and B\n";
const std::wstring unequal = L"FilterString can not devide equally";

wchar_t letterOf(Color color) {
    switch (color) {
        case Color::Red:
            return L'R';
        case Color::Green:
            return L'G';
        case Color::Blue:
            return L'B';
    }
    // Reached only by a value outside the three enumerators; the question mark then makes the
    // comparison with an expected map fail.
    return L'?';
}

// The map's colours as letters, one row after the other from the top, rows joined by '/'.
std::wstring mapText(ColorMap& map, std::int64_t rows, std::int64_t columns) {
    std::wstring text;
    for (std::int64_t row = 0; row < rows; ++row) {
        if (row > 0) text += L'/';
        // ColorMap's at takes the column first, whereas a greymap's at takes the row first.
        // Swapping the two here would transpose the text, turning RRR/GGG/BBB into RGB/RGB/RGB.
        for (std::int64_t column = 0; column < columns; ++column) text += letterOf(map.at(column, row));
    }
    return text;
}

TEST(ToColor, TakesTheThreeUpperCaseLetters) {
    EXPECT_EQ(toColor(L'R'), Color::Red);
    EXPECT_EQ(toColor(L'G'), Color::Green);
    EXPECT_EQ(toColor(L'B'), Color::Blue);
}

TEST(ToColor, RefusesEveryOtherCharacterWithoutNamingIt) {
    const wchar_t others[] = {L'r', L'g', L'b', L'X', L' ', L'1', L'\0', L'\n', L'\u00e9', L'\uff32', L'\xdcff'};
    for (const wchar_t letter : others) {
        EXPECT_EQ(failureOf([&] { toColor(letter); }), invalidLetter) << static_cast<int>(letter);
    }
}

TEST(FilterString, IsTheFirstFilterValueElseTheDefault) {
    struct Case {
        std::vector<Flag> flags;
        std::wstring filter;
    };
    // The first Fi wins even when it is empty or has an unusable length, with no falling back to a
    // later one or to the default. A filter-like word in Output does not count.
    const Case table[] = {
        {{}, L"RGGB"},
        {{Fi{L"GRBG"}}, L"GRBG"},
        {{Fi{L"RGB"}, Fi{L"RGGB"}}, L"RGB"},
        {{Fi{L""}, Fi{L"RGGB"}}, L""},
        {{Help{}, Output{L"x.png"}, Fi{L"BGGR"}, Help{}}, L"BGGR"},
        {{Help{}, Output{L"GRBG"}}, L"RGGB"},
        {{Fi{L"rggb x"}}, L"rggb x"},
    };
    for (std::size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(filterString(table[i].flags), table[i].filter) << "case " << i;
    }
}

TEST(CellSide, IsTheSquareRootOfAnAcceptedLengthWhateverTheLetters) {
    const std::pair<std::wstring, std::int64_t> table[] = {
        {L"RGGB", 2},
        {L"rggb", 2},
        {L"XXXXXXXXX", 3},
        {L"RGGBRGGBRGGBRGGB", 4},
        {std::wstring(25, L'G'), 5},
        {std::wstring(36, L'?'), 6},
    };
    for (const auto& [filter, side] : table) EXPECT_EQ(cellSide(filter), side) << filter.size();
}

TEST(CellSide, RefusesEveryOtherLength) {
    // 0 and 1 are squares too, but the smallest side accepted is 2.
    for (const std::size_t length : {0, 1, 2, 3, 5, 8, 10, 15, 17, 24, 26}) {
        EXPECT_EQ(failureOf([&] { cellSide(std::wstring(length, L'R')); }), unequal) << length;
    }
    EXPECT_EQ(failureOf([] { cellSide(L"RGGBX"); }), unequal);
}

TEST(InSquares, HoldsTheSquaresFromFourUpToTheLargestThatFits) {
    // The next square, 3037000500 squared, no longer fits in 64 signed bits. The neighbours one
    // below and one above round to the same double as this square, so a floating-point root alone
    // could not tell them apart.
    const std::int64_t largestSquare = 3037000499LL * 3037000499LL;
    const std::pair<std::int64_t, bool> table[] = {
        {-4, false},           {0, false},
        {1, false},            {3, false},
        {4, true},             {9, true},
        {99, false},           {100, true},
        {largestSquare, true}, {largestSquare - 1, false},
        {largestSquare + 1, false}, {std::numeric_limits<std::int64_t>::max(), false},
    };
    for (const auto& [length, accepted] : table) EXPECT_EQ(inSquares(length), accepted) << length;
}

TEST(ColorMap, GivesTheCellOfEachFilterReadColumnByColumnAndRepeatsIt) {
    struct Case {
        std::wstring filter;
        std::wstring cellRows;
        std::wstring mapRows;  // the first 2s+1 rows and columns
    };
    // Letters fill the cell downwards, column after column: GRBG puts G over R in column 0 and B
    // over G in column 1, so its rows read GB and RG. Going to 2s+1 shows two full repeats and the
    // start of a third.
    const Case table[] = {
        {L"RGGB", L"RG/GB", L"RGRGR/GBGBG/RGRGR/GBGBG/RGRGR"},
        {L"GRBG", L"GB/RG", L"GBGBG/RGRGR/GBGBG/RGRGR/GBGBG"},
        {L"BGGR", L"BG/GR", L"BGBGB/GRGRG/BGBGB/GRGRG/BGBGB"},
        {L"GBRG", L"GR/BG", L"GRGRG/BGBGB/GRGRG/BGBGB/GRGRG"},
        {L"RGBRGBRGB", L"RRR/GGG/BBB", L"RRRRRRR/GGGGGGG/BBBBBBB/RRRRRRR/GGGGGGG/BBBBBBB/RRRRRRR"},
        {L"RRRGGGBBB", L"RGB/RGB/RGB", L"RGBRGBR/RGBRGBR/RGBRGBR/RGBRGBR/RGBRGBR/RGBRGBR/RGBRGBR"},
        {L"RGGBRGGBRGGBRGGB", L"RRRR/GGGG/GGGG/BBBB",
         L"RRRRRRRRR/GGGGGGGGG/GGGGGGGGG/BBBBBBBBB/RRRRRRRRR/GGGGGGGGG/GGGGGGGGG/BBBBBBBBB/RRRRRRRRR"},
    };
    for (const auto& c : table) {
        const std::int64_t side = cellSide(c.filter);
        ColorMap cell(c.filter, side);
        EXPECT_EQ(mapText(cell, side, side), c.cellRows) << c.filter;
        // A fresh map, so that its answers do not rest on the lookups already made through cell.
        ColorMap map(c.filter, side);
        EXPECT_EQ(mapText(map, 2 * side + 1, 2 * side + 1), c.mapRows) << c.filter;
    }
}

TEST(ColorMap, DefaultFilterGivesRedGreenOverGreenBlue) {
    const std::wstring filter = filterString({});
    const std::int64_t side = cellSide(filter);
    ColorMap map(filter, side);
    EXPECT_EQ(mapText(map, 2, 2), L"RG/GB");
}

TEST(ColorMap, CoversTheLeftoverRowsAndColumns) {
    ColorMap map(L"RGGB", 2);
    // Column 4 and row 2 both wrap to 0 with side 2, giving letter 0.
    EXPECT_EQ(map.at(4, 2), Color::Red);
    EXPECT_EQ(mapText(map, 3, 5), L"RGRGR/GBGBG/RGRGR");

    ColorMap grbg(L"GRBG", 2);
    EXPECT_EQ(grbg.at(2, 5), Color::Red);  // letter (2 mod 2)*2 + (5 mod 2) = 1
}

TEST(ColorMap, ExaminesALetterOnlyWhenAPositionUnderItIsLookedUp) {
    ColorMap map(L"RGGX", 2);  // setting it up examines nothing
    EXPECT_EQ(map.at(0, 0), Color::Red);
    EXPECT_EQ(map.at(0, 1), Color::Green);
    EXPECT_EQ(map.at(1, 0), Color::Green);
    EXPECT_EQ(failureOf([&] { map.at(1, 1); }), invalidLetter);
    // Position (3, 3) wraps to the same letter as (1, 1). It must fail again, so the first failure
    // may not leave a colour behind for that letter.
    EXPECT_EQ(failureOf([&] { map.at(3, 3); }), invalidLetter);
    // Valid letters still answer after a failed lookup: the map stays usable.
    EXPECT_EQ(map.at(2, 2), Color::Red);
    EXPECT_EQ(map.at(3, 2), Color::Green);

    ColorMap late(L"RGGX", 2);
    EXPECT_EQ(failureOf([&] { late.at(3, 1); }), invalidLetter);  // the first lookup may be the one to fail
    EXPECT_EQ(late.at(2, 3), Color::Green);
}

TEST(ColorMap, SetUpWithInvalidLettersDoesNotFail) {
    // failureOf gives this text when the call throws nothing.
    EXPECT_EQ(failureOf([] { ColorMap map(L"xxxx", 2); }), L"no failure");
    EXPECT_EQ(failureOf([] { ColorMap map(L"RRRX", 2); }), L"no failure");
}

TEST(ColorMap, AGreymapSmallerThanACellReachesOnlyPartOfTheLetters) {
    // One row: only cell row 0 (letters 0 and 2) lies under the greymap.
    ColorMap oneRow(L"RXGX", 2);
    // Columns alternate between letters 0 and 2, R and G, so the X letters of cell row 1 are not
    // met.
    EXPECT_EQ(mapText(oneRow, 1, 5), L"RGRGR");
    // Asked twice, because a repeated lookup must neither change the answer nor reach further
    // letters.
    EXPECT_EQ(mapText(oneRow, 1, 5), L"RGRGR");

    // One column: only cell column 0 (letters 0, 1 and 2).
    ColorMap oneColumn(L"BGRXXXXXX", 3);
    // Row 3 wraps to letter 0, hence the second B.
    EXPECT_EQ(mapText(oneColumn, 4, 1), L"B/G/R/B");
    EXPECT_EQ(mapText(oneColumn, 4, 1), L"B/G/R/B");
}

TEST(ColorMap, AnswersTheSameAfterAMove) {
    ColorMap original(L"GRBG", 2);
    // One lookup before the move, so that the map moved from has already been used; the new map
    // must then answer for that position and for ones not yet asked.
    EXPECT_EQ(original.at(0, 0), Color::Green);
    ColorMap moved(std::move(original));
    EXPECT_EQ(mapText(moved, 3, 3), L"GBG/RGR/GBG");
}

}  // namespace
}  // namespace mosaicshrink
