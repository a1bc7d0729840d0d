// The channel values of every output pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cell_sampling.hpp"
#include "filter_pattern.hpp"
#include "greymap.hpp"

namespace mosaicshrink {

// 3*W*H channel values, row by row from the top, red, green, blue per pixel.
using RgbImage = std::vector<std::uint16_t>;

// The floor of the mean of the samples under `color`; ends the run with
// "not contain color" when there are none.
std::uint16_t channelValue(Color color, std::span<const Position> positions, const Greymap& greymap,
                           ColorMap& colors, std::span<std::int64_t> room);

RgbImage pixels(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width,
                std::int64_t height);

}  // namespace mosaicshrink
