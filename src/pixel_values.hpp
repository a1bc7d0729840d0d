// The channel values of every output pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "filter_pattern.hpp"
#include "greymap.hpp"

namespace mosaicshrink {

// 3*W*H channel values, row by row from the top, red, green, blue per pixel.
using RgbImage = std::vector<std::uint16_t>;

// The floor of the mean of `count` samples (count >= 1) that add up to `sum`:
// no rounding, no clamping, the low 16 bits.
std::uint16_t channelValue(std::int64_t sum, std::int64_t count);

// Ends the run with the invalid-letter report, or with "not contain color"
// for the first of red, green and blue that the filter lacks, before any pixel.
RgbImage pixels(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width,
                std::int64_t height);

}  // namespace mosaicshrink
