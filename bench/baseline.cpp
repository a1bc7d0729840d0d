// What the tool is measured against: the whole reduction done the plainest
// way, run and timed from outside as a whole process, like the tool.
//
//   baseline GREYMAP OUTPUT
//
// Creates OUTPUT first, reads the greymap whole, folds its RGGB cells into
// the PNG's image data, compresses them with the tool's zlib parameters in
// one deflate call, takes zlib's CRCs and writes the PNG in three writes.
// The PNG is byte for byte the tool's. Greymaps it takes: those of
// bench/make_greymap ("P5\nW H\nM\n" and full data), and thin ones whose
// header is all there is (their image data are all zeros). Anything else,
// partial data say, is refused with exit status 2. Prints nothing when it
// succeeds.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define ZLIB_CONST  // next_in points to const bytes
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Size fields and chunk lengths of PNG hold at most 2^31 - 1.
constexpr std::uint64_t largestPngLength = (std::uint64_t{1} << 31) - 1;

[[noreturn]] void refuse(const char* why) {
    std::fprintf(stderr, "baseline: %s\n", why);
    std::exit(2);
}

[[noreturn]] void systemFailure(const char* call, const char* path) {
    std::fprintf(stderr, "baseline: %s %s: %s\n", call, path, std::strerror(errno));
    std::exit(1);
}

std::uint64_t product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) refuse("image too large");
    return result;
}

// Memory whose bytes are left as they are: every one is written before it is read.
using Buffer = std::unique_ptr<unsigned char[]>;

Buffer uninitialised(std::uint64_t size) { return Buffer(new unsigned char[size]); }

struct FreeDeleter {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// Zero bytes from calloc: fresh pages, none of them touched here.
std::unique_ptr<unsigned char[], FreeDeleter> zeros(std::uint64_t size) {
    auto* bytes = static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1));
    if (bytes == nullptr) refuse("out of memory");
    return std::unique_ptr<unsigned char[], FreeDeleter>(bytes);
}

struct WholeFile {
    Buffer bytes;
    std::uint64_t size = 0;
};

WholeFile readWhole(const char* path) {
    const int descriptor = ::open(path, O_RDONLY);
    if (descriptor < 0) systemFailure("open", path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) systemFailure("fstat", path);
    if (!S_ISREG(status.st_mode)) refuse("the greymap is not a regular file");
    WholeFile file{uninitialised(static_cast<std::uint64_t>(status.st_size)),
                   static_cast<std::uint64_t>(status.st_size)};
    for (std::uint64_t done = 0; done < file.size;) {
        const ssize_t count = ::read(descriptor, file.bytes.get() + done, file.size - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) systemFailure("read", path);
        if (count == 0) refuse("the greymap got shorter while it was read");
        done += static_cast<std::uint64_t>(count);
    }
    ::close(descriptor);
    return file;
}

void writeWhole(int descriptor, const unsigned char* bytes, std::uint64_t size, const char* path) {
    while (size > 0) {
        const ssize_t count = ::write(descriptor, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) systemFailure("write", path);
        bytes += count;
        size -= static_cast<std::uint64_t>(count);
    }
}

// The header of a binary greymap, read the plain way.
struct Header {
    std::uint64_t columns = 0, rows = 0, maximum = 0;
    std::uint64_t length = 0;  // the bytes before the first sample
};

class HeaderReader {
public:
    HeaderReader(const unsigned char* bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}

    Header read() {
        if (size_ < 2 || bytes_[0] != 'P' || bytes_[1] != '5') refuse("not a binary greymap");
        at_ = 2;
        Header header;
        header.columns = spaceThenNumber();
        header.rows = spaceThenNumber();
        header.maximum = spaceThenNumber();
        if (at_ == size_ || !isSpace(bytes_[at_])) refuse("no whitespace after the greymap's maximum");
        header.length = at_ + 1;
        if (header.maximum == 0 || header.maximum > 65535) refuse("greymap maximum out of range");
        return header;
    }

private:
    static bool isSpace(unsigned char byte) {
        return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
    }

    std::uint64_t spaceThenNumber() {
        const std::uint64_t spaceStart = at_;
        while (at_ < size_ && isSpace(bytes_[at_])) ++at_;
        if (at_ == spaceStart) refuse("no whitespace in the greymap header");
        const std::uint64_t digitStart = at_;
        std::uint64_t number = 0;
        for (; at_ < size_ && bytes_[at_] >= '0' && bytes_[at_] <= '9'; ++at_) {
            number = number * 10 + (bytes_[at_] - '0');
            if (number > UINT32_MAX) refuse("greymap size out of range");
        }
        if (at_ == digitStart) refuse("no number where the greymap header needs one");
        return number;
    }

    const unsigned char* bytes_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
};

template <int SampleBytes>
unsigned sampleAt(const unsigned char* at) {
    if constexpr (SampleBytes == 2) {
        return unsigned{at[0]} << 8 | at[1];
    } else {
        return at[0];
    }
}

// The scanlines of the RGGB cells: red g(2y, 2x), green the mean of
// g(2y, 2x+1) and g(2y+1, 2x) rounded down, blue g(2y+1, 2x+1), each value
// high byte first after the row's filter byte 0.
template <int SampleBytes>
void fold(const unsigned char* samples, std::uint64_t columns, std::uint64_t width, std::uint64_t height,
          unsigned char* out) {
    for (std::uint64_t y = 0; y < height; ++y) {
        *out++ = 0;
        const unsigned char* top = samples + 2 * y * columns * SampleBytes;
        const unsigned char* bottom = top + columns * SampleBytes;
        for (std::uint64_t x = 0; x < width; ++x, top += 2 * SampleBytes, bottom += 2 * SampleBytes) {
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

void put32(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: baseline GREYMAP OUTPUT\n");
        return 2;
    }
    const char* outputPath = argv[2];
    const int output = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (output < 0) systemFailure("open", outputPath);

    const WholeFile greymap = readWhole(argv[1]);
    const Header header = HeaderReader(greymap.bytes.get(), greymap.size).read();
    const int sampleBytes = header.maximum < 256 ? 1 : 2;
    const std::uint64_t width = header.columns / 2, height = header.rows / 2;
    // Columns and rows are below 2^32, so width and height fit PNG's size fields.
    const std::uint64_t imageBytes = product(height, 1 + 6 * width);
    // avail_in counts in 32 bits; the benchmark's greymaps stay well below.
    if (imageBytes > UINT_MAX) refuse("image data too large for one deflate call");

    // The image data: all zeros where the greymap holds no samples at all (a
    // header of no columns or rows too), else folded from full data.
    const std::uint64_t dataBytes = greymap.size - header.length;
    Buffer folded;
    std::unique_ptr<unsigned char[], FreeDeleter> zeroed;
    const unsigned char* image = nullptr;
    if (dataBytes == 0) {
        zeroed = zeros(imageBytes);
        image = zeroed.get();
    } else if (dataBytes == product(product(header.columns, header.rows), sampleBytes)) {
        folded = uninitialised(imageBytes);
        const unsigned char* samples = greymap.bytes.get() + header.length;
        if (sampleBytes == 2) {
            fold<2>(samples, header.columns, width, height, folded.get());
        } else {
            fold<1>(samples, header.columns, width, height, folded.get());
        }
        image = folded.get();
    } else {
        refuse("the greymap holds some of its samples but not all");
    }

    // One deflate call over the whole image data.
    z_stream deflater{};
    if (deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        refuse("deflateInit2 failed");
    }
    // Room for the whole stream, as far as avail_out can count.
    const uLong bound = std::min<uLong>(deflateBound(&deflater, imageBytes), UINT_MAX);
    const Buffer stream = uninitialised(bound);
    deflater.next_in = image;
    deflater.avail_in = static_cast<uInt>(imageBytes);
    deflater.next_out = stream.get();
    deflater.avail_out = static_cast<uInt>(bound);
    if (deflate(&deflater, Z_FINISH) != Z_STREAM_END) refuse("deflate did not finish the stream");
    const std::uint64_t streamLength = deflater.total_out;
    deflateEnd(&deflater);
    if (streamLength > largestPngLength) refuse("compressed image too large for one PNG chunk");

    // Signature, IHDR, then the length and type of IDAT.
    std::array<unsigned char, 41> head{137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    put32(&head[16], static_cast<std::uint32_t>(width));
    put32(&head[20], static_cast<std::uint32_t>(height));
    head[24] = 16;  // bit depth
    head[25] = 2;   // truecolour; compression, filter method and interlace stay 0
    put32(&head[29], static_cast<std::uint32_t>(crc32(0, &head[12], 17)));
    put32(&head[33], static_cast<std::uint32_t>(streamLength));
    std::memcpy(&head[37], "IDAT", 4);

    // The IDAT CRC, then the whole IEND chunk.
    std::array<unsigned char, 16> tail{0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D'};
    const uLong streamCrc = crc32(crc32(0, &head[37], 4), stream.get(), static_cast<uInt>(streamLength));
    put32(&tail[0], static_cast<std::uint32_t>(streamCrc));
    put32(&tail[12], static_cast<std::uint32_t>(crc32(0, &tail[8], 4)));

    writeWhole(output, head.data(), head.size(), outputPath);
    writeWhole(output, stream.get(), streamLength, outputPath);
    writeWhole(output, tail.data(), tail.size(), outputPath);
    if (::close(output) != 0) systemFailure("close", outputPath);
    return 0;
}
