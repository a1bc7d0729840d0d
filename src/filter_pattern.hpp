// The colour-filter mosaic: the filter string, its cell side, and the colour
// over every greymap position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options.hpp"

namespace mosaicshrink {

enum class Color { Red, Green, Blue };

// 'R', 'G' or 'B'; any other character ends the run.
Color toColor(wchar_t letter);

// The value of the first Fi flag, else "RGGB".
std::wstring filterString(const std::vector<Flag>& flags);

// Whether `length` is s*s for a whole number s of at least 2.
bool inSquares(std::int64_t length);

// The side s of the square cell; other lengths end the run.
std::int64_t cellSide(const std::wstring& filter);

// The colour of every greymap position, the filter read column by column:
// position (row, column) lies under letter (column mod s)*s + (row mod s).
// Letters are translated on first lookup, each at most once.
class ColorMap {
public:
    // Builds nothing and translates nothing: that waits for the first lookup.
    ColorMap(std::wstring filter, std::int64_t side, std::int64_t rows, std::int64_t columns);

    // The table of columns points into the column tables: a copy would point into the original.
    ColorMap(const ColorMap&) = delete;
    ColorMap& operator=(const ColorMap&) = delete;
    ColorMap(ColorMap&&) = default;
    ColorMap& operator=(ColorMap&&) = default;

    Color at(std::int64_t column, std::int64_t row);

private:
    void makeTableOfColumns();
    Color* makeCellColumn(std::int64_t cellColumn);
    void translateLetter(std::int64_t cellColumn, std::int64_t cellRow);

    std::wstring filter_;
    std::int64_t side_;
    std::int64_t rows_;
    std::int64_t columns_;
    // One entry per greymap column: the table of its cell column, null until made.
    std::vector<Color*> columnTables_;
    // One table per cell column, one colour per greymap row once its letter is translated.
    std::vector<std::vector<Color>> cellColumns_;
    std::vector<bool> translated_;  // per letter
};

}  // namespace mosaicshrink
