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

// Where one colour's samples lie in a cell, in cell order.
using Photosites = std::vector<CellOffset>;

// Every cell starts at a multiple of s, so every cell lies under the same
// letters as the top-left one: the colour map is asked about each position of
// that cell, in cell order, and the answer serves every pixel. The first call
// thereby examines every filter letter.
Photosites photositesOf(Color color, std::span<const CellOffset> offsets, ColorMap& colors);

// The sum of the samples at `sites` of the cell whose top-left sample is at
// (row, column); samples the greymap's data do not reach count as 0.
std::int64_t sampleSum(const Greymap& greymap, std::int64_t row, std::int64_t column, const Photosites& sites);

// The same for a cell that lies wholly within the data, read straight from
// the bytes: `cell` is the cell's top-left sample, `siteOffsets` are the
// sites' byte offsets from it.
template <int SampleWidth>
std::int64_t sampleSum(const std::uint8_t* cell, std::span<const std::int64_t> siteOffsets) {
    std::int64_t sum = 0;
    for (const std::int64_t offset : siteOffsets) sum += sampleFromBytes<SampleWidth>(cell + offset);
    return sum;
}

}  // namespace mosaicshrink
