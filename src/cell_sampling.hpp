// The greymap positions of an output pixel's cell, and the samples under one colour.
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

struct Position {
    std::int64_t row;
    std::int64_t column;
    bool operator==(const Position&) const = default;
};

// (0, 0), (0, 1), ..., (s-1, s-1): row offset outer, column offset inner.
std::vector<CellOffset> cellOffsets(std::int64_t side);

// Writes the s*s positions of pixel (x, y) into `positions`, in offset order.
void cellPositions(std::int64_t x, std::int64_t y, std::int64_t side, std::span<const CellOffset> offsets,
                   std::span<Position> positions);

// The samples of the positions under `color`, in position order, recorded in
// `room` (s*s entries); asks the colour map for every position.
std::span<const std::int64_t> samplesOf(std::span<const Position> positions, Color color, const Greymap& greymap,
                                        ColorMap& colors, std::span<std::int64_t> room);

}  // namespace mosaicshrink
