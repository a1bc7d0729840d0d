// What the tool is measured against: the work of a reduction done the
// plainest way, timed from the first read to the last write. Prints the
// seconds taken.
//
//   baseline reduce GREYMAP OUTPUT
//     Reads the greymap whole (as bench/make_greymap writes it: "P5\nW H\nM\n"
//     and full data), folds its RGGB cells into the PNG's image data,
//     compresses them with the tool's zlib parameters in one deflate call,
//     takes the IDAT CRC and writes the compressed stream.
//
//   baseline deflate PNG OUTPUT
//     Takes the image data out of a PNG that the tool wrote (before the clock
//     starts), compresses them in one deflate call and writes the stream.
//
// OUTPUT receives the zlib stream alone, so that it can be compared with the
// tool's IDAT data.

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return bytes;
}

void writeFile(const char* path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The uncompressed image data of a PNG with one IDAT, as the tool writes it.
Bytes imageData(const Bytes& png) {
    const std::uint32_t width = bigEndian(&png[16]);
    const std::uint32_t height = bigEndian(&png[20]);
    const std::uint32_t idatLength = bigEndian(&png[33]);
    Bytes data(static_cast<std::size_t>(height) * (1 + 6 * std::size_t{width}));
    uLongf size = data.size();
    if (uncompress(data.data(), &size, &png[41], idatLength) != Z_OK || size != data.size()) {
        throw std::runtime_error("cannot decompress the PNG");
    }
    return data;
}

template <int SampleBytes>
unsigned sampleAt(const unsigned char* at) {
    if constexpr (SampleBytes == 2) {
        return unsigned{at[0]} << 8 | at[1];
    } else {
        return at[0];
    }
}

// The scanlines of the RGGB means: red g(2y, 2x), green the mean of g(2y, 2x+1)
// and g(2y+1, 2x), blue g(2y+1, 2x+1), each high byte first.
template <int SampleBytes>
void fold(const unsigned char* samples, std::size_t columns, std::size_t width, std::size_t height,
          unsigned char* out) {
    for (std::size_t y = 0; y < height; ++y) {
        *out++ = 0;
        const unsigned char* top = samples + 2 * y * columns * SampleBytes;
        const unsigned char* bottom = top + columns * SampleBytes;
        for (std::size_t x = 0; x < width; ++x, top += 2 * SampleBytes, bottom += 2 * SampleBytes) {
            const unsigned values[3] = {sampleAt<SampleBytes>(top),
                                        (sampleAt<SampleBytes>(top + SampleBytes) + sampleAt<SampleBytes>(bottom)) / 2,
                                        sampleAt<SampleBytes>(bottom + SampleBytes)};
            for (const unsigned value : values) {
                *out++ = static_cast<unsigned char>(value >> 8);
                *out++ = static_cast<unsigned char>(value);
            }
        }
    }
}

Bytes foldedImageData(const Bytes& greymap) {
    unsigned long columns = 0, rows = 0, maximum = 0;
    int headerLength = 0;
    if (std::sscanf(reinterpret_cast<const char*>(greymap.data()), "P5\n%lu %lu\n%lu\n%n", &columns, &rows, &maximum,
                    &headerLength) != 3) {
        throw std::runtime_error("not a greymap of make_greymap");
    }
    const std::size_t width = columns / 2, height = rows / 2;
    Bytes data(height * (1 + 6 * width));
    const unsigned char* samples = greymap.data() + headerLength;
    if (maximum >= 256) {
        fold<2>(samples, columns, width, height, data.data());
    } else {
        fold<1>(samples, columns, width, height, data.data());
    }
    return data;
}

// One deflate call over the whole image data.
Bytes compressed(const Bytes& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "reduce") != 0 && std::strcmp(argv[1], "deflate") != 0)) {
        std::fprintf(stderr, "usage: baseline reduce GREYMAP OUTPUT | baseline deflate PNG OUTPUT\n");
        return 2;
    }
    const bool reduce = std::strcmp(argv[1], "reduce") == 0;
    const Bytes given = reduce ? Bytes{} : imageData(readFile(argv[2]));

    const auto start = std::chrono::steady_clock::now();
    const Bytes stream = compressed(reduce ? foldedImageData(readFile(argv[2])) : given);
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
    crc = crc32(crc, stream.data(), static_cast<uInt>(stream.size()));
    writeFile(argv[3], stream);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.4f %zu %08lx\n", elapsed.count(), stream.size(), crc);
    return 0;
}
