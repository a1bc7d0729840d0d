/*
 * Pins down how the command-line words become file names, and which file is read as the greymap:
 * the input itself when its name ends like one, tmp.pgm otherwise.
 */
#include "run_files.hpp"

#include <gtest/gtest.h>

#include "failure.hpp"

namespace mosaicshrink {
namespace {

TEST(FileNames, TakesInputAndOutputFromTheFirstTwoWords) {
    using Names = std::vector<std::wstring>;
    const auto names = [](const Names& words) {
        const FileNames files = fileNames(words);
        return Names{files.input, files.output};
    };
    EXPECT_EQ(names({L"a.pgm"}), (Names{L"a.pgm", L"output.png"}));
    // Words after the second are ignored, and an empty word or one that starts with a dash still
    // counts as a name.
    EXPECT_EQ(names({L"a.pgm", L"b.png", L"c", L"d"}), (Names{L"a.pgm", L"b.png"}));
    EXPECT_EQ(names({L"", L"-x"}), (Names{L"", L"-x"}));
}

TEST(FileNames, NoWordIsNoInputFile) {
    try {
        fileNames({});
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(renderMessage(failure.reason()), L"no input file");
    }
}

// All lower or all upper case passes, mixed case does not. ".pgm" is just long enough, while "pgm"
// is one character short.
TEST(IsPgm, JudgesTheLastFourCharactersCaseSensitively) {
    const std::pair<const wchar_t*, bool> table[] = {
        {L"a.pgm", true},      {L"a.PGM", true},   {L".pgm", true},  {L"dir/tmp.pgm", true},
        {L"a.Pgm", false},     {L"a.pgm.bak", false}, {L"pgm", false}, {L"", false},
        {L"photo.cr2", false}, {L"a.pgm ", false},
    };
    for (const auto& [name, expected] : table) EXPECT_EQ(isPgm(name), expected) << std::wstring(name).size();
}

TEST(PgmPath, IsTheInputForAGreymapAndTheConvertersFileOtherwise) {
    EXPECT_EQ(pgmPath(L"a.PGM"), L"a.PGM");
    EXPECT_EQ(pgmPath(L"photo.cr2"), L"tmp.pgm");
}

}  // namespace
}  // namespace mosaicshrink
