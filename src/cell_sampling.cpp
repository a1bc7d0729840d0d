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
Photosites photositesOf(Color color, std::span<const CellOffset> offsets, ColorMap& colors,
                        std::int64_t greymapColumns) {
    Photosites sites;
    for (const CellOffset& offset : offsets) {
        if (colors.at(offset.column, offset.row) == color) sites.push_back(offset.row * greymapColumns + offset.column);
    }
    return sites;
}

}  // namespace mosaicshrink
