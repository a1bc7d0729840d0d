/*
 * Takes the filter letters from the flags, derives the cell's side from their count, and maps
 * sample positions to colours. ColorMap translates a letter when it is first asked for and keeps
 * the result, so a bad letter throws from at, not from the constructor.
 */
#include "filter_pattern.hpp"

#include <cmath>
#include <utility>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

// The largest s with s*s <= n, for n >= 0; the divisions keep s*s from overflowing.
std::int64_t floorSquareRoot(std::int64_t n) {
    // A double cannot hold every n above 2^53, so this is an estimate that the loops correct.
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s > n / s) --s;
    while (s + 1 <= n / (s + 1)) ++s;
    return s;
}

}  // namespace

Color toColor(wchar_t letter) {
    switch (letter) {
        case L'R':
            return Color::Red;
        case L'G':
            return Color::Green;
        case L'B':
            return Color::Blue;
        default:
            throw plainFailure(L"toColor: no case for this character; filter letters are R, G and B\n");
    }
}

std::wstring filterString(const std::vector<Flag>& flags) {
    for (const Flag& flag : flags) {
        // The first Fi in the list wins.
        if (const auto* fi = std::get_if<Fi>(&flag)) return fi->filter;
    }
    return L"RGGB";
}

bool inSquares(std::int64_t length) {
    // 1 is a square too, but is turned away, so the smallest side is 2.
    if (length < 4) return false;
    const std::int64_t s = floorSquareRoot(length);
    return s * s == length;
}

std::int64_t cellSide(const std::wstring& filter) {
    const auto length = static_cast<std::int64_t>(filter.size());
    if (!inSquares(length)) throw plainFailure(L"FilterString can not devide equally");
    return floorSquareRoot(length);
}

// side * side must not exceed the filter's length, or at would index past cell_ and filter_.
ColorMap::ColorMap(std::wstring filter, std::int64_t side)
    : filter_(std::move(filter)), side_(side), cell_(filter_.size()) {}

Color ColorMap::at(std::int64_t column, std::int64_t row) {
    // The column is the major index: with side 2, column 5 and row 2 give 1 * 2 + 0 = 2, the third
    // letter.
    const auto letter = static_cast<std::size_t>(column % side_ * side_ + row % side_);
    std::optional<Color>& color = cell_[letter];
    if (!color) color = toColor(filter_[letter]);
    return *color;
}

}  // namespace mosaicshrink
