// Error paths when memory has run out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "failing_allocator.hpp"
#include "failure.hpp"
#include "files.hpp"

namespace mosaicshrink {
namespace {

TEST(AfterFailure, TheProducersFailureLeavesWhenTheOutputCannotBeWrittenEither) {
    std::wstring message = L"no failure";
    try {
        writeOutputFile(L"/dev/full", [](const ByteSink& sink) {
            const std::uint8_t start[12] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
            sink(start);
            // Built while allocation still works, because storing its text may need memory once
            // the switch is on.
            Failure failure = plainFailure(L"not contain color");
            // Closing the file now fails to write the 12 bytes, with no memory left.
            failEveryAllocation(true);
            throw std::move(failure);
        });
    } catch (const Failure& failure) {
        // Allocation must work again before renderMessage builds its string and message takes it
        // over.
        failEveryAllocation(false);
        message = renderMessage(failure.reason());
    }
    // Also covers a run in which nothing was thrown and the handler was skipped; the check below
    // and later tests need memory.
    failEveryAllocation(false);
    EXPECT_EQ(message, L"not contain color");
}

TEST(ReportDeathTest, AReportThatCannotBeBuiltSaysOutOfMemory) {
    // Made before allocation is switched off, so that only building the report can run out of
    // memory.
    const Failure failure = fileFailure(L"x.pgm", "openBinaryFile", ENOENT);
    // The statement runs in a child process, so the switch set there leaves this process able to
    // allocate.
    EXPECT_EXIT(
        {
            failEveryAllocation(true);
            reportFailure("mosaicshrink", failure);
        },
        testing::ExitedWithCode(1), "^mosaicshrink: out of memory\n$");
}

TEST(ReportDeathTest, OutOfMemoryIsReportedWithoutAllocating) {
    EXPECT_EXIT(
        {
            failEveryAllocation(true);
            reportOutOfMemory("shrink");
        },
        testing::ExitedWithCode(1), "^shrink: out of memory\n$");
}

}  // namespace
}  // namespace mosaicshrink
