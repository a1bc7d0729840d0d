// A 16-bit truecolour PNG: signature, IHDR, one IDAT, IEND.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "byte_producer.hpp"

namespace mosaicshrink {

// Fills `values` with the channel values of the pixels from `firstPixel` on,
// three per pixel (red, green, blue), pixels numbered row by row from the top.
using PixelFill = std::function<void(std::int64_t firstPixel, std::span<std::uint16_t> values)>;

// Asked at most once, for the first image data, after the first 12 bytes of
// the file have been delivered.
using PixelSource = std::function<PixelFill()>;

// The PNG file of a width by height image as a byte producer.
ByteProducer encodeRgbPng(std::int64_t width, std::int64_t height, PixelSource pixelSource);

// The CRC-32 of PNG chunks over `bytes`, continuing from `crc` (start: 0).
std::uint32_t updateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace mosaicshrink
