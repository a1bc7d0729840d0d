// The work that a reduction cannot avoid: read the greymap file whole,
// compress the image data of the PNG with the same zlib parameters in one
// deflate call, and write the compressed bytes. The image data are taken,
// before the clock starts, from the PNG that the tool wrote. Prints the
// seconds taken.
// Usage: baseline GREYMAP PNG OUTPUT

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <stdexcept>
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: baseline GREYMAP PNG OUTPUT\n");
        return 2;
    }
    const Bytes png = readFile(argv[2]);
    const Bytes data = imageData(png);

    const auto start = std::chrono::steady_clock::now();
    const Bytes greymap = readFile(argv[1]);
    const Bytes stream = compressed(data);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(stream.data(), 1, stream.size(), out) != stream.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.4f %zu %zu\n", elapsed.count(), greymap.size(), stream.size());
    return 0;
}
