// The image conversion on small greymaps and filter strings, into memory.
//
// Input layout: byte 0 chooses the sample width, the maximum grey value, the
// flags and the form of the header; bytes 1 and 2 give the columns and rows
// (mod 41), byte 3 the filter length (mod 21); then one byte per filter
// letter; for a damaged header two bytes, the place and the new byte; the
// rest is the sample data, which may fall short (the reader fills in zeros)
// or run over. Missing bytes of the first part count as 0.
//
// A completed PNG must have the writer's exact layout and decode to the floor
// means worked out here; a failure must be the one the greymap, the filter
// and the sizes call for, with exactly the bytes delivered that go before it.
// The fuzzing build hands the image to deflate a few pixels at a time, so
// that the runs of pixels end anywhere in a row and wherever the data end.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "failure.hpp"
#include "fuzz_support.hpp"
#include "greymap.hpp"
#include "image_conversion.hpp"
#include "options.hpp"

namespace mosaicshrink::fuzz {
namespace {

// These bytes go out before the pixels are asked for, so they are also exactly what a failure in
// the filter's letters leaves delivered.
constexpr std::array<std::uint8_t, 12> pngStart{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};

// Letters outside R, G and B: other cases, blanks, digits, NUL, non-ASCII,
// a character beyond the BMP, and the stand-in of an undecodable byte.
constexpr std::array<wchar_t, 12> otherLetters{
    L'r', L'g', L'b', L'X', L' ', L'0', L'\0', L'-', wchar_t{0xE9}, wchar_t{0x10348}, wchar_t{0xDC80}, L'Y'};

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // The view borrows the caller's buffer. Since `at_` stops at `size_`, the subtraction cannot
    // wrap, and an exhausted input gives an empty view.
    std::span<const std::uint8_t> rest() const { return {data_ + at_, size_ - at_}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

wchar_t letterOf(std::uint8_t byte) {
    // Three quarters of the byte values give valid letters, 64 for each colour, so that longer
    // filters still have a fair chance of being valid. Byte 193 gives entry 1 of the other
    // letters, a lower-case g.
    if (byte < 192) return L"RGB"[byte % 3];
    return otherLetters[(byte - 192) % otherLetters.size()];
}

enum class HeaderForm { plain, commented, damaged };

struct Case {
    std::int64_t columns;
    std::int64_t rows;
    bool wide;
    HeaderForm form;
    std::wstring filter;  // the one the flags choose
    std::vector<Flag> flags;
    Bytes greymap;
    std::span<const std::uint8_t> samples;
};

Case caseOf(const std::uint8_t* data, std::size_t size) {
    InputReader reader(data, size);
    const std::uint8_t mode = reader.next();
    Case made;
    made.wide = (mode & 1) != 0;
    const unsigned greyChoice = (mode >> 1) & 3;
    const unsigned flagChoice = (mode >> 3) & 3;
    const unsigned formChoice = mode >> 5;
    made.form = formChoice < 5 ? HeaderForm::plain : formChoice == 5 ? HeaderForm::commented : HeaderForm::damaged;
    made.columns = reader.next() % 41;
    made.rows = reader.next() % 41;
    const std::size_t length = reader.next() % 21;
    std::wstring letters;
    for (std::size_t i = 0; i < length; ++i) letters.push_back(letterOf(reader.next()));
    const std::uint8_t damagePlace = made.form == HeaderForm::damaged ? reader.next() : 0;
    const std::uint8_t damageByte = made.form == HeaderForm::damaged ? reader.next() : 0;
    made.samples = reader.rest();

    switch (flagChoice) {
        case 0:
            made.filter = L"RGGB";
            break;
        case 1:
            made.flags = {Fi{letters}};
            break;
        case 2:
            made.flags = {Help{}, Fi{letters}, Fi{L"RGB"}};
            break;
        default:
            made.flags = {Fi{letters}, Fi{L"RGGBRGGBRGGBRGGB"}};
            break;
    }
    if (flagChoice != 0) made.filter = letters;

    static constexpr std::array<int, 4> narrowGreys{255, 0, 1, 128};
    static constexpr std::array<int, 4> wideGreys{65535, 256, 1000, 99999};
    const int grey = made.wide ? wideGreys[greyChoice] : narrowGreys[greyChoice];
    const std::string columns = std::to_string(made.columns);
    const std::string rows = std::to_string(made.rows);
    const std::string header = made.form == HeaderForm::commented
                                   ? "P5#\xff\r\n" + columns + "\t# x\n" + rows + " \r\n" + std::to_string(grey) + "\r"
                                   : "P5\n" + columns + " " + rows + "\n" + std::to_string(grey) + "\n";
    made.greymap.assign(header.begin(), header.end());
    if (made.form == HeaderForm::damaged) made.greymap[damagePlace % made.greymap.size()] = damageByte;
    made.greymap.insert(made.greymap.end(), made.samples.begin(), made.samples.end());
    return made;
}

// What a greymap holds at each position.
using SampleAt = std::function<std::int64_t(std::int64_t row, std::int64_t column)>;

// The samples of an intact header, from the case alone.
SampleAt samplesOf(const Case& c) {
    return [&c](std::int64_t row, std::int64_t column) -> std::int64_t {
        const auto index = static_cast<std::size_t>(row * c.columns + column);
        if (c.wide) return 2 * index + 1 < c.samples.size() ? c.samples[2 * index] * 256 + c.samples[2 * index + 1] : 0;
        return index < c.samples.size() ? c.samples[index] : 0;
    };
}

// The side s with s*s letters, s >= 2; 0 for any other length.
std::int64_t sideOf(std::size_t length) {
    // Generated filters have at most 20 letters, so the sides found here are 2, 3 and 4. Plain
    // multiplication keeps this independent of the root taken by the tested code.
    for (std::int64_t s = 2; static_cast<std::size_t>(s * s) <= length; ++s) {
        if (static_cast<std::size_t>(s * s) == length) return s;
    }
    return 0;
}

// The scanlines of the image, filter byte 0 first, channels big-endian.
Bytes expectedImageData(const std::wstring& filter, const SampleAt& sampleAt, std::int64_t side, std::int64_t width,
                        std::int64_t height) {
    Bytes raw;
    for (std::int64_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::int64_t x = 0; x < width; ++x) {
            for (const wchar_t color : {L'R', L'G', L'B'}) {
                std::int64_t sum = 0;
                std::int64_t count = 0;
                // Letter k covers cell row k mod s of cell column k div s.
                for (std::int64_t k = 0; k < side * side; ++k) {
                    if (filter[static_cast<std::size_t>(k)] != color) continue;
                    sum += sampleAt(y * side + k % side, x * side + k / side);
                    ++count;
                }
                const auto mean = static_cast<std::uint16_t>(sum / count);
                raw.push_back(static_cast<std::uint8_t>(mean >> 8));
                raw.push_back(static_cast<std::uint8_t>(mean & 0xFF));
            }
        }
    }
    return raw;
}

// Four bytes must exist from `at` on; checkPng compares the file size before it reads at these
// offsets.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
}

std::uint32_t crcOf(const Bytes& bytes, std::size_t from, std::size_t length) {
    // zlib's own CRC serves as the reference, not the writer's updateCrc.
    return static_cast<std::uint32_t>(crc32(0, bytes.data() + from, static_cast<uInt>(length)));
}

Bytes inflated(const std::uint8_t* stream, std::size_t length, std::size_t expectedLength) {
    // The spare byte reveals data that is too long: one byte more changes the resulting length,
    // and still more keeps inflate from reaching the end of the stream.
    Bytes out(expectedLength + 1);
    z_stream z{};
    require(inflateInit(&z) == Z_OK, "zlib sets up");
    z.next_in = const_cast<std::uint8_t*>(stream);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    // Unused input is noted before the stream is closed; it would mean bytes inside IDAT after the
    // end of the zlib data.
    const bool whole = z.avail_in == 0;
    inflateEnd(&z);
    require(result == Z_STREAM_END && whole, "IDAT holds one complete zlib stream and nothing after it");
    out.resize(produced);
    return out;
}

// One deflate pass with the writer's parameters over the whole image data.
Bytes deflatedOnce(const Bytes& raw) {
    z_stream z{};
    // Level, window, memory level and strategy all influence the compressed bytes. If the writer's
    // parameters change, these have to change with them, or the byte comparison in checkPng fails.
    require(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK, "zlib sets up");
    // The bound is large enough for the whole result, so a single call with Z_FINISH reaches the
    // end of the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    require(result == Z_STREAM_END, "zlib compresses the expected image data");
    return out;
}

void checkPng(const Bytes& png, std::int64_t width, std::int64_t height, const Bytes& raw) {
    // The size comes first because everything below reads at fixed offsets. 57 bytes is the length
    // with empty image data: 8 for the signature, 25 for IHDR and 12 each for the framing of IDAT
    // and for IEND.
    require(png.size() >= 57 && std::equal(pngStart.begin(), pngStart.end(), png.begin()),
            "the PNG begins with the signature and the IHDR length");
    const Bytes headerFixed{'I', 'H', 'D', 'R'};
    require(std::equal(headerFixed.begin(), headerFixed.end(), png.begin() + 12), "IHDR follows");
    require(bigEndian(png, 16) == width && bigEndian(png, 20) == height, "IHDR holds the output size");
    const Bytes headerTail{16, 2, 0, 0, 0};
    require(std::equal(headerTail.begin(), headerTail.end(), png.begin() + 24), "16 bits, truecolour, no interlace");
    // A chunk's CRC covers its type and data but not its length field: 4 + 13 bytes from offset
    // 12.
    require(bigEndian(png, 29) == crcOf(png, 12, 17), "the IHDR CRC");
    const std::uint32_t streamLength = bigEndian(png, 33);
    // Once this holds, the offsets below that add `streamLength` stay inside the file. The sum is
    // widened first so that a huge length cannot wrap round in 32 bits.
    require(png.size() == 57 + std::size_t{streamLength}, "the file is 57 bytes longer than its IDAT data");
    const Bytes dataType{'I', 'D', 'A', 'T'};
    require(std::equal(dataType.begin(), dataType.end(), png.begin() + 37), "one IDAT follows IHDR");
    require(bigEndian(png, 41 + streamLength) == crcOf(png, 37, 4 + streamLength), "the IDAT CRC");
    const Bytes end{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    require(std::equal(end.begin(), end.end(), png.begin() + 45 + streamLength), "IEND closes the file");
    // This confirms the constant in the closing bytes above by computing the CRC over the four
    // type letters.
    require(crcOf(png, 49 + streamLength, 4) == 0xAE426082u, "the IEND CRC");
    require(streamLength >= 2 && png[41] == 0x78 && png[42] == 0x9C, "the zlib header of the default level");

    require(inflated(png.data() + 41, streamLength, raw.size()) == raw,
            "the image data are the floor means of the cells, row by row");
    // Decoding to the right pixels is not enough: the compressed bytes must also match, so the way
    // the writer splits up its input must leave no trace in the stream.
    const Bytes once = deflatedOnce(raw);
    require(std::equal(once.begin(), once.end(), png.begin() + 41, png.begin() + 41 + streamLength) &&
                once.size() == streamLength,
            "the zlib stream is that of one deflate pass with the writer's parameters");
}

bool isRgb(wchar_t letter) { return letter == L'R' || letter == L'G' || letter == L'B'; }

// Larger greymaps from a damaged header are not tried: working out their image takes too long.
constexpr std::int64_t largestDamagedGreymap = std::int64_t{1} << 12;

// A damaged header, read by the greymap reader itself (whose own fuzz target
// checks it): its greymap, or the message that must end the run.
struct ReadHeader {
    std::optional<Greymap> greymap;
    std::wstring message;
};

ReadHeader readDamaged(const Bytes& bytes) {
    try {
        auto parsed = readGreymap(bytes);
        if (const auto* error = std::get_if<ParseError>(&parsed)) {
            return {std::nullopt, L"ignore convert because: " + std::wstring(error->text.begin(), error->text.end())};
        }
        return {std::get<Greymap>(std::move(parsed)), L""};
    } catch (const Failure& failure) {
        return {std::nullopt, renderMessage(failure.reason())};
    }
}

}  // namespace
}  // namespace mosaicshrink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaicshrink;
    using namespace mosaicshrink::fuzz;
    const Case c = caseOf(data, size);

    Bytes delivered;
    std::wstring message;
    bool completed = false;
    const ByteProducer producer = pgmToPng(c.flags, c.greymap);
    try {
        producer([&](std::span<const std::uint8_t> piece) {
            delivered.insert(delivered.end(), piece.begin(), piece.end());
        });
        completed = true;
    } catch (const Failure& failure) {
        message = renderMessage(failure.reason());
    }

    std::int64_t rows = c.rows;
    std::int64_t columns = c.columns;
    SampleAt sampleAt = samplesOf(c);
    std::optional<ReadHeader> damaged;
    if (c.form == HeaderForm::damaged) {
        damaged = readDamaged(c.greymap);
        if (!damaged->greymap) {
            require(!completed && message == damaged->message && delivered.empty(),
                    "a greymap that cannot be read is reported before anything is delivered, whatever the filter",
                    [&] { return shown(message) + "\nexpected: " + shown(damaged->message); });
            return 0;
        }
        const Greymap& greymap = *damaged->greymap;
        if (greymap.rows() * greymap.columns() > largestDamagedGreymap) return -1;
        rows = greymap.rows();
        columns = greymap.columns();
        sampleAt = [&greymap](std::int64_t row, std::int64_t column) { return greymap.at(row, column); };
    }

    const std::int64_t side = sideOf(c.filter.size());
    if (side == 0) {
        require(!completed && message == L"FilterString can not devide equally" && delivered.empty(),
                "a filter of a length that is no square of 2 or more is refused before anything is delivered",
                [&] { return shown(message); });
        return 0;
    }
    const std::int64_t width = columns / side;
    const std::int64_t height = rows / side;
    const bool examined = width > 0 && height > 0;
    bool allValid = true;
    bool allColors = true;
    for (const wchar_t letter : c.filter) allValid = allValid && isRgb(letter);
    for (const wchar_t color : {L'R', L'G', L'B'}) allColors = allColors && c.filter.find(color) != std::wstring::npos;
    const bool twelve =
        delivered.size() == pngStart.size() && std::equal(pngStart.begin(), pngStart.end(), delivered.begin());

    if (examined && !allValid) {
        require(!completed && message.starts_with(L"toColor") && message.ends_with(L'\n') && twelve,
                "an invalid letter is reported after the first 12 bytes", [&] { return shown(message); });
    } else if (examined && !allColors) {
        require(!completed && message == L"not contain color" && twelve,
                "a missing colour is reported after the first 12 bytes", [&] { return shown(message); });
    } else {
        require(completed, "the conversion completes", [&] { return shown(message); });
        checkPng(delivered, width, height, expectedImageData(c.filter, sampleAt, side, width, height));
    }
    return 0;
}
