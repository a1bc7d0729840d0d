/*
 * Runs the byte producer that pgmToPng returns and checks both what it delivers and how it ends.
 * The order of events matters: the greymap and the filter length are checked before any output,
 * while wrong filter letters are met after the first twelve bytes have gone out. The helper
 * produce therefore records the bytes and the failure message side by side.
 */
#include "image_conversion.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A valid four by four image, so that failures in the tests using it come from the filter or the
// interrupt.
const Bytes square = bytesOf("P5 4 4 255\n" + std::string(16, '\x10'));
const Bytes pngStart{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};

struct Outcome {
    Bytes delivered;
    std::wstring message;  // empty when the producer completed
};

// Pieces collected before a Failure stay in the outcome. The call to pgmToPng stands outside the
// try block, so a Failure thrown before the producer starts would fail the test.
Outcome produce(const std::vector<Flag>& flags, const Bytes& greymap) {
    Outcome outcome;
    const ByteProducer producer = pgmToPng(flags, greymap);
    try {
        producer([&](std::span<const std::uint8_t> piece) {
            outcome.delivered.insert(outcome.delivered.end(), piece.begin(), piece.end());
        });
    } catch (const Failure& failure) {
        outcome.message = renderMessage(failure.reason());
    }
    return outcome;
}

TEST(PgmToPng, DoesNothingUntilStarted) {
    EXPECT_NO_THROW(pgmToPng({}, bytesOf("not a greymap")));
}

// The first case has a bad filter too, but the parse error is reported. In the second, a usable
// later filter doesn't rescue RGB.
TEST(PgmToPng, DeliversNothingBeforeTheGreymapAndTheFilterLengthPass) {
    const Outcome unparsable = produce({Fi{L"RGB"}}, bytesOf("P6"));
    EXPECT_EQ(unparsable.delivered, Bytes{});
    EXPECT_EQ(unparsable.message,
              L"ignore convert because: \"Failed to parse PGM.\" (line 1, column 2):\nunexpected \"6\"\nexpecting \"5\"");

    const Outcome badLength = produce({Fi{L"RGB"}, Fi{L"RGGB"}}, square);
    EXPECT_EQ(badLength.delivered, Bytes{});
    EXPECT_EQ(badLength.message, L"FilterString can not devide equally");
}

TEST(PgmToPng, PixelFailuresComeAfterTheFirstTwelveBytes) {
    const std::pair<const wchar_t*, const wchar_t*> table[] = {
        {L"RGGX", L"toColor: no case for this character; filter letters are R, G and B\n"},
        {L"RRRX", L"toColor: no case for this character; filter letters are R, G and B\n"},
        {L"RRRR", L"not contain color"},
    };
    for (const auto& [filter, message] : table) {
        const Outcome outcome = produce({Fi{filter}}, square);
        EXPECT_EQ(outcome.delivered, pngStart) << filter;
        EXPECT_EQ(outcome.message, message) << filter;
    }
}

// Help has no influence here, and without a Fi the default applies. Bytes 16 to 23 hold two
// big-endian numbers: 4 by 4 samples become 2 by 2 pixels.
TEST(PgmToPng, ReducesWithTheDefaultFilter) {
    const Outcome outcome = produce({Help{}}, square);
    EXPECT_EQ(outcome.message, L"");
    ASSERT_GT(outcome.delivered.size(), 57u);
    const Bytes widthAndHeight(outcome.delivered.begin() + 16, outcome.delivered.begin() + 24);
    EXPECT_EQ(widthAndHeight, (Bytes{0, 0, 0, 2, 0, 0, 0, 2}));
}

// The same RRRX that fails for the square passes here, because no pixel is computed.
TEST(PgmToPng, AnImageWithoutPixelsExaminesNoLetter) {
    const std::pair<const char*, const wchar_t*> table[] = {
        {"P5 5 1 255\n12345", L"RRRX"}, {"P5 1 5 255\n12345", L"RRRX"},   {"P5 1 1 255\n1", L"GGGG"},
        {"P5 0 0 255\n", L"rggb"},      {"P5 8 2 255\n", L"RRRXXXXXX"},
    };
    for (const auto& [greymap, filter] : table) {
        const Outcome outcome = produce({Fi{filter}}, bytesOf(greymap));
        EXPECT_EQ(outcome.message, L"") << greymap;
        EXPECT_GE(outcome.delivered.size(), 65u) << greymap;  // a whole PNG
    }
}

// The message is empty as for a finished image; only the delivered bytes tell the two apart.
TEST(PgmToPngDeathTest, AnArrivedInterruptStopsTheImageAfterTheFirstTwelveBytes) {
    EXPECT_EXIT(
        {
            installSignalHandling();
            std::raise(SIGINT);
            const Outcome outcome = produce({}, square);
            std::_Exit(outcome.message == L"" && outcome.delivered == pngStart ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mosaicshrink
