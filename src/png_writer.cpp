#include "png_writer.hpp"

#define ZLIB_CONST  // next_in points to const bytes
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

// Size fields and chunk lengths of PNG hold at most 2^31 - 1.
constexpr std::int64_t largestDimension = (std::int64_t{1} << 31) - 1;
constexpr std::size_t largestChunkLength = (std::size_t{1} << 31) - 1;

// The image data go to deflate in pieces of this many pixels, a few hundred
// kilobytes whatever the image's shape; rows without pixels go in pieces of
// as many bytes. Fuzzing sets a handful, to reach every edge of a piece.
#ifndef MOSAICSHRINK_PIXELS_PER_PIECE
#define MOSAICSHRINK_PIXELS_PER_PIECE 65536
#endif
constexpr std::int64_t pixelsPerPiece = MOSAICSHRINK_PIXELS_PER_PIECE;
constexpr std::int64_t emptyRowsPerPiece = 6 * pixelsPerPiece;
// A scanline byte per value byte, and at most one filter byte per pixel.
constexpr std::int64_t pieceBytesPerPixel = 7;
static_assert(pieceBytesPerPixel * pixelsPerPiece <= std::numeric_limits<uInt>::max(), "zlib counts in 32 bits");

constexpr std::array<std::uint8_t, 8> signature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t headerLength = 13;
constexpr std::uint8_t bitDepth = 16;
constexpr std::uint8_t truecolour = 2;
constexpr std::uint8_t filterNone = 0;

constexpr int windowBits = 15;
constexpr int memoryLevel = 8;

Failure outOfMemory() { return plainFailure(L"out of memory while compressing the image"); }

void appendUint32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::span<const std::uint8_t> typeBytes(std::string_view type) {
    return {reinterpret_cast<const std::uint8_t*>(type.data()), type.size()};
}

void appendType(Bytes& bytes, std::string_view type) {
    const auto typed = typeBytes(type);
    bytes.insert(bytes.end(), typed.begin(), typed.end());
}

std::uint32_t chunkCrc(std::string_view type, std::span<const std::uint8_t> data) {
    return updateCrc(updateCrc(0, typeBytes(type)), data);
}

// Negative sizes never come from the caller; they are refused with the rest.
void checkDimensions(std::int64_t width, std::int64_t height) {
    const auto fits = [](std::int64_t size) { return size >= 0 && size <= largestDimension; };
    if (!fits(width) || !fits(height)) {
        throw plainFailure(L"image too large for PNG: " + std::to_wstring(width) + L" by " + std::to_wstring(height) +
                           L" pixels");
    }
}

Bytes headerData(std::int64_t width, std::int64_t height) {
    Bytes data;
    appendUint32(data, static_cast<std::uint32_t>(width));
    appendUint32(data, static_cast<std::uint32_t>(height));
    data.insert(data.end(), {bitDepth, truecolour, 0, 0, 0});  // compression, filter method, no interlace
    return data;
}

// Delivered before the pixels are asked for: the signature and the IHDR length.
Bytes fileStart() {
    Bytes bytes(signature.begin(), signature.end());
    appendUint32(bytes, headerLength);
    return bytes;
}

// The rest of IHDR, then the IDAT length and type.
Bytes bytesBeforeStream(const Bytes& header, std::size_t streamLength) {
    Bytes bytes;
    appendType(bytes, "IHDR");
    bytes.insert(bytes.end(), header.begin(), header.end());
    appendUint32(bytes, chunkCrc("IHDR", header));
    appendUint32(bytes, static_cast<std::uint32_t>(streamLength));
    appendType(bytes, "IDAT");
    return bytes;
}

// The IDAT CRC and the whole IEND chunk.
Bytes bytesAfterStream(std::span<const std::uint8_t> stream) {
    Bytes bytes;
    appendUint32(bytes, chunkCrc("IDAT", stream));
    appendUint32(bytes, 0);
    appendType(bytes, "IEND");
    appendUint32(bytes, chunkCrc("IEND", {}));
    return bytes;
}

enum class Flush { more = Z_NO_FLUSH, finish = Z_FINISH };

// One zlib stream, written by deflate straight into memory because its
// length is written first.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            throw outOfMemory();
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    // Room for zlib's bound on the stream of `inputLength` bytes of input,
    // but for at most one byte more than a chunk may hold. What zlib does not
    // write of it stays untouched.
    void reserveFor(std::uint64_t inputLength) {
        output_.resize(std::min<uLong>(deflateBound(&stream_, inputLength), largestChunkLength + 1));
        stream_.next_out = output_.data();
        stream_.avail_out = static_cast<uInt>(output_.size());
    }

    // Every piece but the last goes with Flush::more, so zlib alone decides
    // the blocks: the stream is that of one deflate pass over all the input.
    void add(std::span<const std::uint8_t> piece, Flush flush) {
        stream_.next_in = piece.data();
        stream_.avail_in = static_cast<uInt>(piece.size());
        [[maybe_unused]] const int result = deflate(&stream_, static_cast<int>(flush));
        assert(result != Z_STREAM_ERROR);  // the state is never clobbered
        if (stream_.total_out > largestChunkLength) {
            throw plainFailure(L"compressed image too large for one PNG chunk");
        }
        // Within zlib's bound the output never runs out, so one call takes
        // all the input, and with Z_FINISH completes the stream.
        assert(stream_.avail_in == 0);
        if (flush == Flush::finish) {
            assert(result == Z_STREAM_END);
            finished_ = true;
        }
    }

    Bytes takeStream() && {
        assert(finished_);
        output_.resize(stream_.total_out);
        return std::move(output_);
    }

private:
    z_stream stream_{};
    Bytes output_;
    bool finished_ = false;
};

Flush flushAfter(std::int64_t done, std::int64_t total) { return done == total ? Flush::finish : Flush::more; }

// Rows without pixels: their filter bytes alone.
void compressEmptyRows(Deflater& deflater, std::int64_t height) {
    const Bytes filterBytes(static_cast<std::size_t>(std::min(height, emptyRowsPerPiece)), filterNone);
    for (std::int64_t row = 0; row < height;) {
        stopIfInterrupted();
        const std::int64_t count = std::min(height - row, emptyRowsPerPiece);
        row += count;
        deflater.add(std::span(filterBytes).first(static_cast<std::size_t>(count)), flushAfter(row, height));
    }
}

// The image data of a run of pixels from `firstPixel` on: a filter byte where
// a row begins, then each value as two bytes, high byte first. Gives the
// number of bytes written to `out`.
std::size_t layOutScanlines(std::int64_t firstPixel, std::int64_t width, std::span<const std::uint16_t> values,
                            std::uint8_t* out) {
    const std::uint8_t* start = out;
    std::int64_t x = firstPixel % width;
    for (std::size_t n = 0; n < values.size(); x = 0) {
        if (x == 0) *out++ = filterNone;
        const std::size_t end = std::min(n + static_cast<std::size_t>(3 * (width - x)), values.size());
        for (; n < end; ++n) {
            *out++ = static_cast<std::uint8_t>(values[n] >> 8);
            *out++ = static_cast<std::uint8_t>(values[n] & 0xFF);
        }
    }
    return static_cast<std::size_t>(out - start);
}

void compressPixels(Deflater& deflater, std::int64_t width, std::int64_t height, const PixelFill& fill) {
    const std::int64_t pixelCount = width * height;
    const std::int64_t perPiece = std::min(pixelCount, pixelsPerPiece);
    std::vector<std::uint16_t> values(static_cast<std::size_t>(3 * perPiece));
    Bytes piece(static_cast<std::size_t>(pieceBytesPerPixel * perPiece));
    for (std::int64_t pixel = 0; pixel < pixelCount;) {
        stopIfInterrupted();
        const std::int64_t count = std::min(pixelCount - pixel, perPiece);
        const auto pieceValues = std::span(values).first(static_cast<std::size_t>(3 * count));
        fill(pixel, pieceValues);
        const std::size_t size = layOutScanlines(pixel, width, pieceValues, piece.data());
        pixel += count;
        deflater.add(std::span(piece).first(size), flushAfter(pixel, pixelCount));
    }
}

// The pixels are asked for only when there is at least one, after the deflate stream is set up.
Bytes zlibStream(std::int64_t width, std::int64_t height, const PixelSource& pixelSource) {
    Deflater deflater;
    const PixelFill fill = width > 0 && height > 0 ? pixelSource() : PixelFill{};
    try {
        const auto scanline = 1 + 6 * static_cast<std::uint64_t>(width);
        deflater.reserveFor(scanline * static_cast<std::uint64_t>(height));
        if (height == 0) {
            deflater.add({}, Flush::finish);
        } else if (width == 0) {
            compressEmptyRows(deflater, height);
        } else {
            compressPixels(deflater, width, height, fill);
        }
        return std::move(deflater).takeStream();
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }
}

}  // namespace

std::uint32_t updateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // zlib's CRC-32 is the one of PNG chunks; given no bytes at all it would restart at 0.
    if (bytes.empty()) return crc;
    return static_cast<std::uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

ByteProducer encodeRgbPng(std::int64_t width, std::int64_t height, PixelSource pixelSource) {
    return [width, height, pixelSource = std::move(pixelSource)](const ByteSink& sink) {
        checkDimensions(width, height);
        sink(fileStart());
        const Bytes header = headerData(width, height);
        const Bytes stream = zlibStream(width, height, pixelSource);
        sink(bytesBeforeStream(header, stream.size()));
        sink(stream);
        sink(bytesAfterStream(stream));
    };
}

}  // namespace mosaicshrink
