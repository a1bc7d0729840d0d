// The colour-filter mosaic: the filter string, its cell side, and the colour
// over every greymap position.
#pragma once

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
// The cell repeats over the whole greymap, so one s by s cell of colours
// serves every position; each letter is translated on its first lookup.
class ColorMap {
public:
    // Translates nothing: that waits for the first lookup.
    ColorMap(std::wstring filter, std::int64_t side);

    Color at(std::int64_t column, std::int64_t row);

private:
    std::wstring filter_;
    std::int64_t side_;
    std::vector<std::optional<Color>> cell_;  // per letter, once translated
};

}  // namespace mosaicshrink
