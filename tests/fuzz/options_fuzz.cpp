// The option parser and the option-error report on any argument words: the
// input is cut into words at NUL bytes (each NUL ends a word, and so does the
// end of the input), decoded as the run decodes argv under a UTF-8 locale.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.hpp"
#include "options.hpp"
#include "text.hpp"

namespace mosaicshrink::fuzz {
namespace {

std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Where option processing can end: at a word that is no option, or right
// after a "--" (a word of its own, or the last two characters of a cluster
// such as -h-).
bool endsOptions(const std::vector<std::wstring>& words, std::size_t first) {
    const std::wstring& word = words[first];
    const bool nonOption = word.empty() || word == L"-" || word[0] != L'-';
    return nonOption || (first > 0 && words[first - 1].ends_with(L'-'));
}

bool prefixOf(std::wstring_view name, std::wstring_view full) { return full.starts_with(name); }

void checkUnrecognized(const std::wstring& word) {
    require(word.starts_with(L'-'), "an unrecognized word begins with -", [&] { return shown(word); });
    if (word.starts_with(L"--")) {
        const std::wstring name = word.substr(2, word.find(L'=') - 2);
        require(!name.empty() && !prefixOf(name, L"help") && !prefixOf(name, L"filter"),
                "an unrecognized long option names no option", [&] { return shown(word); });
    } else {
        require(word.size() == 2 && word[1] != L'h' && word[1] != L'?' && word[1] != L'f',
                "an unrecognized short option is a dash and a letter of no option", [&] { return shown(word); });
    }
}

void checkParse(const std::vector<std::wstring>& words, const ParsedOptions& parsed) {
    for (const Flag& flag : parsed.flags) {
        require(std::holds_alternative<Help>(flag) || std::holds_alternative<Fi>(flag), "every flag is Help or Fi");
        if (const auto* fi = std::get_if<Fi>(&flag)) {
            bool found = false;
            for (const auto& word : words) found = found || word.ends_with(fi->filter);
            require(found, "a filter is the end of one of the words", [&] { return shown(fi->filter); });
        }
    }
    for (const auto& word : parsed.unrecognized) checkUnrecognized(word);
    for (const auto& message : parsed.errors) {
        require(message.starts_with(L"option `") && message.ends_with(L'\n'),
                "an error message names the option and ends in a line feed", [&] { return shown(message); });
    }

    const std::size_t count = parsed.nonOptions.size();
    require(count <= words.size(), "no more non-option words than words");
    const std::size_t first = words.size() - count;
    for (std::size_t i = 0; i < count; ++i) {
        require(parsed.nonOptions[i] == words[first + i], "the non-option words are the last words, as typed",
                [&] { return shown(parsed.nonOptions[i]); });
    }
    require(count == 0 || endsOptions(words, first), "the non-option words begin where option processing ends");
}

void checkReport(const ParsedOptions& parsed) {
    const std::wstring report = errorReport(parsed.errors, parsed.unrecognized);
    require(report.ends_with(usageText()), "the report ends with the usage text");
    std::wstring expected;
    for (const auto& message : parsed.errors) expected += message;
    for (const auto& word : parsed.unrecognized) expected += L"unrecognized option `" + word + L"'\n";
    require(report == expected + usageText(), "the report is the messages, the unrecognized words, the usage",
            [&] { return shown(report); });
    // Encoding for standard error drops what the locale cannot hold; the typed part must not make it fail.
    (void)encodeForReport(std::wstring_view(report).substr(0, expected.size()));
}

}  // namespace
}  // namespace mosaicshrink::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace mosaicshrink;
    using namespace mosaicshrink::fuzz;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
    const std::wstring& usage = usageText();
    require(usage.size() == 207 && usage.starts_with(header) && usage.ends_with(L'\n'), "the usage text",
            [&] { return shown(usage); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaicshrink;
    using namespace mosaicshrink::fuzz;
    const std::vector<std::string> typed = wordsOf(data, size);
    std::vector<std::wstring> words;
    for (const auto& word : typed) {
        words.push_back(decodeArgument(word));
        require(toPathBytes(words.back()) == word, "a decoded word gives back the bytes typed",
                [&] { return shown(word); });
    }

    ParsedOptions parsed;
    try {
        parsed = parseOptions(words);
    } catch (...) {
        fail("parseOptions never throws");
    }
    checkParse(words, parsed);
    checkReport(parsed);
    return 0;
}
