/*
 * Answers colour lookups from tables that are built as they are needed. The first lookup sizes the
 * tables, the first one in a cell column makes that column's table, and the first one under a
 * letter translates it. Greymap columns that are a multiple of the side apart share one table, so
 * memory grows with side times rows, not with columns times rows. A bad letter therefore fails at
 * its first lookup, not at construction.
 */
#include "filter_pattern.hpp"

#include <cmath>
#include <utility>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

// The largest s with s*s <= n, for n >= 0; the divisions keep s*s from overflowing.
std::int64_t floorSquareRoot(std::int64_t n) {
    // The double is only a first guess: above 2^53 the conversion can round, so the loops move s
    // down or up to the exact root.
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s > n / s) --s;
    while (s + 1 <= n / (s + 1)) ++s;
    return s;
}

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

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
        if (const auto* fi = std::get_if<Fi>(&flag)) return fi->filter;
    }
    return L"RGGB";
}

// For length 8 the root is 2 and 2*2 is not 8, so the answer is no; for 9 it is 3 and the answer
// is yes.
bool inSquares(std::int64_t length) {
    if (length < 4) return false;
    const std::int64_t s = floorSquareRoot(length);
    return s * s == length;
}

std::int64_t cellSide(const std::wstring& filter) {
    const auto length = static_cast<std::int64_t>(filter.size());
    if (!inSquares(length)) throw plainFailure(L"FilterString can not devide equally");
    return floorSquareRoot(length);
}

ColorMap::ColorMap(std::wstring filter, std::int64_t side, std::int64_t rows, std::int64_t columns)
    : filter_(std::move(filter)), side_(side), rows_(rows), columns_(columns) {}

// The caller keeps column and row within the greymap, as nothing is checked here. With "RGGB" and
// side 2, column 3 and row 2 give cell column 1 and cell row 0, hence letter 2, which is G.
Color ColorMap::at(std::int64_t column, std::int64_t row) {
    if (columnTables_.empty()) makeTableOfColumns();
    const std::int64_t cellColumn = column % side_;
    const std::int64_t cellRow = row % side_;
    Color* table = columnTables_[index(column)];
    if (table == nullptr) table = makeCellColumn(cellColumn);
    if (!translated_[index(cellColumn * side_ + cellRow)]) translateLetter(cellColumn, cellRow);
    return table[row];
}

void ColorMap::makeTableOfColumns() {
    columnTables_.assign(index(columns_), nullptr);
    // This vector must not be resized later, and neither may the tables in it, because
    // columnTables_ holds pointers into them.
    cellColumns_.resize(index(side_));
    translated_.assign(index(side_ * side_), false);
}

// The colours stay placeholders until translateLetter fills in their rows.
Color* ColorMap::makeCellColumn(std::int64_t cellColumn) {
    std::vector<Color>& table = cellColumns_[index(cellColumn)];
    table.assign(index(rows_), Color::Red);
    for (std::int64_t column = cellColumn; column < columns_; column += side_) {
        columnTables_[index(column)] = table.data();
    }
    return table.data();
}

// One translation serves every row of the cell column that lies under the letter.
void ColorMap::translateLetter(std::int64_t cellColumn, std::int64_t cellRow) {
    const std::int64_t letter = cellColumn * side_ + cellRow;
    const Color color = toColor(filter_[index(letter)]);
    std::vector<Color>& table = cellColumns_[index(cellColumn)];
    for (std::int64_t row = cellRow; row < rows_; row += side_) table[index(row)] = color;
    // Set last, so a letter that toColor rejects stays marked as untranslated.
    translated_[index(letter)] = true;
}

}  // namespace mosaicshrink
