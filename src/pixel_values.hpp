// The channel values of every output pixel.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cell_sampling.hpp"
#include "filter_pattern.hpp"
#include "greymap.hpp"

namespace mosaicshrink {

// The floor of the mean of `count` samples (count >= 1) that add up to `sum`:
// no rounding, no clamping, the low 16 bits.
std::uint16_t channelValue(std::int64_t sum, std::int64_t count);

// The image's channel values, computed on request for any run of pixels.
// Pixel (x, y) is number y*W + x, and its red, green and blue values come in
// that order, so a run of pixels fills a run of the image's values.
class PixelValues {
public:
    // Examines the filter letters: ends the run with the invalid-letter
    // report, or with "not contain color" for the first of red, green and
    // blue that the filter lacks. W and H are at least 1; `greymap` must
    // outlive the values.
    PixelValues(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width, std::int64_t height);

    // The values of pixels firstPixel, firstPixel + 1, ..., three per pixel.
    void fill(std::int64_t firstPixel, std::span<std::uint16_t> values) const;

private:
    // One colour's share of every cell, and how its mean is taken.
    class Channel {
    public:
        Channel(Color color, std::span<const CellOffset> offsets, ColorMap& colors, const Greymap& greymap);
        std::uint16_t valueAt(const Greymap& greymap, std::int64_t row, std::int64_t column) const;
        // This colour's values of `count` cells in a row, wholly within the
        // data, from `cell` on: every third of `values`.
        template <int SampleWidth>
        void fillFromBytes(const std::uint8_t* cell, std::int64_t cellBytes, std::uint16_t* values,
                           std::size_t count) const;

    private:
        std::uint16_t mean(std::int64_t sum) const;

        Photosites sites_;
        std::vector<std::int64_t> siteOffsets_;  // in bytes from the cell's top-left sample
        std::int64_t count_;
        int shift_;  // log2 of the count, or -1
    };

    void fillRow(std::int64_t y, std::int64_t firstX, std::span<std::uint16_t> values) const;
    template <int SampleWidth>
    void fillRowFromBytes(std::int64_t y, std::int64_t firstX, std::span<std::uint16_t> values) const;

    const Greymap* greymap_;
    std::int64_t side_;
    std::int64_t width_;
    std::int64_t firstRowWithoutData_;
    std::array<Channel, 3> channels_;  // red, green, blue
};

}  // namespace mosaicshrink
