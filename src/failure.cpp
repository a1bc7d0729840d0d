/*
 * Builds failures from errno values, renders them as text, and ends the process with the report.
 * fileFailure turns the number into words at once, so a later change of errno cannot alter the
 * report. reportFailure settles Interrupt and BrokenPipe before it renders, as both have only an
 * empty text. The exits written here use _Exit, which runs no atexit handlers, so the streams are
 * flushed by hand first.
 */
#include "failure.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interrupt.hpp"
#include "overloaded.hpp"
#include "text.hpp"

namespace mosaicshrink {

Failure plainFailure(std::wstring text) { return Failure(PlainMessage{std::move(text)}); }

Failure fileFailure(std::wstring path, std::string operation, int errorNumber) {
    // strerror may reuse its buffer on the next call, so FileError keeps a copy of the text.
    return Failure(FileError{std::move(path), std::move(operation), std::string(errorKind(errorNumber)),
                             std::strerror(errorNumber)});
}

std::string_view errorKind(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENXIO:
            return "does not exist";
        case EACCES:
        case EPERM:
        case EROFS:
        // A spent quota or an oversized file counts as permission denied, while a full disk
        // (ENOSPC) counts as resource exhausted.
        case EDQUOT:
        case EFBIG:
            return "permission denied";
        case EISDIR:
        case ENOTDIR:
            return "inappropriate type";
        case ENAMETOOLONG:
        case ELOOP:
        case EINVAL:
            return "invalid argument";
        case EMFILE:
        case ENFILE:
        case ENOSPC:
        case ENOMEM:
        case EAGAIN:
            return "resource exhausted";
        case ETXTBSY:
        case EBUSY:
            return "resource busy";
        case EIO:
            return "hardware fault";
        case ENODEV:
        case EOPNOTSUPP:
            return "unsupported operation";
        case EPIPE:
            return "resource vanished";
        // The cause still shows in the report, since fileFailure keeps the strerror text beside
        // this word.
        default:
            return "failed";
    }
}

// ENOENT from opening a.pgm gives, in the C locale, "a.pgm: openBinaryFile: does not exist (No
// such file or directory)".
std::wstring renderMessage(const FileError& error) {
    std::wstring message = error.path + L": " + widen(error.operation) + L": " + widen(error.kind);
    if (!error.systemText.empty()) message += L" (" + widen(error.systemText) + L")";
    return message;
}

std::wstring renderMessage(const FailureReason& reason) {
    // std::visit needs the same return type from every alternative, hence the empty wstring for
    // the two silent ones.
    return std::visit(Overloaded{
                          [](const PlainMessage& plain) { return plain.text; },
                          [](const UserError& user) { return L"user error (" + user.text + L")"; },
                          [](const FileError& file) { return renderMessage(file); },
                          [](const Interrupt&) { return std::wstring(); },
                          [](const BrokenPipe&) { return std::wstring(); },
                      },
                      reason);
}

void writeNote(std::string_view programName, std::string_view message) {
    const std::string line = std::string(programName) + ": " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);  // one write, so that the line stays whole
}

void reportFailure(std::string_view programName, const Failure& failure) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (std::holds_alternative<Interrupt>(failure.reason())) dieByInterrupt();
    // A normal exit would flush stdout once more, into the closed pipe.
    if (std::holds_alternative<BrokenPipe>(failure.reason())) std::_Exit(EXIT_SUCCESS);

    std::fflush(stdout);
    try {
        writeNote(programName, encodeForReport(renderMessage(failure.reason())));
    } catch (const std::bad_alloc&) {
        // Rendering, encoding and joining the line all allocate, but writeNote writes only after
        // that, so no half line precedes this report.
        reportOutOfMemory(programName);
    }
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void reportOutOfMemory(std::string_view programName) noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
    constexpr std::string_view message = ": out of memory\n";
    // Two writes straight from the views, because joining them as writeNote does would allocate.
    std::fwrite(programName.data(), 1, programName.size(), stderr);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace mosaicshrink
