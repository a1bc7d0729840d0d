#include "png_writer.hpp"

#define ZLIB_CONST  // next_in points to const bytes
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "failure.hpp"
#include "interrupt.hpp"
#include "memory.hpp"

namespace mosaicshrink {
namespace {

// Size fields and chunk lengths of PNG hold at most 2^31 - 1.
constexpr std::int64_t largestDimension = (std::int64_t{1} << 31) - 1;
constexpr std::size_t largestChunkLength = (std::size_t{1} << 31) - 1;

// zlib counts in 32 bits; a large scanline goes to deflate in pieces of this size.
constexpr std::size_t inputPiece = std::size_t{64} << 10;
constexpr std::size_t outputPiece = std::size_t{16} << 10;

constexpr std::array<std::uint8_t, 8> signature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t headerLength = 13;
constexpr std::uint8_t bitDepth = 16;
constexpr std::uint8_t truecolour = 2;
constexpr std::uint8_t filterNone = 0;

constexpr int windowBits = 15;
constexpr int memoryLevel = 8;

using CrcTable = std::array<std::uint32_t, 256>;

// Entry n is n put through eight steps of the reflected polynomial EDB88320.
constexpr CrcTable crcTable = [] {
    CrcTable table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t value = n;
        for (int step = 0; step < 8; ++step) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[n] = value;
    }
    return table;
}();

// The same CRC eight bytes at a time: entry n of table k is the effect of
// byte n followed by k zero bytes.
constexpr std::array<CrcTable, 8> crcSlices = [] {
    std::array<CrcTable, 8> slices{crcTable};
    for (std::size_t k = 1; k < slices.size(); ++k) {
        for (std::size_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = slices[k - 1][n];
            slices[k][n] = crcTable[previous & 0xFF] ^ (previous >> 8);
        }
    }
    return slices;
}();

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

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

// One zlib stream, collected in memory because its length is written first.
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

    // Room for the whole stream at once, so that collecting it never copies it.
    void reserveFor(std::uint64_t inputLength) {
        output_ = reservedBuffer<std::uint8_t>(
            static_cast<std::size_t>(std::min<uLong>(deflateBound(&stream_, inputLength), largestChunkLength)));
    }

    // Flush::finish goes with the last piece of `input` only; every piece before it is Z_NO_FLUSH.
    void add(std::span<const std::uint8_t> input, Flush flush) {
        do {
            const std::size_t size = std::min(input.size(), inputPiece);
            const auto piece = input.first(size);
            input = input.subspan(size);
            deflatePiece(piece, input.empty() ? flush : Flush::more);
        } while (!input.empty());
    }

    Bytes takeStream() && {
        assert(finished_);
        return std::move(output_);
    }

private:
    void deflatePiece(std::span<const std::uint8_t> piece, Flush flush) {
        std::array<std::uint8_t, outputPiece> out;
        stream_.next_in = piece.data();
        stream_.avail_in = static_cast<uInt>(piece.size());
        [[maybe_unused]] int result = Z_OK;  // only the asserts look at it
        do {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream_, static_cast<int>(flush));
            assert(result != Z_STREAM_ERROR);  // the state is never clobbered
            collect(std::span(out).first(out.size() - stream_.avail_out));
        } while (stream_.avail_out == 0);
        assert(stream_.avail_in == 0);  // all input is taken once output space is left over
        if (flush == Flush::finish) {
            assert(result == Z_STREAM_END);  // and with Z_FINISH the stream is complete
            finished_ = true;
        }
    }

    void collect(std::span<const std::uint8_t> bytes) {
        if (output_.size() + bytes.size() > largestChunkLength) {
            throw plainFailure(L"compressed image too large for one PNG chunk");
        }
        output_.insert(output_.end(), bytes.begin(), bytes.end());
    }

    z_stream stream_{};
    Bytes output_;
    bool finished_ = false;
};

// Two bytes per value, high byte first.
void fillScanline(Bytes& scanline, const RgbImage& image, std::size_t firstValue) {
    for (std::size_t i = 0; i < scanline.size() / 2; ++i) {
        const std::uint16_t value = image[firstValue + i];
        scanline[2 * i] = static_cast<std::uint8_t>(value >> 8);
        scanline[2 * i + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

void compressScanlines(Deflater& deflater, const RgbImage& image, std::int64_t width, std::int64_t height) {
    if (height == 0) {
        deflater.add({}, Flush::finish);
        return;
    }
    const std::array<std::uint8_t, 1> filterByte{filterNone};
    const auto valuesPerRow = std::size_t{3} * static_cast<std::size_t>(width);
    Bytes scanline(2 * valuesPerRow);
    for (std::int64_t y = 0; y < height; ++y) {
        stopIfInterrupted();
        const Flush rowEnd = y == height - 1 ? Flush::finish : Flush::more;
        deflater.add(filterByte, width == 0 ? rowEnd : Flush::more);
        if (width == 0) continue;
        fillScanline(scanline, image, static_cast<std::size_t>(y) * valuesPerRow);
        deflater.add(scanline, rowEnd);
    }
}

// The pixels are asked for only when there is at least one, after the deflate stream is set up.
Bytes zlibStream(std::int64_t width, std::int64_t height, const PixelSource& pixelSource) {
    Deflater deflater;
    const RgbImage image = width > 0 && height > 0 ? pixelSource() : RgbImage{};
    assert(image.size() == std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    try {
        const auto scanline = 1 + 6 * static_cast<std::uint64_t>(width);
        deflater.reserveFor(scanline * static_cast<std::uint64_t>(height));
        compressScanlines(deflater, image, width, height);
        return std::move(deflater).takeStream();
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    }
}

}  // namespace

std::uint32_t updateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    std::uint32_t value = ~crc;
    for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
        const std::uint32_t low = value ^ littleEndian32(bytes.data());
        const std::uint32_t high = littleEndian32(bytes.data() + 4);
        value = crcSlices[7][low & 0xFF] ^ crcSlices[6][(low >> 8) & 0xFF] ^ crcSlices[5][(low >> 16) & 0xFF] ^
                crcSlices[4][low >> 24] ^ crcSlices[3][high & 0xFF] ^ crcSlices[2][(high >> 8) & 0xFF] ^
                crcSlices[1][(high >> 16) & 0xFF] ^ crcSlices[0][high >> 24];
    }
    for (const std::uint8_t byte : bytes) value = crcTable[(value ^ byte) & 0xFF] ^ (value >> 8);
    return ~value;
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
