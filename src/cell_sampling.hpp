// Which samples of an output pixel's cell lie under each colour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "filter_pattern.hpp"
#include "greymap.hpp"

namespace mosaicshrink {

struct CellOffset {
    std::int64_t row;
    std::int64_t column;
    bool operator==(const CellOffset&) const = default;
};

// (0, 0), (0, 1), ..., (s-1, s-1): row offset outer, column offset inner.
std::vector<CellOffset> cellOffsets(std::int64_t side);

// Where one colour's samples lie in a cell, in cell order: their indices in
// the greymap's sample table, counted from the cell's top-left sample.
using Photosites = std::vector<std::int64_t>;

// Every cell starts at a multiple of s, so every cell lies under the same
// letters as the top-left one: the colour map is asked about each position of
// that cell, in cell order, and the answer serves every pixel. The first call
// thereby examines every filter letter.
Photosites photositesOf(Color color, std::span<const CellOffset> offsets, ColorMap& colors,
                        std::int64_t greymapColumns);

// The sum of the samples at `sites` of the cell that starts at `cell`.
inline std::int64_t sampleSum(const std::int64_t* cell, const Photosites& sites) {
    std::int64_t sum = 0;
    for (const std::int64_t site : sites) sum += cell[site];
    return sum;
}

}  // namespace mosaicshrink
