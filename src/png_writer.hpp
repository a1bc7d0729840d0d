// A 16-bit truecolour PNG: signature, IHDR, one IDAT, IEND.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "byte_producer.hpp"
#include "pixel_values.hpp"

namespace mosaicshrink {

// Asked at most once, for the first image data, after the first 12 bytes of
// the file have been delivered.
using PixelSource = std::function<RgbImage()>;

// The PNG file of a width by height image as a byte producer.
ByteProducer encodeRgbPng(std::int64_t width, std::int64_t height, PixelSource pixelSource);

// The CRC-32 of PNG chunks over `bytes`, continuing from `crc` (start: 0).
std::uint32_t updateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mosaicshrink
