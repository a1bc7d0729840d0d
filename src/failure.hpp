// The one way a run ends early: every unit throws a Failure, only main
// catches it and hands it to reportFailure.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace mosaicshrink {

// Shown as it stands.
struct PlainMessage {
    std::wstring text;
};

// An option error, shown as "user error (text)".
struct UserError {
    std::wstring text;
};

// A failed file operation: "path: operation: kind (systemText)".
struct FileError {
    std::wstring path;
    std::string operation;
    std::string kind;
    std::string systemText;  // the parenthesis is left out when empty
};

// Ctrl-C, or a converter killed by SIGINT or SIGQUIT: no report, death by SIGINT.
struct Interrupt {};

// A write to a closed pipe on standard output: no report, exit status 0.
struct BrokenPipe {};

using FailureReason = std::variant<PlainMessage, UserError, FileError, Interrupt, BrokenPipe>;

class Failure {
public:
    explicit Failure(FailureReason reason) : reason_(std::move(reason)) {}
    const FailureReason& reason() const { return reason_; }

private:
    FailureReason reason_;
};

Failure plainFailure(std::wstring text);

// The file error for a failed system call, from its errno.
Failure fileFailure(std::wstring path, std::string operation, int errorNumber);

// The lower-case word that names the kind of a system error.
std::string_view errorKind(int errorNumber);

// The report text after "programName: ", without its final line feed.
std::wstring renderMessage(const FileError& error);
std::wstring renderMessage(const FailureReason& reason);

// One line on standard error in the report form, "programName: message",
// for news that does not end the run.
void writeNote(std::string_view programName, std::string_view message);

// Flushes the standard streams, writes the report and ends the process. When
// the report cannot be built for want of memory, that is what it says.
[[noreturn]] void reportFailure(std::string_view programName, const Failure& failure);

// The report for memory that ran out, written without asking for more.
[[noreturn]] void reportOutOfMemory(std::string_view programName) noexcept;

}  // namespace mosaicshrink
