/*
 * Checks the wording of failures in two steps: first the kind assigned to a system error number,
 * then the text rendered for each form of failure. File errors join path, operation and kind with
 * colons and put the system's detail in parentheses.
 */
#include "failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace mosaicshrink {
namespace {

TEST(ErrorKind, NamesEveryErrorOfTheTableAndFailedForTheRest) {
    // Several numbers share one kind. EXDEV and 0 stand for numbers without an entry of their own,
    // which must fall back to "failed".
    const std::pair<int, const char*> table[] = {
        {ENOENT, "does not exist"},         {ENXIO, "does not exist"},
        {EACCES, "permission denied"},      {EPERM, "permission denied"},
        {EROFS, "permission denied"},       {EDQUOT, "permission denied"},
        {EFBIG, "permission denied"},       {EISDIR, "inappropriate type"},
        {ENOTDIR, "inappropriate type"},    {ENAMETOOLONG, "invalid argument"},
        {ELOOP, "invalid argument"},        {EINVAL, "invalid argument"},
        {EMFILE, "resource exhausted"},     {ENFILE, "resource exhausted"},
        {ENOSPC, "resource exhausted"},     {ENOMEM, "resource exhausted"},
        {EAGAIN, "resource exhausted"},     {ETXTBSY, "resource busy"},
        {EBUSY, "resource busy"},           {EIO, "hardware fault"},
        {ENODEV, "unsupported operation"},  {EOPNOTSUPP, "unsupported operation"},
        {EPIPE, "resource vanished"},       {EXDEV, "failed"},
        {0, "failed"},
    };
    for (const auto& [number, kind] : table) EXPECT_EQ(errorKind(number), kind) << number;
}

TEST(RenderMessage, ShowsEachKindOfFailureInItsForm) {
    EXPECT_EQ(renderMessage(PlainMessage{L"no input file"}), L"no input file");
    EXPECT_EQ(renderMessage(UserError{L"line\n"}), L"user error (line\n)");
    // This case goes through fileFailure, so both the kind and the detail are derived from ENOENT;
    // the next ones supply them as text.
    EXPECT_EQ(renderMessage(fileFailure(L"x.pgm", "openBinaryFile", ENOENT).reason()),
              L"x.pgm: openBinaryFile: does not exist (No such file or directory)");
    EXPECT_EQ(renderMessage(FileError{L"d", "openBinaryFile", "inappropriate type", "is a directory"}),
              L"d: openBinaryFile: inappropriate type (is a directory)");
    // An empty detail drops the parentheses along with the space before them.
    EXPECT_EQ(renderMessage(FileError{L"p", "op", "failed", ""}), L"p: op: failed");
}

}  // namespace
}  // namespace mosaicshrink
