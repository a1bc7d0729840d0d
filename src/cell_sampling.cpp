/*
 * Lists a cell's offsets row by row, keeps those under one colour, and adds up the greymap samples
 * at the kept offsets for a given cell.
 */
#include "cell_sampling.hpp"

namespace mosaicshrink {

std::vector<CellOffset> cellOffsets(std::int64_t side) {
    std::vector<CellOffset> offsets;
    offsets.reserve(static_cast<std::size_t>(side * side));
    for (std::int64_t row = 0; row < side; ++row) {
        for (std::int64_t column = 0; column < side; ++column) offsets.push_back({row, column});
    }
    return offsets;
}

// Every position is looked up, kept or not, as a scan of the first pixel would.
Photosites photositesOf(Color color, std::span<const CellOffset> offsets, ColorMap& colors) {
    Photosites sites;
    for (const CellOffset& offset : offsets) {
        // The column goes first here, though CellOffset holds the row first; swapped arguments
        // would transpose the filter pattern.
        if (colors.at(offset.column, offset.row) == color) sites.push_back(offset);
    }
    return sites;
}

std::int64_t sampleSum(const Greymap& greymap, std::int64_t row, std::int64_t column, const Photosites& sites) {
    std::int64_t sum = 0;
    for (const CellOffset& site : sites) sum += greymap.at(row + site.row, column + site.column);
    return sum;
}

}  // namespace mosaicshrink
