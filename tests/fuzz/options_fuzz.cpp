// The option parser and the option-error report on any argument words: the
// input is cut into words at NUL bytes (each NUL ends a word, and so does the
// end of the input), decoded as the run decodes argv under a UTF-8 locale.
//
// The parse is compared, all four lists exactly, with a model of the parsing
// rules and of the usage layout written apart from the parser. The words are
// parsed with the tool's option table, or, when the input begins with the
// byte 01, with a table that its first word describes (see tableOf), so that
// ambiguous letters and long prefixes are met as well.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.hpp"
#include "options.hpp"
#include "text.hpp"

namespace mosaicshrink::fuzz {
namespace {

using Words = std::vector<std::wstring>;
using Table = std::vector<OptionDescription>;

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

Words split(std::wstring_view text, wchar_t separator) {
    Words parts{L""};
    for (const wchar_t c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

// Every row of a described table yields flags of its own, so that a flag
// shows which row gave it.
template <int row>
Flag madeByRow(std::wstring argument) {
    return Output{std::to_wstring(row) + L":" + argument};
}
constexpr int maxRows = 4;
constexpr Flag (*rowMakers[maxRows])(std::wstring) = {madeByRow<0>, madeByRow<1>, madeByRow<2>, madeByRow<3>};

// A table word (after its leading 01) holds rows separated by 01, at most
// four; a row holds fields separated by 02: the short letters, the long names
// separated by 03, and, when present, the argument's display name (the row
// then requires an argument) and the description.
Table tableOf(std::wstring_view word) {
    Table table;
    for (const std::wstring& row : split(word, L'\x01')) {
        if (table.size() == maxRows) break;
        const Words fields = split(row, L'\x02');
        const std::wstring names = fields.size() > 1 ? fields[1] : L"";
        const int index = static_cast<int>(table.size());
        const ArgumentKind argument = fields.size() > 2 ? ArgumentKind(RequiredArgument{rowMakers[index], fields[2]})
                                                        : ArgumentKind(NoArgument{Output{std::to_wstring(index)}});
        table.push_back({fields[0], names.empty() ? Words{} : split(names, L'\x03'), argument,
                         fields.size() > 3 ? fields[3] : L""});
    }
    return table;
}

// The usage layout, written from its rules and kept apart from the parser's:
// the header line, then a row for each line of each description (one row for
// a description without lines), the short and long column texts on the first
// row of a description only, each column filled out with blanks to its widest
// text of this call, and two blanks before and after each column.
std::wstring modelLayout(std::wstring_view headerLine, const Table& descriptions) {
    struct Row {
        std::wstring shortText, longText, line;
    };
    std::vector<Row> rows;
    for (const OptionDescription& option : descriptions) {
        const auto* required = std::get_if<RequiredArgument>(&option.argument);
        std::wstring shortText;
        for (std::size_t i = 0; i < option.shortLetters.size(); ++i) {
            if (i > 0) shortText += L", ";
            shortText += L'-';
            shortText += option.shortLetters[i];
            if (required) shortText += L" " + required->name;
        }
        std::wstring longText;
        for (std::size_t i = 0; i < option.longNames.size(); ++i) {
            if (i > 0) longText += L", ";
            longText += L"--" + option.longNames[i];
            if (required) longText += L"=" + required->name;
        }
        // The parts between line feeds; the part after a final line feed,
        // or of an empty description, is no line.
        Words lines = split(option.description, L'\n');
        if (lines.back().empty()) lines.pop_back();
        if (lines.empty()) {
            rows.push_back({shortText, longText, L""});
            continue;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            rows.push_back(i == 0 ? Row{shortText, longText, lines[i]} : Row{L"", L"", lines[i]});
        }
    }
    std::size_t shortWidth = 0;
    std::size_t longWidth = 0;
    for (const Row& row : rows) {
        if (row.shortText.size() > shortWidth) shortWidth = row.shortText.size();
        if (row.longText.size() > longWidth) longWidth = row.longText.size();
    }
    std::wstring text(headerLine);
    text += L'\n';
    for (const Row& row : rows) {
        text += L"  ";
        text += row.shortText;
        text.append(shortWidth - row.shortText.size(), L' ');
        text += L"  ";
        text += row.longText;
        text.append(longWidth - row.longText.size(), L' ');
        text += L"  ";
        text += row.line;
        text += L'\n';
    }
    return text;
}

// The parsing rules, written from their wording and kept apart from the
// parser: the words are taken by index, and what follows a short option
// without an argument becomes a pending word of its own, dash in front.
ParsedOptions modelParse(const Table& table, const Words& words) {
    ParsedOptions model;
    std::size_t next = 0;
    std::optional<std::wstring> pending;
    const auto finish = [&](std::size_t firstNonOption) {
        for (std::size_t i = firstNonOption; i < words.size(); ++i) model.nonOptions.push_back(words[i]);
        return model;
    };
    const auto ambiguous = [&](const std::wstring& option, const std::vector<std::size_t>& rows) {
        Table candidates;
        for (const std::size_t row : rows) candidates.push_back(table[row]);
        model.errors.push_back(modelLayout(L"option `" + option + L"' is ambiguous; could be one of:", candidates));
    };
    // The argument of a required option: `attached`, else the next word.
    const auto argumentOf = [&](const std::wstring& option, const RequiredArgument& kind,
                                const std::optional<std::wstring>& attached) {
        if (attached) {
            model.flags.push_back(kind.makeFlag(*attached));
        } else if (next < words.size()) {
            model.flags.push_back(kind.makeFlag(words[next]));
            next += 1;
        } else {
            model.errors.push_back(L"option `" + option + L"' requires an argument " + kind.name + L"\n");
        }
    };

    while (pending || next < words.size()) {
        std::wstring word;
        if (pending) {
            word = *pending;
            pending.reset();
        } else {
            word = words[next];
            next += 1;
        }

        if (word == L"--") return finish(next);

        if (word.size() >= 3 && word[0] == L'-' && word[1] == L'-') {
            const std::wstring text = word.substr(2);
            const std::size_t equals = text.find(L'=');
            const std::wstring name = equals == std::wstring::npos ? text : text.substr(0, equals);
            const std::optional<std::wstring> value =
                equals == std::wstring::npos ? std::nullopt : std::optional(text.substr(equals + 1));
            std::vector<std::size_t> rows;
            for (std::size_t row = 0; row < table.size(); ++row) {
                for (const std::wstring& full : table[row].longNames) {
                    if (full == name) {
                        rows.push_back(row);
                        break;
                    }
                }
            }
            if (rows.empty()) {
                for (std::size_t row = 0; row < table.size(); ++row) {
                    for (const std::wstring& full : table[row].longNames) {
                        if (full.substr(0, name.size()) == name) {
                            rows.push_back(row);
                            break;
                        }
                    }
                }
            }
            const std::wstring option = L"--" + name;
            if (rows.empty()) {
                model.unrecognized.push_back(word);
            } else if (rows.size() >= 2) {
                ambiguous(option, rows);
            } else if (const auto* none = std::get_if<NoArgument>(&table[rows[0]].argument)) {
                if (value) {
                    model.errors.push_back(L"option `" + option + L"' doesn't allow an argument\n");
                } else {
                    model.flags.push_back(none->flag);
                }
            } else {
                argumentOf(option, std::get<RequiredArgument>(table[rows[0]].argument), value);
            }
        } else if (word.size() >= 2 && word[0] == L'-' && word[1] != L'-') {
            const wchar_t letter = word[1];
            const std::wstring rest = word.substr(2);
            std::vector<std::size_t> rows;
            for (std::size_t row = 0; row < table.size(); ++row) {
                for (const wchar_t c : table[row].shortLetters) {
                    if (c == letter) rows.push_back(row);
                }
            }
            const std::wstring option = std::wstring(L"-") + letter;
            if (rows.empty()) {
                model.unrecognized.push_back(option);
                if (!rest.empty()) pending = L"-" + rest;
            } else if (rows.size() >= 2) {
                ambiguous(option, rows);
            } else if (const auto* none = std::get_if<NoArgument>(&table[rows[0]].argument)) {
                model.flags.push_back(none->flag);
                if (!rest.empty()) pending = L"-" + rest;
            } else {
                argumentOf(option, std::get<RequiredArgument>(table[rows[0]].argument),
                           rest.empty() ? std::nullopt : std::optional(rest));
            }
        } else {
            // Empty, a lone "-", or no dash in front: this word is the first non-option word.
            model.nonOptions.push_back(word);
            return finish(next);
        }
    }
    return model;
}

// The texts of the support header, and flags and lists of them beside.
using fuzz::shown;

std::string shown(const Flag& flag) {
    if (std::holds_alternative<Help>(flag)) return "Help";
    if (const auto* fi = std::get_if<Fi>(&flag)) return "Fi \"" + shown(fi->filter) + "\"";
    return "Output \"" + shown(std::get<Output>(flag).name) + "\"";
}

template <class Item>
std::string shown(const std::vector<Item>& items) {
    std::string text = "[";
    for (const Item& item : items) text += (text.size() > 1 ? ", " : "") + shown(item);
    return text + "]";
}

template <class Item>
void requireSame(const std::vector<Item>& parsed, const std::vector<Item>& model, std::string_view what) {
    require(parsed == model, what, [&] { return "parser " + shown(parsed) + "\nrules  " + shown(model); });
}

void checkAgainstModel(const Table& table, const Words& words, const ParsedOptions& parsed) {
    const ParsedOptions model = modelParse(table, words);
    requireSame(parsed.flags, model.flags, "the flags are those of the rules");
    requireSame(parsed.nonOptions, model.nonOptions, "the non-option words are those of the rules");
    requireSame(parsed.unrecognized, model.unrecognized, "the unrecognized words are those of the rules");
    requireSame(parsed.errors, model.errors, "the error messages are those of the rules");
}

// Where option processing can end: at a word that is no option, or right
// after a "--" (a word of its own, or the last two characters of a cluster
// such as -h-).
bool endsOptions(const Words& words, std::size_t first) {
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

// Properties of a parse with the tool's own table.
void checkParse(const Words& words, const ParsedOptions& parsed) {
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
    const std::wstring model = modelLayout(header, options());
    require(usage == model, "the usage text is the layout of the rules",
            [&] { return "parser " + shown(usage) + "\nrules  " + shown(model); });
    require(usageLayout(L"none", {}) == L"none\n", "a layout without rows is the header line alone");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaicshrink;
    using namespace mosaicshrink::fuzz;
    const bool describesTable = size > 0 && data[0] == 1;
    const std::vector<std::string> typed = describesTable ? wordsOf(data + 1, size - 1) : wordsOf(data, size);
    Words words;
    for (const auto& word : typed) {
        words.push_back(decodeArgument(word));
        require(toPathBytes(words.back()) == word, "a decoded word gives back the bytes typed",
                [&] { return shown(word); });
    }
    std::optional<Table> described;
    if (describesTable && !words.empty()) {
        described = tableOf(words.front());
        words.erase(words.begin());
    }

    ParsedOptions parsed;
    try {
        parsed = described ? parseOptions(*described, words) : parseOptions(words);
    } catch (...) {
        fail("parseOptions never throws");
    }
    checkAgainstModel(described ? *described : options(), words, parsed);
    if (described) {
        const std::wstring layout = usageLayout(header, *described);
        const std::wstring model = modelLayout(header, *described);
        require(layout == model, "the layout of a described table is that of the rules",
                [&] { return "parser " + shown(layout) + "\nrules  " + shown(model); });
    }
    if (!described) checkParse(words, parsed);
    checkReport(parsed);
    return 0;
}
