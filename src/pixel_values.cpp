#include "pixel_values.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

// Rounds towards minus infinity, where `/` rounds towards zero.
std::int64_t floorDivide(std::int64_t dividend, std::int64_t divisor) {
    const std::int64_t quotient = dividend / divisor;
    const bool inexact = quotient * divisor != dividend;
    return inexact && ((dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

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
        return RgbImage(static_cast<std::size_t>(3 * width * height));
    } catch (const std::bad_alloc&) {
        throw imageTooLarge(width, height);
    }
}

}  // namespace

std::uint16_t channelValue(Color color, std::span<const Position> positions, const Greymap& greymap,
                           ColorMap& colors, std::span<std::int64_t> room) {
    const std::span<const std::int64_t> samples = samplesOf(positions, color, greymap, colors, room);
    if (samples.empty()) throw plainFailure(L"not contain color");
    std::int64_t sum = 0;
    for (const std::int64_t sample : samples) sum += sample;
    // The low 16 bits, never clamped: samples already lie in 0..65535.
    return static_cast<std::uint16_t>(floorDivide(sum, static_cast<std::int64_t>(samples.size())));
}

RgbImage pixels(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width,
                std::int64_t height) {
    RgbImage image = allocatedImage(width, height);
    if (image.empty()) return image;  // no pixel: no letter is examined

    // Sized for one cell and reused by every pixel.
    const std::vector<CellOffset> offsets = cellOffsets(side);
    std::vector<Position> positions(offsets.size());
    std::vector<std::int64_t> room(offsets.size());

    std::size_t n = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        stopIfInterrupted();
        for (std::int64_t x = 0; x < width; ++x) {
            cellPositions(x, y, side, offsets, positions);
            const std::uint16_t red = channelValue(Color::Red, positions, greymap, colors, room);
            const std::uint16_t green = channelValue(Color::Green, positions, greymap, colors, room);
            const std::uint16_t blue = channelValue(Color::Blue, positions, greymap, colors, room);
            image[n] = red;
            image[n + 1] = green;
            image[n + 2] = blue;
            n += 3;
        }
    }
    return image;
}

}  // namespace mosaicshrink
