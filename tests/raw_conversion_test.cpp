/*
 * Checks the argument list built for running dcraw and the message given when it cannot be
 * started.
 */
#include "raw_conversion.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace mosaicshrink {
namespace {

// Only a leading minus or plus matters: \"./\" in front names the same file but no longer looks
// like an option, while \" -x\" starts with a space and stays as it is.
TEST(DcrawCommand, GivesTheNameAsTypedUnlessDcrawWouldTakeItForAnOption) {
    using Arguments = std::vector<std::string>;
    const std::pair<const wchar_t*, const char*> table[] = {
        {L"photo.cr2", "photo.cr2"}, {L"", ""},           {L"-x.dng", "./-x.dng"}, {L"+x.dng", "./+x.dng"},
        {L"-", "./-"},               {L"--", "./--"},     {L"a-b+c", "a-b+c"},     {L" -x", " -x"},
        {L"/abs/-x", "/abs/-x"},     {L"./-x", "./-x"},
    };
    for (const auto& [name, argument] : table) {
        EXPECT_EQ(dcrawCommand(name), (Arguments{"dcraw", "-D", "-6", "-W", "-c", argument})) << argument;
    }
}

TEST(ConverterNotStarted, NamesTheConverterAndTheSystemsText) {
    EXPECT_EQ(converterNotStarted(ENOENT), "dcraw: cannot run: No such file or directory");
    EXPECT_EQ(converterNotStarted(EACCES), "dcraw: cannot run: Permission denied");
}

}  // namespace
}  // namespace mosaicshrink
