#include "pixel_values.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <new>
#include <string>

#include "cell_sampling.hpp"
#include "failure.hpp"
#include "interrupt.hpp"
#include "memory.hpp"

namespace mosaicshrink {
namespace {

Failure imageTooLarge(std::int64_t width, std::int64_t height) {
    return plainFailure(L"image too large: " + std::to_wstring(width) + L" by " + std::to_wstring(height) +
                        L" pixels");
}

// All 3*W*H values at once, so that the buffer never grows or moves.
RgbImage allocatedImage(std::int64_t width, std::int64_t height) {
    const auto limit = static_cast<std::int64_t>(
        std::min<std::size_t>(RgbImage().max_size(), std::numeric_limits<std::int64_t>::max()));
    if (width != 0 && height > limit / 3 / width) throw imageTooLarge(width, height);
    try {
        return largeBuffer<std::uint16_t>(static_cast<std::size_t>(3 * width * height));
    } catch (const std::bad_alloc&) {
        throw imageTooLarge(width, height);
    }
}

// One colour's share of every cell, and how its mean is taken.
class Channel {
public:
    Channel(Color color, std::span<const CellOffset> offsets, ColorMap& colors, std::int64_t greymapColumns)
        : sites_(photositesOf(color, offsets, colors, greymapColumns)),
          count_(static_cast<std::int64_t>(sites_.size())),
          shift_(std::has_single_bit(sites_.size()) ? std::countr_zero(sites_.size()) : -1) {
        if (sites_.empty()) throw plainFailure(L"not contain color");
    }

    // Bayer filters give every colour a power-of-two count, whose division is a shift.
    std::uint16_t valueAt(const std::int64_t* cell) const {
        const std::int64_t sum = sampleSum(cell, sites_);
        return shift_ >= 0 ? static_cast<std::uint16_t>(sum >> shift_) : channelValue(sum, count_);
    }

private:
    Photosites sites_;
    std::int64_t count_;
    int shift_;  // log2 of the count, or -1
};

}  // namespace

std::uint16_t channelValue(std::int64_t sum, std::int64_t count) {
    assert(sum >= 0 && count >= 1);  // so the division's truncation is the floor
    return static_cast<std::uint16_t>(sum / count);
}

RgbImage pixels(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width,
                std::int64_t height) {
    RgbImage image = allocatedImage(width, height);
    if (image.empty()) return image;  // no pixel: no letter is examined

    // Red first: its lookups examine every letter, so an invalid one is met
    // before any colour is found missing; then green, then blue.
    const std::vector<CellOffset> offsets = cellOffsets(side);
    const Channel red(Color::Red, offsets, colors, greymap.columns());
    const Channel green(Color::Green, offsets, colors, greymap.columns());
    const Channel blue(Color::Blue, offsets, colors, greymap.columns());

    std::size_t n = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        stopIfInterrupted();
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t* cell = greymap.samplesFrom(y * side, x * side);
            image[n] = red.valueAt(cell);
            image[n + 1] = green.valueAt(cell);
            image[n + 2] = blue.valueAt(cell);
            n += 3;
        }
    }
    return image;
}

}  // namespace mosaicshrink
