#include "options.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "overloaded.hpp"

namespace mosaicshrink {
namespace {

// Pointers into an option table, in table order.
using Descriptions = std::vector<const OptionDescription*>;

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

// usageLayout of descriptions that stay in their table, such as the candidates of an ambiguous option.
std::wstring layoutOf(std::wstring_view headerLine, const Descriptions& descriptions) {
    struct Row {
        std::wstring shortColumn, longColumn, line;
    };
    std::vector<Row> rows;
    for (const OptionDescription* option : descriptions) {
        const auto [shortColumn, longColumn] = columnTexts(*option);
        const auto lines = descriptionLines(option->description);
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

// One pass over the words. A short-option cluster is walked by position: the
// rest after each letter is examined as a word of its own with a dash in
// front, without copying it.
class Parser {
public:
    Parser(const std::vector<OptionDescription>& table, const std::vector<std::wstring>& words)
        : table_(table), words_(words), shortCandidates_(shortCandidatesOf(table)) {
        // Every letter of an option word gives at most one flag or unrecognised
        // word; growing the lists for a long cluster would move them again and again.
        std::size_t letters = 0;
        for (const std::wstring& word : words) letters += word.size();
        result_.flags.reserve(letters);
        result_.unrecognized.reserve(letters);
    }

    ParsedOptions run() && {
        while (next_ < words_.size()) {
            const std::wstring& word = words_[next_];
            if (word.empty() || word[0] != L'-' || word == L"-") break;
            ++next_;
            if (!examine(std::wstring_view(word).substr(1))) break;
        }
        result_.nonOptions.assign(words_.begin() + static_cast<std::ptrdiff_t>(next_), words_.end());
        return std::move(result_);
    }

private:
    // An option word without its leading dash: a whole word, or the rest of
    // a cluster. False when it is "--", which ends option processing.
    bool examine(std::wstring_view afterDash) {
        while (!afterDash.empty()) {
            if (afterDash == L"-") return false;
            if (afterDash[0] == L'-') {
                parseLong(afterDash);
                return true;
            }
            afterDash = parseShort(afterDash[0], afterDash.substr(1));
        }
        return true;
    }

    // `afterDash` is the word's text after its first dash: "-", then the name and any "=" and value.
    void parseLong(std::wstring_view afterDash) {
        const std::wstring_view text = afterDash.substr(1);
        const std::size_t equals = text.find(L'=');
        const std::wstring_view name = text.substr(0, equals);
        std::optional<std::wstring_view> value;
        if (equals != std::wstring_view::npos) value = text.substr(equals + 1);
        const std::wstring shown = L"--" + std::wstring(name);

        const Descriptions candidates = longCandidates(name);
        if (candidates.empty()) {
            result_.unrecognized.push_back(L"-" + std::wstring(afterDash));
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
                       candidates.front()->argument);
        }
    }

    // Returns what of the cluster is still to be examined: the rest after a
    // letter without an argument, else nothing.
    std::wstring_view parseShort(wchar_t letter, std::wstring_view rest) {
        const auto found = shortCandidates_.find(letter);
        const Descriptions& candidates = found == shortCandidates_.end() ? noCandidates_ : found->second;
        const std::wstring shown = {L'-', letter};
        if (candidates.empty()) {
            result_.unrecognized.push_back(shown);
            return rest;
        }
        if (candidates.size() > 1) {
            reportAmbiguity(shown, candidates);
            return {};
        }
        return std::visit(Overloaded{
                              [&](const NoArgument& kind) {
                                  result_.flags.push_back(kind.flag);
                                  return rest;
                              },
                              [&](const RequiredArgument& kind) {
                                  takeArgument(shown, kind, rest.empty() ? std::nullopt : std::optional(rest));
                                  return std::wstring_view();
                              },
                          },
                          candidates.front()->argument);
    }

    // The argument is the given text, else the next word whatever it holds.
    void takeArgument(const std::wstring& shown, const RequiredArgument& kind, std::optional<std::wstring_view> given) {
        if (!given && next_ < words_.size()) given = words_[next_++];
        if (given) {
            result_.flags.push_back(kind.makeFlag(std::wstring(*given)));
        } else {
            result_.errors.push_back(L"option `" + shown + L"' requires an argument " + kind.name + L"\n");
        }
    }

    void reportAmbiguity(const std::wstring& shown, const Descriptions& candidates) {
        result_.errors.push_back(layoutOf(L"option `" + shown + L"' is ambiguous; could be one of:", candidates));
    }

    // Exact matches; without one, every description with a name that begins with `name`.
    Descriptions longCandidates(std::wstring_view name) const {
        Descriptions candidates = withLongName([&](const std::wstring& candidate) { return candidate == name; });
        if (candidates.empty()) {
            candidates = withLongName([&](const std::wstring& candidate) { return candidate.starts_with(name); });
        }
        return candidates;
    }

    template <class Match>
    Descriptions withLongName(Match match) const {
        Descriptions candidates;
        for (const auto& option : table_) {
            if (std::any_of(option.longNames.begin(), option.longNames.end(), match)) candidates.push_back(&option);
        }
        return candidates;
    }

    // For each letter of the table, one candidate for every occurrence of it.
    static std::unordered_map<wchar_t, Descriptions> shortCandidatesOf(const std::vector<OptionDescription>& table) {
        std::unordered_map<wchar_t, Descriptions> candidates;
        for (const auto& option : table) {
            for (const wchar_t letter : option.shortLetters) candidates[letter].push_back(&option);
        }
        return candidates;
    }

    const std::vector<OptionDescription>& table_;
    const std::vector<std::wstring>& words_;
    const std::unordered_map<wchar_t, Descriptions> shortCandidates_;
    const Descriptions noCandidates_;
    std::size_t next_ = 0;  // the first word not yet examined or taken as an argument
    ParsedOptions result_;
};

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

std::wstring usageLayout(std::wstring_view headerLine, const std::vector<OptionDescription>& descriptions) {
    Descriptions all;
    for (const auto& option : descriptions) all.push_back(&option);
    return layoutOf(headerLine, all);
}

const std::wstring& usageText() {
    static const std::wstring text = usageLayout(header, options());
    return text;
}

std::wstring errorReport(const std::vector<std::wstring>& errors, const std::vector<std::wstring>& unrecognized) {
    std::wstring report;
    for (const auto& message : errors) report += message;
    for (const auto& word : unrecognized) report += L"unrecognized option `" + word + L"'\n";
    report += usageText();
    return report;
}

}  // namespace mosaicshrink
