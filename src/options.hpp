// The command line: recognised options, the option table that drives both
// the parser and the usage text, and the texts of the option-error report.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mosaicshrink {

struct Help {
    bool operator==(const Help&) const = default;
};
struct Fi {
    std::wstring filter;
    bool operator==(const Fi&) const = default;
};
// No option yields it: the output file is named by the second non-option word.
struct Output {
    std::wstring name;
    bool operator==(const Output&) const = default;
};
using Flag = std::variant<Help, Fi, Output>;

struct NoArgument {
    Flag flag;
};
struct RequiredArgument {
    Flag (*makeFlag)(std::wstring argument);
    std::wstring name;  // shown in the usage text and the missing-argument message
};
using ArgumentKind = std::variant<NoArgument, RequiredArgument>;

struct OptionDescription {
    std::wstring shortLetters;
    std::vector<std::wstring> longNames;  // without the leading "--"
    ArgumentKind argument;
    std::wstring description;  // a line feed starts a further line of the usage text
};

const std::vector<OptionDescription>& options();

inline constexpr std::wstring_view header = L"Usage: mosaicshrink [OPTION...] INPUTFILE [OUTPUTFILE]";

struct ParsedOptions {
    std::vector<Flag> flags;
    std::vector<std::wstring> nonOptions;
    std::vector<std::wstring> unrecognized;
    std::vector<std::wstring> errors;  // each ends in a line feed
};

// Never fails: what cannot be accepted lands in `unrecognized` or `errors`.
ParsedOptions parseOptions(const std::vector<std::wstring>& words);
ParsedOptions parseOptions(const std::vector<OptionDescription>& table, const std::vector<std::wstring>& words);

// The header line, then one aligned row per line of each description.
std::wstring usageLayout(std::wstring_view headerLine, const std::vector<OptionDescription>& descriptions);

const std::wstring& usageText();

// The error messages, one line per unrecognised word, then the usage text.
std::wstring errorReport(const std::vector<std::wstring>& errors, const std::vector<std::wstring>& unrecognized);

}  // namespace mosaicshrink
