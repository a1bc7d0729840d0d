/*
 * Runs the PNG encoder into memory and compares the bytes with fixed hex, with scanlines built by
 * hand and with zlib's own output for the same data; the CRC routine is held against zlib's too.
 * An image is a flat list of samples, three per pixel. It is wrapped in a pixel source, which
 * yields a fill, which the encoder calls for runs of pixels while it pushes pieces of the file to
 * a sink. Recorder stands at both ends to check the order of these events. The byte offsets used
 * here rest on one layout: signature, IHDR, a single IDAT, IEND.
 */
#include "png_writer.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure.hpp"
#include "interrupt.hpp"
#include "test_support.hpp"

namespace mosaicshrink {
namespace {

// First width or height that PNG cannot hold: its size fields stop at 2^31 - 1. The shift is done
// in 64 bits because 2^31 does not fit a 32-bit int.
constexpr std::int64_t formatLimit = std::int64_t{1} << 31;

// "89 50 4E 47" as bytes.
Bytes hex(std::string_view text) {
    Bytes bytes;
    // Splitting at whitespace lets callers join several string literals, as long as each piece
    // ends in a space or is the last; text without words gives no bytes.
    std::istringstream words{std::string(text)};
    std::string word;
    while (words >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// Joins the pieces in the order they arrive, so where the encoder cuts its output does not show
// here; Recorder keeps those cuts.
Bytes produce(const ByteProducer& producer) {
    Bytes file;
    producer([&file](std::span<const std::uint8_t> piece) { file.insert(file.end(), piece.begin(), piece.end()); });
    return file;
}

using RgbImage = std::vector<std::uint16_t>;

// Hands out the image's values for each run of pixels asked for.
PixelFill fillFrom(RgbImage image) {
    return [image = std::move(image)](std::int64_t firstPixel, std::span<std::uint16_t> values) {
        // Pixels are counted across the whole image, row after row, three values each: pixel 5
        // starts at index 15.
        const auto first = static_cast<std::size_t>(3 * firstPixel);
        // A failed ASSERT returns from the lambda at once, so a run past the end of the image
        // fails the test before anything is read.
        ASSERT_LE(first + values.size(), image.size());
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(first), values.size(), values.begin());
    };
}

PixelSource sourceOf(RgbImage image) {
    // Each call copies the image into a new fill, so the source can be asked more than once.
    return [image = std::move(image)] { return fillFrom(image); };
}

// For images without pixels: a request is recorded as a test failure, and the empty fill is there
// only to satisfy the return type.
PixelSource neverCalled() {
    return []() -> PixelFill {
        ADD_FAILURE() << "pixels asked for";
        return {};
    };
}

Bytes encode(std::int64_t width, std::int64_t height, RgbImage image) {
    return produce(encodeRgbPng(width, height, sourceOf(std::move(image))));
}

// Values that exercise both bytes of every channel.
RgbImage patternImage(std::int64_t width, std::int64_t height) {
    RgbImage image(static_cast<std::size_t>(3 * width * height));
    // The cast keeps the low 16 bits, so value 1 is 40503 and value 2 is 81006 - 65536 = 15470.
    // The shifted term adds one more every 128 values, which keeps the sequence from simply
    // repeating after 65536 values.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint16_t>(i * 40503u + (i >> 7));
    return image;
}

// Reads four bytes, highest first. Each is widened before the shift so that a byte of 0x80 or more
// cannot reach the sign bit of an int, and at() throws if the file is too short.
std::uint32_t uint32At(const Bytes& bytes, std::size_t offset) {
    return std::uint32_t{bytes.at(offset)} << 24 | std::uint32_t{bytes.at(offset + 1)} << 16 |
           std::uint32_t{bytes.at(offset + 2)} << 8 | std::uint32_t{bytes.at(offset + 3)};
}

// The caller must make sure that offset + count stays within the bytes, as the iterators are not
// checked.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// The signature takes 8 bytes and the IHDR chunk 25, so the IDAT length is at 33, its type at 37
// and its data at 41.
Bytes zlibStreamOf(const Bytes& file) { return slice(file, 41, uint32At(file, 33)); }

Bytes inflated(const Bytes& stream, std::size_t expectedSize) {
    Bytes data(expectedSize + 1);  // one spare byte shows a stream that is too long
    uLongf size = data.size();
    // On entry size is the room in the buffer, on return the bytes written. A stream one byte too
    // long therefore still gives Z_OK but a size that differs from the expected one; a longer one
    // gives Z_BUF_ERROR.
    EXPECT_EQ(uncompress(data.data(), &size, stream.data(), stream.size()), Z_OK);
    data.resize(size);
    return data;
}

// Scanlines written out plainly, the way a reader sees them.
Bytes expectedImageData(std::int64_t width, std::int64_t height, const RgbImage& image) {
    Bytes data;
    // Each row takes one filter byte and six bytes per pixel: 3 by 2 pixels make 2 * (1 + 18) = 38
    // bytes. A row of width 0 still has its filter byte.
    data.reserve(static_cast<std::size_t>(height * (1 + 6 * width)));
    for (std::int64_t y = 0; y < height; ++y) {
        data.push_back(0);
        for (std::int64_t i = 0; i < 3 * width; ++i) {
            const std::uint16_t value = image.at(static_cast<std::size_t>(3 * width * y + i));
            data.push_back(static_cast<std::uint8_t>(value >> 8));
            data.push_back(static_cast<std::uint8_t>(value));
        }
    }
    return data;
}

void appendBigEndian(Bytes& bytes, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(Bytes& file, std::string_view type, const Bytes& data) {
    // The CRC of a chunk covers its type and data but not its length, so those two are joined
    // first, while the length field counts the data alone.
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    appendBigEndian(file, static_cast<std::uint32_t>(data.size()));
    file.insert(file.end(), typed.begin(), typed.end());
    appendBigEndian(file, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// The whole file from zlib's one-shot compress2 (the same deflate settings) and zlib's crc32.
Bytes referencePng(std::int64_t width, std::int64_t height, const RgbImage& image) {
    // The tests compare whole files with this one, so the encoder's deflate output must not depend
    // on how it splits the image data into runs.
    const Bytes data = expectedImageData(width, height, image);
    Bytes stream(compressBound(data.size()));
    uLongf streamSize = stream.size();
    EXPECT_EQ(compress2(stream.data(), &streamSize, data.data(), data.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    // compressBound gives an upper limit; the unused tail has to go before the size becomes the
    // chunk length.
    stream.resize(streamSize);

    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // 16 bits per sample, colour type 2 (RGB), then the standard compression and filter methods
    // and no interlacing.
    header.insert(header.end(), {16, 2, 0, 0, 0});

    Bytes file = hex("89 50 4E 47 0D 0A 1A 0A");
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", stream);
    appendChunk(file, "IEND", {});
    return file;
}

// What every file holds whatever the image.
void expectFixedBytes(const Bytes& file) {
    // 57 is the file without its stream: signature 8, IHDR 25, IDAT frame 12, IEND 12. Stopping
    // here on a shorter file keeps the slices below within bounds.
    ASSERT_GE(file.size(), 57u);
    EXPECT_EQ(slice(file, 8, 8), hex("00 00 00 0D 49 48 44 52"));
    EXPECT_EQ(slice(file, 24, 5), hex("10 02 00 00 00"));
    EXPECT_EQ(slice(file, 37, 6), hex("49 44 41 54 78 9C"));
    EXPECT_EQ(slice(file, file.size() - 12, 12), hex("00 00 00 00 49 45 4E 44 AE 42 60 82"));
    // A second IDAT or any other extra chunk would make the file longer than the first IDAT's
    // length accounts for.
    EXPECT_EQ(file.size(), 57u + uint32At(file, 33));
}

TEST(EncodeRgbPng, EmptyImagesGiveTheExactFiles) {
    const struct {
        std::int64_t width, height;
        const char* file;
    } cases[] = {
        {2, 0,
         "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 02 00 00 00 00 10 02 00 00 00 E0 8C E7 3B "
         "00 00 00 08 49 44 41 54 78 9C 03 00 00 00 00 01 48 06 89 D2 00 00 00 00 49 45 4E 44 AE 42 60 82"},
        {0, 0,
         "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 00 00 00 00 00 10 02 00 00 00 E4 79 37 06 "
         "00 00 00 08 49 44 41 54 78 9C 03 00 00 00 00 01 48 06 89 D2 00 00 00 00 49 45 4E 44 AE 42 60 82"},
        {0, 1,
         "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 00 00 00 00 01 10 02 00 00 00 2F 25 E4 A3 "
         "00 00 00 09 49 44 41 54 78 9C 63 00 00 00 01 00 01 5E FF 7D F9 00 00 00 00 49 45 4E 44 AE 42 60 82"},
    };
    for (const auto& c : cases) {
        // No rows means an empty stream of 8 bytes. The 0 by 1 image has one row holding just its
        // filter byte, so its stream is 9 bytes long.
        EXPECT_EQ(produce(encodeRgbPng(c.width, c.height, neverCalled())), hex(c.file)) << c.width << "x" << c.height;
    }
}

// 2147483647 is the last width accepted. With no rows there is no image data, so the limit can be
// tested without a huge buffer.
TEST(EncodeRgbPng, LargestWidthWithNoRowsIsWrittenUnchanged) {
    const Bytes file = produce(encodeRgbPng(formatLimit - 1, 0, neverCalled()));
    EXPECT_EQ(slice(file, 16, 8), hex("7F FF FF FF 00 00 00 00"));
    EXPECT_EQ(zlibStreamOf(file), hex("78 9C 03 00 00 00 00 01"));
    expectFixedBytes(file);
}

TEST(EncodeRgbPng, SinglePixelGivesItsChannelsHighByteFirst) {
    const Bytes file = encode(1, 1, {0x1234, 0x00FF, 0xABCD});
    EXPECT_EQ(slice(file, 16, 8), hex("00 00 00 01 00 00 00 01"));
    EXPECT_EQ(inflated(zlibStreamOf(file), 7), hex("00 12 34 00 FF AB CD"));
    expectFixedBytes(file);
}

TEST(EncodeRgbPng, EachScanlineIsFilterByteZeroThenItsValuesInOrder) {
    RgbImage image(18);
    // Both bytes of a value are equal (01 01, 02 02, up to 12 12), so this shows the order of
    // values and rows; the order of bytes within a value is checked by the single pixel.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint16_t>(0x0101 * (i + 1));
    const Bytes file = encode(3, 2, image);
    EXPECT_EQ(slice(file, 16, 8), hex("00 00 00 03 00 00 00 02"));
    EXPECT_EQ(inflated(zlibStreamOf(file), 38),
              hex("00 01 01 02 02 03 03 04 04 05 05 06 06 07 07 08 08 09 09 "
                  "00 0A 0A 0B 0B 0C 0C 0D 0D 0E 0E 0F 0F 10 10 11 11 12 12"));
}

TEST(EncodeRgbPng, WholeFileMatchesOneShotCompressionAndZlibCrc) {
    // Beside small images: runs of pixels that end inside a row, at a row's end, a row longer
    // than a run, many rows of one pixel in a run, and rows without pixels beyond one run.
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{1, 1},      {3, 2},     {2, 7},      {17, 5},
                                                           {0, 4},      {11000, 3}, {300, 300},  {256, 512},
                                                           {70000, 2},  {1, 150000}, {0, 400000}};
    for (const auto& [width, height] : sizes) {
        const RgbImage image = patternImage(width, height);
        const Bytes file = encode(width, height, image);
        EXPECT_EQ(file, referencePng(width, height, image)) << width << "x" << height;
        expectFixedBytes(file);
    }
}

TEST(EncodeRgbPng, ExtremeSampleValuesAreWrittenExactly) {
    const RgbImage image = {0, 0xFFFF, 0x8000, 0x00FF, 0xFF00, 0x0001};
    EXPECT_EQ(inflated(zlibStreamOf(encode(2, 1, image)), 13), hex("00 00 00 FF FF 80 00 00 FF FF 00 00 01"));
    // The same six values as two rows of one pixel: a second filter byte now falls between the
    // third and fourth value.
    EXPECT_EQ(encode(1, 2, image), referencePng(1, 2, image));
}

TEST(EncodeRgbPng, LargeImageStillHasOneIdatChunk) {
    const std::int64_t width = 4000;
    const std::int64_t height = 3000;
    RgbImage image(static_cast<std::size_t>(3 * width * height));
    // Steps along each row that drift slowly down the image: a stream of about 1.4 MB.
    for (std::size_t i = 0; i < image.size(); ++i) {
        // A row holds 3 * 4000 = 12000 values, so value 12005 is the third channel of pixel x = 1,
        // y = 1.
        const std::size_t x = i / 3 % 4000;
        const std::size_t y = i / 12000;
        // The largest sum is 499 * 131 + 749 + 2 = 66120, so the cast wraps a few values near the
        // right edge; the expected data come from the same image and are not affected.
        image[i] = static_cast<std::uint16_t>(x / 8 * 131 + y / 4 + i % 3);
    }

    const Bytes file = encode(width, height, image);
    expectFixedBytes(file);
    EXPECT_EQ(slice(file, 16, 8), hex("00 00 0F A0 00 00 0B B8"));
    const Bytes stream = zlibStreamOf(file);
    EXPECT_EQ(slice(file, 41 + stream.size() + 4, 8), hex("00 00 00 00 49 45 4E 44"));  // IEND right after IDAT
    const Bytes typed = slice(file, 37, 4 + stream.size());
    // The CRC sits right after the stream and is taken over the type and all the data, so it shows
    // that the encoder carried it correctly through the whole chunk.
    EXPECT_EQ(uint32At(file, 41 + stream.size()), crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    // Each row is 1 + 6 * 4000 = 24001 bytes.
    EXPECT_TRUE(inflated(stream, 3000 * 24001u) == expectedImageData(width, height, image));
}

// A sink and a pixel source that note when each thing happens.
struct Recorder {
    Bytes delivered;
    // Running total after each piece; the first entry is the size of the first piece.
    std::vector<std::size_t> pieceEnds;
    std::vector<std::size_t> pixelRequests;  // bytes delivered at each request

    // This and source() capture the recorder's address, so it must outlive any producer that uses
    // them.
    ByteSink sink() {
        return [this](std::span<const std::uint8_t> piece) {
            delivered.insert(delivered.end(), piece.begin(), piece.end());
            pieceEnds.push_back(delivered.size());
        };
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // first pixel and count of each run asked for

    PixelSource source(RgbImage image) {
        return [this, image = std::move(image)] {
            // Noted when the source is called, before a fill exists; the inner lambda then notes
            // each run separately.
            pixelRequests.push_back(delivered.size());
            return [this, fill = fillFrom(image)](std::int64_t firstPixel, std::span<std::uint16_t> values) {
                runs.emplace_back(firstPixel, static_cast<std::int64_t>(values.size() / 3));
                fill(firstPixel, values);
            };
        };
    }
};

TEST(EncodeRgbPng, NothingHappensBeforeTheProducerIsStarted) {
    Recorder recorder;
    const ByteProducer producer = encodeRgbPng(1, 1, recorder.source({1, 2, 3}));
    // Building the producer must neither ask for pixels nor write; the work starts when it is
    // given a sink.
    EXPECT_TRUE(recorder.pixelRequests.empty());
    producer(recorder.sink());
    EXPECT_EQ(recorder.pixelRequests, std::vector<std::size_t>{12});
}

TEST(EncodeRgbPng, PixelsAreAskedForOnceAfterTheFirstTwelveBytesAndTheRestFollowsTheStream) {
    Recorder recorder;
    const RgbImage image = patternImage(5, 3);
    encodeRgbPng(5, 3, recorder.source(image))(recorder.sink());

    EXPECT_EQ(recorder.pixelRequests, std::vector<std::size_t>{12});
    ASSERT_FALSE(recorder.pieceEnds.empty());
    // Twelve bytes are the signature and the IHDR length field, and they must come as one piece.
    EXPECT_EQ(recorder.pieceEnds.front(), 12u);
    EXPECT_EQ(slice(recorder.delivered, 0, 12), hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D"));
    EXPECT_EQ(recorder.delivered, referencePng(5, 3, image));
}

TEST(EncodeRgbPng, PixelsAreAskedForInLargeRunsInOrder) {
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{1, 150000}, {300, 300}, {5, 3}};
    for (const auto& [width, height] : sizes) {
        Recorder recorder;
        const RgbImage image = patternImage(width, height);
        encodeRgbPng(width, height, recorder.source(image))(recorder.sink());
        EXPECT_EQ(recorder.delivered, referencePng(width, height, image));
        std::int64_t next = 0;
        for (const auto& [first, count] : recorder.runs) {
            // Each run must start where the last one ended, so gaps, overlaps and repeats fail
            // here, and the check after the loop catches a missing tail.
            EXPECT_EQ(first, next);
            EXPECT_GT(count, 0);
            next = first + count;
        }
        EXPECT_EQ(next, width * height);
        // Whatever the shape, never a run per row: a few hundred kilobytes of image data at a time.
        EXPECT_LE(recorder.runs.size(), 3u) << width << "x" << height;
    }
}

TEST(EncodeRgbPng, PixelsAreNeverAskedForWhenWidthOrHeightIsZero) {
    const std::pair<std::int64_t, std::int64_t> sizes[] = {{0, 0}, {4, 0}, {0, 3}};
    for (const auto& [width, height] : sizes) {
        Recorder recorder;
        encodeRgbPng(width, height, recorder.source({}))(recorder.sink());
        EXPECT_TRUE(recorder.pixelRequests.empty()) << width << "x" << height;
        expectFixedBytes(recorder.delivered);
    }
}

TEST(EncodeRgbPng, FailureOfThePixelSourcePassesThroughAfterTwelveBytes) {
    Bytes delivered;
    const ByteSink sink = [&delivered](std::span<const std::uint8_t> piece) {
        delivered.insert(delivered.end(), piece.begin(), piece.end());
    };
    // The throw comes from the source itself, before any fill exists. The first piece is already
    // out by then, and nothing may follow it.
    const ByteProducer producer = encodeRgbPng(2, 2, []() -> PixelFill { throw plainFailure(L"not contain color"); });
    EXPECT_EQ(failureOf([&] { producer(sink); }), L"not contain color");
    EXPECT_EQ(delivered, hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D"));
}

// Ctrl-C arrives while the pixels are computed; the first scanline sees it. Exit status 0 when the
// run stopped by Interrupt with only the first 12 bytes delivered.
int exitStatusAfterCtrlC() {
    // Must come before the raise below: without a handler SIGINT would end the process and no exit
    // status could be returned.
    installSignalHandling();
    Bytes delivered;
    const ByteSink sink = [&delivered](std::span<const std::uint8_t> piece) {
        delivered.insert(delivered.end(), piece.begin(), piece.end());
    };
    const PixelSource source = [] {
        // raise returns only after the handler has run, so the interrupt is already noted when the
        // encoder gets its fill.
        std::raise(SIGINT);
        return fillFrom(RgbImage(12));
    };
    try {
        encodeRgbPng(2, 2, source)(sink);
    } catch (const Failure& failure) {
        const bool interrupted = std::holds_alternative<Interrupt>(failure.reason());
        return interrupted && delivered == hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D") ? 0 : 1;
    }
    // Reached when encoding finished in spite of the interrupt; 1 stands for another failure or
    // other bytes delivered.
    return 2;
}

TEST(EncodeRgbPng, CtrlCDuringCompressionStopsWithNothingAfterTheFirstTwelveBytes) {
    // The interrupt flag cannot be cleared again, so this runs in a child process.
    EXPECT_EXIT(std::exit(exitStatusAfterCtrlC()), testing::ExitedWithCode(0), "");
}

TEST(EncodeRgbPng, SizesBeyondTheFormatAreRefusedBeforeAnyByte) {
    const struct {
        std::int64_t width, height;
        const wchar_t* message;
    } cases[] = {
        {formatLimit, 0, L"image too large for PNG: 2147483648 by 0 pixels"},
        {1, formatLimit, L"image too large for PNG: 1 by 2147483648 pixels"},
        {formatLimit * 4, formatLimit + 5, L"image too large for PNG: 8589934592 by 2147483653 pixels"},
        {-1, 3, L"image too large for PNG: -1 by 3 pixels"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        // Creating the producer does not fail even for a bad size; the refusal comes when it runs.
        // A width of 2^31 is refused although the image has no rows, and so is a negative size.
        const ByteProducer producer = encodeRgbPng(c.width, c.height, recorder.source({}));
        EXPECT_EQ(failureOf([&] { producer(recorder.sink()); }), c.message);
        EXPECT_TRUE(recorder.delivered.empty()) << c.width << "x" << c.height;
        EXPECT_TRUE(recorder.pixelRequests.empty());
    }
}

// zlib's crc32 gives 0 for a null pointer whatever the start value, so empty input gets a real one.
std::uint32_t zlibCrc(std::uint32_t start, const Bytes& bytes) {
    static const std::uint8_t nothing = 0;
    return static_cast<std::uint32_t>(
        crc32(start, bytes.empty() ? &nothing : bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(UpdateCrc, AgreesWithZlibCrc32) {
    Bytes everyByte(256);
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<std::uint8_t>(i);
    const auto prefix = [&](std::size_t length) { return Bytes(everyByte.begin(), everyByte.begin() + length); };
    const Bytes inputs[] = {{},        hex("00"), hex("FF"),  Bytes{'I', 'E', 'N', 'D'}, prefix(7),
                            prefix(8), prefix(9), prefix(17), everyByte,                 Bytes(1000, 0xA5)};
    for (const auto& input : inputs) {
        // The start value is the CRC of the bytes before, as in zlib, with 0 for none; empty input
        // must give it back unchanged.
        for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
            EXPECT_EQ(updateCrc(start, input), zlibCrc(start, input))
                << input.size() << " bytes from " << start;
        }
    }
}

TEST(UpdateCrc, KnownValuesAndContinuation) {
    const Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(updateCrc(0, check), 0xCBF43926u);
    EXPECT_EQ(updateCrc(0, Bytes{'I', 'E', 'N', 'D'}), 0xAE426082u);
    EXPECT_EQ(updateCrc(0, {}), 0u);
    // Split 0 and split 9 leave one part empty; every cut must give the CRC of the whole.
    for (std::size_t split = 0; split <= check.size(); ++split) {
        const std::span<const std::uint8_t> whole(check);
        EXPECT_EQ(updateCrc(updateCrc(0, whole.first(split)), whole.subspan(split)), 0xCBF43926u) << split;
    }
}

}  // namespace
}  // namespace mosaicshrink
