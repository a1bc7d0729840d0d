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

void cellPositions(std::int64_t x, std::int64_t y, std::int64_t side, std::span<const CellOffset> offsets,
                   std::span<Position> positions) {
    const std::int64_t rowBase = y * side;
    const std::int64_t columnBase = x * side;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        positions[k] = {rowBase + offsets[k].row, columnBase + offsets[k].column};
    }
}

// Every position is looked up, kept or not: the first scan is what examines
// all the filter letters.
std::span<const std::int64_t> samplesOf(std::span<const Position> positions, Color color, const Greymap& greymap,
                                        ColorMap& colors, std::span<std::int64_t> room) {
    std::size_t count = 0;
    for (const Position& position : positions) {
        if (colors.at(position.column, position.row) == color) {
            room[count++] = greymap.at(position.row, position.column);
        }
    }
    return room.first(count);
}

}  // namespace mosaicshrink
