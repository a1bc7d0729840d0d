/*
 * Sorts command-line words into flags, non-option words, unrecognized words and error texts, and
 * lays out the usage text from the same option table. The parser takes words from the front of a
 * queue and looks each option up as a list of candidates: none makes it unrecognized, one is
 * applied, several are reported as ambiguous in the usage layout. A bad option does not stop the
 * pass; problems gather in the result, which the caller must check before using the flags.
 */
#include "options.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>

#include "overloaded.hpp"

namespace mosaicshrink {
namespace {

using Candidates = std::vector<OptionDescription>;

// One pass over the words; the rest of a short-option cluster is put back
// in front of the remaining words as a word of its own.
class Parser {
public:
    Parser(const std::vector<OptionDescription>& table, const std::vector<std::wstring>& words)
        : table_(table), remaining_(words.begin(), words.end()) {}

    // Options count only up to the first non-option word or "--": that word ends the loop and the
    // rest is appended unexamined, so "in.pgm -f RGGB" gives three non-options and no flag. The
    // "--" itself is dropped. The result is moved out, so a parser serves a single run.
    ParsedOptions run() && {
        while (!remaining_.empty()) {
            const std::wstring word = takeWord();
            if (word == L"--") break;
            if (word.starts_with(L"--")) {
                parseLong(word);
            } else if (word.size() >= 2 && word[0] == L'-') {
                parseShort(word);
            } else {
                result_.nonOptions.push_back(word);
                break;
            }
        }
        result_.nonOptions.insert(result_.nonOptions.end(), remaining_.begin(), remaining_.end());
        return std::move(result_);
    }

private:
    std::wstring takeWord() {
        std::wstring word = std::move(remaining_.front());
        remaining_.pop_front();
        return word;
    }

    void parseLong(const std::wstring& word) {
        const std::wstring text = word.substr(2);
        const std::size_t equals = text.find(L'=');
        // Without "=" the position is npos and the name is the whole text. Only the first "="
        // splits: "filter=a=b" gives the value "a=b". "--filter=" has an empty value, not a
        // missing one, so the next word is left alone.
        const std::wstring name = text.substr(0, equals);
        const std::optional<std::wstring> value =
            equals == std::wstring::npos ? std::nullopt : std::optional(text.substr(equals + 1));
        const std::wstring shown = L"--" + name;

        const Candidates candidates = longCandidates(name);
        if (candidates.empty()) {
            result_.unrecognized.push_back(word);
        } else if (candidates.size() > 1) {
            reportAmbiguity(shown, candidates);
        } else {
            std::visit(Overloaded{
                           [&](const NoArgument& kind) {
                               if (value) {
                                   result_.errors.push_back(L"option `" + shown + L"' doesn't allow an argument\n");
                               } else {
                                   result_.flags.push_back(kind.flag);
                               }
                           },
                           [&](const RequiredArgument& kind) { takeArgument(shown, kind, value); },
                       },
                       candidates.front().argument);
        }
    }

    void parseShort(const std::wstring& word) {
        const wchar_t letter = word[1];
        const std::wstring rest = word.substr(2);
        const std::wstring shown = std::wstring(L"-") + letter;

        const Candidates candidates = shortCandidates(letter);
        if (candidates.empty()) {
            // Only the letter is reported and the cluster goes on: "-xh" records "-x", then "-h"
            // is parsed as the next word.
            result_.unrecognized.push_back(shown);
            putBackCluster(rest);
        } else if (candidates.size() > 1) {
            reportAmbiguity(shown, candidates);
        } else {
            std::visit(Overloaded{
                           [&](const NoArgument& kind) {
                               // With "-hf RGGB" this pushes Help and puts "-f" back, which then
                               // takes "RGGB" as its argument.
                               result_.flags.push_back(kind.flag);
                               putBackCluster(rest);
                           },
                           [&](const RequiredArgument& kind) {
                               // A letter that needs an argument takes the whole rest of the
                               // cluster: "-fh" is the filter "h", not two options.
                               takeArgument(shown, kind, rest.empty() ? std::nullopt : std::optional(rest));
                           },
                       },
                       candidates.front().argument);
        }
    }

    // The argument is the given text, else the next word whatever it holds.
    void takeArgument(const std::wstring& shown, const RequiredArgument& kind, std::optional<std::wstring> given) {
        if (!given && !remaining_.empty()) given = takeWord();
        if (given) {
            result_.flags.push_back(kind.makeFlag(std::move(*given)));
        } else {
            result_.errors.push_back(L"option `" + shown + L"' requires an argument " + kind.name + L"\n");
        }
    }

    void putBackCluster(const std::wstring& rest) {
        // An empty rest must not be put back: a lone "-" would count as a non-option word and end
        // the parsing.
        if (!rest.empty()) remaining_.push_front(L"-" + rest);
    }

    void reportAmbiguity(const std::wstring& shown, const Candidates& candidates) {
        result_.errors.push_back(usageLayout(L"option `" + shown + L"' is ambiguous; could be one of:", candidates));
    }

    // Exact matches; without one, every description with a name that begins with `name`.
    Candidates longCandidates(const std::wstring& name) const {
        Candidates candidates = withLongName([&](const std::wstring& candidate) { return candidate == name; });
        if (candidates.empty()) {
            // With the built-in table "--fi" finds filter, while an empty name, as in "--=x",
            // begins both long names and is ambiguous.
            candidates = withLongName([&](const std::wstring& candidate) { return candidate.starts_with(name); });
        }
        return candidates;
    }

    template <class Match>
    Candidates withLongName(Match match) const {
        Candidates candidates;
        std::copy_if(table_.begin(), table_.end(), std::back_inserter(candidates), [&](const auto& option) {
            // An option is taken once however many of its names match, so its own aliases cannot
            // make a prefix ambiguous.
            return std::any_of(option.longNames.begin(), option.longNames.end(), match);
        });
        return candidates;
    }

    // One candidate for every occurrence of the letter.
    Candidates shortCandidates(wchar_t letter) const {
        Candidates candidates;
        for (const auto& option : table_) {
            const auto count = std::count(option.shortLetters.begin(), option.shortLetters.end(), letter);
            candidates.insert(candidates.end(), static_cast<std::size_t>(count), option);
        }
        return candidates;
    }

    // Held by reference, so the table must outlive the parser.
    const std::vector<OptionDescription>& table_;
    std::deque<std::wstring> remaining_;
    ParsedOptions result_;
};

std::wstring joined(const std::vector<std::wstring>& parts) {
    std::wstring text;
    for (const auto& part : parts) text += (text.empty() ? L"" : L", ") + part;
    return text;
}

// The column texts of one description: "-f Filter" and "--filter=Filter".
std::pair<std::wstring, std::wstring> columnTexts(const OptionDescription& option) {
    const auto* required = std::get_if<RequiredArgument>(&option.argument);
    std::vector<std::wstring> shorts;
    for (const wchar_t letter : option.shortLetters) {
        shorts.push_back(std::wstring(L"-") + letter + (required ? L" " + required->name : L""));
    }
    std::vector<std::wstring> longs;
    for (const auto& name : option.longNames) {
        longs.push_back(L"--" + name + (required ? L"=" + required->name : L""));
    }
    return {joined(shorts), joined(longs)};
}

// The lines of a description; a final line feed adds no line.
std::vector<std::wstring> descriptionLines(const std::wstring& description) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < description.size()) {
        // The minimum turns npos into the end of the text, so a last line without a line feed is
        // kept. For "a\nb" the ends are 1 and 3, and start moves to 2, then 4, which stops the
        // loop.
        const std::size_t end = std::min(description.find(L'\n', start), description.size());
        lines.push_back(description.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The width must be at least the text's length, or the unsigned subtraction wraps to a huge count.
// usageLayout passes the maximum over its rows.
std::wstring padded(const std::wstring& text, std::size_t width) {
    return text + std::wstring(width - text.size(), L' ');
}

}  // namespace

// Built on the first call and kept, so the reference stays valid. The order of entries is the
// order of the usage rows. The filter's lambda must capture nothing, because makeFlag is a plain
// function pointer.
const std::vector<OptionDescription>& options() {
    static const std::vector<OptionDescription> table{
        {L"h?", {L"help"}, NoArgument{Help{}}, L"display this help."},
        {L"f",
         {L"filter"},
         RequiredArgument{[](std::wstring argument) -> Flag { return Fi{std::move(argument)}; }, L"Filter"},
         L"write RGB filter. like '-f RGGB' '-f RGGBRGGBRGGBRGGB' default is 'RGGB'"},
    };
    return table;
}

ParsedOptions parseOptions(const std::vector<std::wstring>& words) { return parseOptions(options(), words); }

ParsedOptions parseOptions(const std::vector<OptionDescription>& table, const std::vector<std::wstring>& words) {
    return Parser(table, words).run();
}

// Collects the rows first, because padding needs the widest text of each column. In the built-in
// table "-f Filter" makes the short column 9 wide, so "-h, -?" gets 3 spaces, and
// "--filter=Filter" makes the long one 15.
std::wstring usageLayout(std::wstring_view headerLine, const std::vector<OptionDescription>& descriptions) {
    struct Row {
        std::wstring shortColumn, longColumn, line;
    };
    std::vector<Row> rows;
    for (const auto& option : descriptions) {
        const auto [shortColumn, longColumn] = columnTexts(option);
        const auto lines = descriptionLines(option.description);
        // An option without a description still needs a row, or its names would vanish from the
        // text.
        rows.push_back({shortColumn, longColumn, lines.empty() ? L"" : lines.front()});
        for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back({L"", L"", lines[i]});
    }
    std::size_t shortWidth = 0;
    std::size_t longWidth = 0;
    for (const auto& row : rows) {
        shortWidth = std::max(shortWidth, row.shortColumn.size());
        longWidth = std::max(longWidth, row.longColumn.size());
    }
    std::wstring text = std::wstring(headerLine) + L"\n";
    for (const auto& row : rows) {
        text += L"  " + padded(row.shortColumn, shortWidth) + L"  " + padded(row.longColumn, longWidth) + L"  " +
                row.line + L"\n";
    }
    return text;
}

const std::wstring& usageText() {
    static const std::wstring text = usageLayout(header, options());
    return text;
}

std::wstring errorReport(const std::vector<std::wstring>& errors, const std::vector<std::wstring>& unrecognized) {
    std::wstring report;
    // These messages bring their own line feed; the unrecognized words below do not and get one
    // here.
    for (const auto& message : errors) report += message;
    for (const auto& word : unrecognized) report += L"unrecognized option `" + word + L"'\n";
    return report + usageText();
}

}  // namespace mosaicshrink
