// The greymap reader on any bytes, checked against a header model of its own:
// the same greymap sample by sample, the same parse-error text, or a refusal
// of a header number or of the table size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "failure.hpp"
#include "fuzz_support.hpp"
#include "greymap.hpp"

namespace mosaicshrink::fuzz {
namespace {

// Larger greymaps are not checked: a header may claim far more samples than
// the fuzzer can visit.
constexpr std::uint64_t largestTable = std::uint64_t{1} << 16;

// A header that matched the grammar. Both counts are 0 or more, since number() accepts nothing
// above the int64 maximum. dataOffset is the first byte after the header and never exceeds the
// input size, which modelSample relies on when it subtracts.
struct ModelHeader {
    std::int64_t rows;
    std::int64_t columns;
    bool wide;
    std::size_t dataOffset;
};

// Where the header stops matching. An offset equal to the input size stands for the end of input,
// and the expected items keep the order in which modelErrorText prints them.
struct ModelMismatch {
    std::size_t offset;
    std::vector<std::string> expected;
};

// Carries no hint of which number it was, so checkTooLarge can test only the general form of the
// message.
struct ModelNumberTooLarge {};

using ModelOutcome = std::variant<ModelHeader, ModelMismatch, ModelNumberTooLarge>;

// Byte 160 counts besides the ASCII blanks, so it can separate two numbers or end the header.
bool whitespace(std::uint8_t byte) {
    return byte == 9 || byte == 10 || byte == 11 || byte == 12 || byte == 13 || byte == 32 || byte == 160;
}

bool digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The header grammar step by step; each step returns the outcome when it ends the header.
class ModelReader {
public:
    // Keeps a view, not a copy, so the input must outlive the reader. run() moves at_ and never
    // resets it: use a new reader for each input.
    explicit ModelReader(std::span<const std::uint8_t> input) : input_(input) {}

    // For "P5 3 2 255\n" this gives 2 rows, 3 columns, one byte a sample and dataOffset 11. The
    // first step that fails decides the outcome, so nothing after a mismatch or an oversized
    // number is looked at.
    ModelOutcome run() {
        if (atEnd() || input_[at_] != 'P') return ModelMismatch{at_, {"magic number"}};
        ++at_;
        if (atEnd() || input_[at_] != '5') return ModelMismatch{at_, {"\"5\""}};
        ++at_;
        // No digit may follow the magic number, so the list starts empty here. After width and
        // height another digit could have continued the number, hence "digit" in the later calls.
        if (auto stop = separator({})) return *stop;
        std::int64_t width = 0;
        if (auto stop = number("width", width)) return *stop;
        if (auto stop = separator({"digit"})) return *stop;
        std::int64_t height = 0;
        if (auto stop = number("height", height)) return *stop;
        if (auto stop = separator({"digit"})) return *stop;
        std::int64_t maximumGrey = 0;
        if (auto stop = number("maximum grey value", maximumGrey)) return *stop;
        // Exactly one whitespace byte ends the header. Calling separator() here would swallow
        // sample bytes that happen to look like blanks or a '#'.
        if (atEnd() || !whitespace(input_[at_])) return ModelMismatch{at_, {"digit", "space"}};
        return ModelHeader{height, width, maximumGrey >= 256, at_ + 1};
    }

private:
    bool atEnd() const { return at_ == input_.size(); }

    // Takes one or more blanks and comments in any mix, and returns nothing when the header may go
    // on.
    std::optional<ModelOutcome> separator(std::vector<std::string> before) {
        if (atEnd() || !(whitespace(input_[at_]) || input_[at_] == '#')) {
            before.push_back("\"#\"");
            before.push_back("space");
            return ModelMismatch{at_, before};
        }
        // Reset for each gap and left set by later blanks, so number() learns whether the gap just
        // passed held a comment anywhere.
        comment_ = false;
        while (!atEnd() && (whitespace(input_[at_]) || input_[at_] == '#')) {
            if (input_[at_] == '#') {
                while (!atEnd() && input_[at_] != '\n') ++at_;
                // Only a line feed closes a comment; a carriage return does not. A comment still
                // open at the end of input is a mismatch there, not at its '#'.
                if (atEnd()) return ModelMismatch{at_, {"lf new-line"}};
                comment_ = true;
            }
            // Steps over the blank, or over the line feed on which the comment loop stopped.
            ++at_;
        }
        return std::nullopt;
    }

    // Must follow separator(), because both the position and comment_ come from the gap before the
    // number.
    std::optional<ModelOutcome> number(const std::string& label, std::int64_t& value) {
        if (atEnd() || !digit(input_[at_])) {
            // The error text is compared whole, so the order of the items matters: a comment in
            // the gap puts "#" before space.
            return ModelMismatch{at_, comment_ ? std::vector<std::string>{"\"#\"", "space", label}
                                               : std::vector<std::string>{"space", "\"#\"", label}};
        }
        std::uint64_t sum = 0;
        bool tooLarge = false;
        for (; !atEnd() && digit(input_[at_]); ++at_) {
            // The flag has to stick, since a wrapped sum could look small again. Once it is set,
            // the short circuit leaves the sum alone and the loop only passes over the remaining
            // digits.
            tooLarge = tooLarge || __builtin_mul_overflow(sum, 10u, &sum) ||
                       __builtin_add_overflow(sum, static_cast<std::uint64_t>(input_[at_] - '0'), &sum);
        }
        // The sum is unsigned, so 9223372036854775808 gets through the loop without overflow and
        // is refused here, while one less is accepted.
        if (tooLarge || sum > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return ModelNumberTooLarge{};
        }
        value = static_cast<std::int64_t>(sum);
        return std::nullopt;
    }

    std::span<const std::uint8_t> input_;
    std::size_t at_ = 0;
    bool comment_ = false;
};

// Renders a byte as it appears between the quotes of the error text: 10 gives \n, 0 gives \NUL,
// and 200 gives \200, in decimal.
std::string shownByte(std::uint8_t byte) {
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",
                                          "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (byte < 32) return std::string("\\") + names[byte];
    if (byte == 127) return "\\DEL";
    if (byte > 127) return "\\" + std::to_string(byte);
    if (byte == '"' || byte == '\\') return std::string("\\") + static_cast<char>(byte);
    return std::string(1, static_cast<char>(byte));
}

struct LineColumn {
    std::int64_t line = 1;
    std::int64_t column = 1;
    bool operator==(const LineColumn&) const = default;
};

// A tab moves to the next column of the form 8k + 1: from 1, 3 or 8 to 9, and from 9 to 17. Other
// bytes, carriage return included, count one column each.
LineColumn advanced(LineColumn position, std::uint8_t byte) {
    if (byte == '\n') return {position.line + 1, 1};
    if (byte == '\t') return {position.line, position.column + 8 - (position.column - 1) % 8};
    return {position.line, position.column + 1};
}

std::string modelErrorText(std::span<const std::uint8_t> input, const ModelMismatch& mismatch) {
    LineColumn position;
    for (std::size_t i = 0; i < mismatch.offset; ++i) position = advanced(position, input[i]);
    std::string text = "\"Failed to parse PGM.\" (line " + std::to_string(position.line) + ", column " +
                       std::to_string(position.column) + "):\nunexpected ";
    text += mismatch.offset == input.size() ? "end of input" : "\"" + shownByte(input[mismatch.offset]) + "\"";
    text += "\nexpecting ";
    const auto& items = mismatch.expected;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Three items read as: digit, "#" or space. Two are joined by "or" alone.
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// Digits only, at least one, no leading zero.
std::optional<std::int64_t> decimal(const std::string& text) {
    // Eighteen digits always fit an int64, so the sum below cannot overflow.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The shape every parse error has, whatever the model says: three lines, and
// a position that some offset of the input, its end included, has.
void checkErrorShape(std::span<const std::uint8_t> input, const std::string& text) {
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    require(second != std::string::npos && text.find('\n', second + 1) == std::string::npos,
            "a parse error has exactly three lines", [&] { return shown(text); });
    const std::string positionLine = text.substr(0, first);
    const std::string prefix = "\"Failed to parse PGM.\" (line ";
    const std::string middle = ", column ";
    const std::string suffix = "):";
    const std::size_t comma = positionLine.find(middle);
    // Since require() aborts, the substr calls below can count on all three parts being there and
    // on their lengths not going negative.
    require(positionLine.starts_with(prefix) && positionLine.ends_with(suffix) && comma != std::string::npos,
            "the first line names the position", [&] { return shown(text); });
    const auto line = decimal(positionLine.substr(prefix.size(), comma - prefix.size()));
    const std::size_t columnStart = comma + middle.size();
    const auto column = decimal(positionLine.substr(columnStart, positionLine.size() - suffix.size() - columnStart));
    require(line && column && *line >= 1 && *column >= 1, "line and column are numbers from 1",
            [&] { return shown(text); });
    require(text.compare(first + 1, 11, "unexpected ") == 0, "the second line says what was unexpected",
            [&] { return shown(text); });
    require(text.compare(second + 1, 10, "expecting ") == 0, "the third line says what was expected",
            [&] { return shown(text); });

    LineColumn position;
    // Tested before any byte, so that an empty input still has the position 1, 1. A tab skips
    // columns: an input starting with one reaches column 9 next, and a reported column 5 on that
    // line would fail.
    bool reached = position == LineColumn{*line, *column};
    for (std::size_t i = 0; i < input.size() && !reached; ++i) {
        position = advanced(position, input[i]);
        reached = position == LineColumn{*line, *column};
    }
    require(reached, "the error position lies inside the input or just after it", [&] { return shown(text); });
}

// Wide samples are big-endian: bytes 1 and 2 make 258. If only the first byte of a pair is
// present, the whole sample is 0.
std::int64_t modelSample(std::span<const std::uint8_t> input, const ModelHeader& header, std::uint64_t index) {
    const std::size_t available = input.size() - header.dataOffset;
    const std::uint8_t* data = input.data() + header.dataOffset;
    if (header.wide) {
        return 2 * index + 1 < available ? data[2 * index] * 256 + data[2 * index + 1] : 0;
    }
    return index < available ? data[index] : 0;
}

// How the reader must take the sample count of a matching header: build the
// table (none), refuse it, or it is not tried as too large for the fuzzer.
enum class Refusal { none, negative, tooLarge, notTried };

Refusal tableRefusal(const ModelHeader& header) {
    std::uint64_t count = 0;
    const bool overflows = __builtin_mul_overflow(static_cast<std::uint64_t>(header.rows),
                                                  static_cast<std::uint64_t>(header.columns), &count);
    // The sign of the wrapped product is tested before the overflow. 4294967296 x 2147483648 is
    // 2^63 and counts as negative; 4294967296 x 4294967296 wraps to 0 and is too large.
    if (static_cast<std::int64_t>(count) < 0) return Refusal::negative;
    if (overflows) return Refusal::tooLarge;
    return count > largestTable ? Refusal::notTried : Refusal::none;
}

void checkTooLarge(const Failure& failure) {
    const auto* plain = std::get_if<PlainMessage>(&failure.reason());
    require(plain != nullptr && plain->text.starts_with(L"greymap ") &&
                plain->text.find(L" too large") != std::wstring::npos,
            "a header number or table too large is refused as such",
            [&] { return shown(renderMessage(failure.reason())); });
}

// The span must be the very buffer the greymap reads, because row addresses are compared below,
// not just contents.
void checkGreymap(std::span<const std::uint8_t> input, const ModelHeader& header, const Greymap& greymap) {
    require(greymap.rows() == header.rows && greymap.columns() == header.columns, "rows and columns of the header");
    const std::int64_t largest = header.wide ? 65535 : 255;
    std::uint64_t index = 0;
    // With zero columns the sample count is 0 whatever the height, so a header may claim an
    // enormous number of rows. The columns test keeps this loop from walking them.
    for (std::int64_t row = 0; row < greymap.rows() && greymap.columns() > 0; ++row) {
        for (std::int64_t column = 0; column < greymap.columns(); ++column, ++index) {
            const std::int64_t sample = greymap.at(row, column);
            require(sample >= 0 && sample <= largest, "every sample lies in the range of its width");
            require(sample == modelSample(input, header, index), "every sample is the one of the data, else 0");
        }
    }

    // The rows that the data cover whole or in part, and those rows read straight from the bytes.
    const std::uint64_t width = header.wide ? 2 : 1;
    // After the loops, index is the total number of samples. The division drops an odd last byte
    // of wide data, and the minimum ignores bytes beyond the table.
    const std::uint64_t present = std::min(index, (input.size() - header.dataOffset) / width);
    const auto columns = static_cast<std::uint64_t>(header.columns);
    // With 3 columns, 2 rows and 4 one-byte samples, 1 row is complete and 2 have data. Without
    // columns every row is complete and none has data, which also avoids dividing by zero.
    const auto complete = static_cast<std::int64_t>(columns == 0 ? header.rows : present / columns);
    const auto withData = static_cast<std::int64_t>(columns == 0 ? 0 : (present + columns - 1) / columns);
    require(greymap.completeRows() == complete && greymap.rowsWithData() == withData,
            "the rows that the data cover", [&] {
                return std::to_string(greymap.completeRows()) + " complete rows, " +
                       std::to_string(greymap.rowsWithData()) + " with data";
            });
    require(greymap.sampleWidth() == static_cast<int>(width), "the sample width follows the maximum grey value");
    // Only complete rows are read through their bytes, as a partly covered row would run past the
    // end of the data.
    for (std::int64_t row = 0; row < complete && columns > 0; ++row) {
        const std::uint8_t* bytes = greymap.rowBytes(row);
        require(bytes == input.data() + header.dataOffset + static_cast<std::uint64_t>(row) * columns * width,
                "a complete row is read in place");
        for (std::int64_t column = 0; column < header.columns; ++column) {
            const std::int64_t sample =
                header.wide ? sampleFromBytes<2>(bytes + 2 * column) : sampleFromBytes<1>(bytes + column);
            require(sample == greymap.at(row, column), "a complete row's bytes hold its samples");
        }
    }
}

}  // namespace
}  // namespace mosaicshrink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mosaicshrink;
    using namespace mosaicshrink::fuzz;
    const std::span<const std::uint8_t> input(data, size);
    // The model runs first because its header decides whether the reader is tried at all.
    const ModelOutcome model = ModelReader(input).run();
    const auto* header = std::get_if<ModelHeader>(&model);
    const Refusal refusal = header ? tableRefusal(*header) : Refusal::none;
    // Returning -1 tells libFuzzer not to add the input to the corpus.
    if (refusal == Refusal::notTried) return -1;

    // Declared outside the try block so that it outlives the result, whose rows point into it.
    const Bytes bytes(data, data + size);
    try {
        auto result = readGreymap(bytes);
        if (const auto* error = std::get_if<ParseError>(&result)) {
            // Checked ahead of the model, so a malformed message is reported as such even where
            // the model disagrees about the header.
            checkErrorShape(input, error->text);
            const auto* mismatch = std::get_if<ModelMismatch>(&model);
            require(mismatch != nullptr, "a parse error only for a header that does not match",
                    [&] { return shown(error->text); });
            const std::string expected = modelErrorText(input, *mismatch);
            require(error->text == expected, "the parse error text",
                    [&] { return "got:      " + shown(error->text) + "\nexpected: " + shown(expected); });
        } else {
            // Both tests are needed: refusal is also none when there is no header. A header with a
            // refused count must have thrown instead.
            require(header != nullptr && refusal == Refusal::none, "a greymap only for a header that matches");
            checkGreymap(bytes, *header, std::get<Greymap>(result));  // the bytes the greymap reads
        }
    } catch (const Failure& failure) {
        // An oversized header number leaves refusal at none, so it needs its own test here.
        if (std::holds_alternative<ModelNumberTooLarge>(model) || refusal == Refusal::tooLarge) {
            checkTooLarge(failure);
        } else {
            const auto* plain = std::get_if<PlainMessage>(&failure.reason());
            // A mismatch or an acceptable table also ends up here and fails on the first
            // condition, since neither may throw.
            require(refusal == Refusal::negative && plain != nullptr && plain->text == L"Negative range size",
                    "only a negative sample count is refused as a negative range",
                    [&] { return shown(renderMessage(failure.reason())); });
        }
    }
    return 0;
}
