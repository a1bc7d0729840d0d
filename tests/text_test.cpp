/*
 * Checks how command-line bytes turn into wide text and back under the C and C.UTF-8 locales.
 * Paths must come back byte for byte; where the locale cannot encode a character, output text is
 * refused and report text drops it.
 */
#include "text.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace mosaicshrink {
namespace {

// Runs a test under one LC_CTYPE and puts the previous one back.
class UnderLocale {
public:
    // setlocale with a null name only asks. The answer is copied into a string because a later
    // call may overwrite it.
    explicit UnderLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
        if (std::setlocale(LC_CTYPE, name) == nullptr) ADD_FAILURE() << "no locale " << name;
    }
    ~UnderLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }

private:
    std::string previous_;
};

// Mixes valid UTF-8 with sequences cut short, a stray continuation byte and bytes that UTF-8 does
// not use.
const std::string awkwardBytes[] = {
    "plain.pgm", "", "caf\xc3\xa9.pgm", "\xff\xfe", "cut \xc3", "\xe2\x82", "a\xc3\xa9\x80z", "tab\tand\nline",
};

TEST(DecodeArgument, EncodingBackGivesTheBytesTypedInEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        const UnderLocale under(locale);
        for (const auto& bytes : awkwardBytes) {
            EXPECT_EQ(toPathBytes(decodeArgument(bytes)), bytes) << locale << ": " << bytes;
        }
    }
}

TEST(DecodeArgument, ValidUtf8BecomesCharactersAndEachInvalidByteOneCharacter) {
    const UnderLocale under("C.UTF-8");
    EXPECT_EQ(decodeArgument("caf\xc3\xa9"), L"caf\u00e9");
    // The literal is split because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(decodeArgument("a\xff" "b").size(), 3u);
    EXPECT_EQ(decodeArgument("\xc3").size(), 1u);
}

TEST(EncodeForOutput, RefusesTextWithCharactersTheLocaleCannotEncode) {
    {
        const UnderLocale under("C");
        EXPECT_EQ(encodeForOutput(decodeArgument("out.png")), std::optional<std::string>("out.png"));
        EXPECT_EQ(encodeForOutput(decodeArgument("caf\xc3\xa9.png")), std::nullopt);
    }
    const UnderLocale under("C.UTF-8");
    EXPECT_EQ(encodeForOutput(decodeArgument("caf\xc3\xa9.png")), std::optional<std::string>("caf\xc3\xa9.png"));
    // A byte that was not valid UTF-8 is no character of this locale, so the whole name is
    // refused.
    EXPECT_EQ(encodeForOutput(decodeArgument("bad\xff.png")), std::nullopt);
}

TEST(EncodeForReport, LeavesOutWhatTheLocaleCannotEncode) {
    {
        const UnderLocale under("C");
        EXPECT_EQ(encodeForReport(decodeArgument("caf\xc3\xa9.pgm")), "caf.pgm");
    }
    const UnderLocale under("C.UTF-8");
    EXPECT_EQ(encodeForReport(decodeArgument("caf\xc3\xa9\xff.pgm")), "caf\xc3\xa9.pgm");
}

}  // namespace
}  // namespace mosaicshrink
