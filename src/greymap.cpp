#include "greymap.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "failure.hpp"
#include "interrupt.hpp"

namespace mosaicshrink {
namespace {

// Long runs of header bytes are taken in blocks of this size, with a look for Ctrl-C between them.
constexpr std::size_t blockSize = std::size_t{1} << 18;

// Items of the "expecting" line.
constexpr std::string_view magicItem = "magic number";
constexpr std::string_view fiveItem = "\"5\"";
constexpr std::string_view hashItem = "\"#\"";
constexpr std::string_view spaceItem = "space";
constexpr std::string_view digitItem = "digit";
constexpr std::string_view lineFeedItem = "lf new-line";

constexpr std::array<std::string_view, 32> controlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",  "n",   "v",   "f",  "r",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

bool isWhitespace(std::uint8_t byte) { return (byte >= 9 && byte <= 13) || byte == 32 || byte == 160; }

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool startsSeparator(std::uint8_t byte) { return isWhitespace(byte) || byte == '#'; }

// Where the header stopped matching, and what could have stood there.
struct Mismatch {
    std::size_t offset;
    std::vector<std::string_view> expected;
};

struct Header {
    std::int64_t rows;
    std::int64_t columns;
    std::int64_t maximumGrey;
    std::size_t dataOffset;
};

// The end of the run of bytes from `from` on that `accepts` takes.
template <class Accepts>
std::size_t runEnd(const Bytes& bytes, std::size_t from, Accepts accepts) {
    std::size_t at = from;
    while (at < bytes.size()) {
        const std::size_t blockEnd = std::min(bytes.size(), at + blockSize);
        while (at < blockEnd && accepts(bytes[at])) ++at;
        if (at < blockEnd) break;
        stopIfInterrupted();
    }
    return at;
}

// The decimal value of a run of digits, or nothing from 2^63 on; never a value cut to 64 bits.
std::optional<std::int64_t> decimalValue(const std::uint8_t* digits, std::size_t count) {
    const std::uint8_t* end = digits + count;
    digits = std::find_if(digits, end, [](std::uint8_t digit) { return digit != '0'; });
    // Up to 19 significant digits the sum cannot wrap in 64 unsigned bits.
    if (end - digits > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (; digits != end; ++digits) value = value * 10 + (*digits - '0');
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// The header grammar, one step after another; a mismatch is thrown and becomes the parse error.
class HeaderReader {
public:
    explicit HeaderReader(const Bytes& bytes) : bytes_(bytes) {}

    Header run() && {
        expectByte('P', magicItem);
        expectByte('5', fiveItem);
        bool comment = separatorRun({});
        const std::int64_t width = number(comment, "width", L"greymap width too large");
        comment = separatorRun({digitItem});
        const std::int64_t height = number(comment, "height", L"greymap height too large");
        comment = separatorRun({digitItem});
        const std::int64_t maximumGrey = number(comment, "maximum grey value", L"greymap maximum grey value too large");
        // Exactly one whitespace byte: the samples may begin with whitespace too.
        if (atEnd() || !isWhitespace(current())) throw Mismatch{offset_, {digitItem, spaceItem}};
        ++offset_;
        return {height, width, maximumGrey, offset_};
    }

private:
    bool atEnd() const { return offset_ == bytes_.size(); }
    std::uint8_t current() const { return bytes_[offset_]; }

    void expectByte(std::uint8_t byte, std::string_view item) {
        if (atEnd() || current() != byte) throw Mismatch{offset_, {item}};
        ++offset_;
    }

    // Whitespace runs and comments, at least one of them; tells whether a comment was among them.
    // `before` are the items that could have continued what came before the run.
    bool separatorRun(std::vector<std::string_view> before) {
        if (atEnd() || !startsSeparator(current())) {
            before.insert(before.end(), {hashItem, spaceItem});
            throw Mismatch{offset_, std::move(before)};
        }
        bool comment = false;
        while (!atEnd() && startsSeparator(current())) {
            if (current() == '#') {
                skipComment();
                comment = true;
            } else {
                offset_ = runEnd(bytes_, offset_, isWhitespace);
            }
        }
        return comment;
    }

    // Everything up to and including the next line feed.
    void skipComment() {
        offset_ = runEnd(bytes_, offset_ + 1, [](std::uint8_t byte) { return byte != '\n'; });
        if (atEnd()) throw Mismatch{offset_, {lineFeedItem}};
        ++offset_;
    }

    std::int64_t number(bool afterComment, std::string_view label, const wchar_t* tooLarge) {
        if (atEnd() || !isDigit(current())) {
            throw Mismatch{offset_, afterComment ? std::vector{hashItem, spaceItem, label}
                                                 : std::vector{spaceItem, hashItem, label}};
        }
        const std::size_t start = offset_;
        offset_ = runEnd(bytes_, offset_, isDigit);
        const auto value = decimalValue(bytes_.data() + start, offset_ - start);
        if (!value) throw plainFailure(tooLarge);
        return *value;
    }

    const Bytes& bytes_;
    std::size_t offset_ = 0;
};

struct Position {
    std::int64_t line = 1;
    std::int64_t column = 1;
};

// The position after the first `offset` bytes.
Position positionAt(const Bytes& bytes, std::size_t offset) {
    Position position;
    for (std::size_t start = 0; start < offset; start += blockSize) {
        stopIfInterrupted();
        const std::size_t end = std::min(offset, start + blockSize);
        for (std::size_t at = start; at < end; ++at) {
            if (bytes[at] == '\n') {
                ++position.line;
                position.column = 1;
            } else if (bytes[at] == '\t') {
                position.column += 8 - (position.column - 1) % 8;
            } else {
                ++position.column;
            }
        }
    }
    return position;
}

std::string shownByte(std::uint8_t byte) {
    if (byte == '"') return "\\\"";
    if (byte == '\\') return "\\\\";
    if (byte < controlNames.size()) return "\\" + std::string(controlNames[byte]);
    if (byte == 127) return "\\DEL";
    if (byte > 127) return "\\" + std::to_string(byte);
    return std::string(1, static_cast<char>(byte));
}

// One item alone, "a or b", "a, b or c": each item once, at its first place.
std::string joinedItems(const std::vector<std::string_view>& items) {
    std::vector<std::string_view> distinct;
    for (const auto item : items) {
        if (std::find(distinct.begin(), distinct.end(), item) == distinct.end()) distinct.push_back(item);
    }
    std::string text;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (i > 0) text += i + 1 == distinct.size() ? " or " : ", ";
        text += distinct[i];
    }
    return text;
}

std::string parseErrorText(const Bytes& bytes, const Mismatch& mismatch) {
    const Position position = positionAt(bytes, mismatch.offset);
    const std::string unexpected =
        mismatch.offset == bytes.size() ? "end of input" : "\"" + shownByte(bytes[mismatch.offset]) + "\"";
    return "\"Failed to parse PGM.\" (line " + std::to_string(position.line) + ", column " +
           std::to_string(position.column) + "):\nunexpected " + unexpected + "\nexpecting " +
           joinedItems(mismatch.expected);
}

std::variant<Header, ParseError> parsedHeader(const Bytes& bytes) {
    try {
        return HeaderReader(bytes).run();
    } catch (const Mismatch& mismatch) {
        return ParseError{parseErrorText(bytes, mismatch)};
    }
}

Failure greymapTooLarge(std::int64_t rows, std::int64_t columns) {
    return plainFailure(L"greymap too large: " + std::to_wstring(rows) + L" rows by " + std::to_wstring(columns) +
                        L" columns");
}

// The most samples a header may claim: as many 8-byte entries as the address
// space and the machine's physical memory hold. Samples beyond the data read
// as 0, so without a limit a tiny file with a lying header would have the
// tool compress terabytes of zeros.
std::uint64_t sampleLimit() {
    std::uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(std::int64_t);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        const auto perPage = static_cast<std::uint64_t>(pageSize) / sizeof(std::int64_t);
        if (static_cast<std::uint64_t>(pages) <= limit / std::max<std::uint64_t>(perPage, 1)) {
            limit = static_cast<std::uint64_t>(pages) * perPage;
        }
    }
    return limit;
}

// rows × columns; a count that no greymap can have ends the run.
std::uint64_t sampleCount(std::int64_t rows, std::int64_t columns) {
    const auto unsignedRows = static_cast<std::uint64_t>(rows);
    const auto unsignedColumns = static_cast<std::uint64_t>(columns);
    const std::uint64_t wrapped = unsignedRows * unsignedColumns;
    if (static_cast<std::int64_t>(wrapped) < 0) throw plainFailure(L"Negative range size");
    const bool overflows = unsignedColumns != 0 && wrapped / unsignedColumns != unsignedRows;
    if (overflows || wrapped > sampleLimit()) throw greymapTooLarge(rows, columns);
    return wrapped;
}

}  // namespace

Greymap::Greymap(std::int64_t rows, std::int64_t columns, std::span<const std::uint8_t> data, int sampleWidth)
    : rows_(rows),
      columns_(columns),
      data_(data),
      sampleWidth_(sampleWidth),
      samplesInData_(static_cast<std::int64_t>(data.size()) / sampleWidth) {
    assert(sampleWidth == 1 || sampleWidth == 2);
    assert(data.size() % static_cast<std::size_t>(sampleWidth) == 0);
}

std::int64_t Greymap::at(std::int64_t row, std::int64_t column) const {
    const std::int64_t index = row * columns_ + column;
    if (index >= samplesInData_) return 0;
    const std::uint8_t* bytes = data_.data() + index * sampleWidth_;
    return sampleWidth_ == 1 ? sampleFromBytes<1>(bytes) : sampleFromBytes<2>(bytes);
}

std::int64_t Greymap::completeRows() const { return columns_ == 0 ? rows_ : samplesInData_ / columns_; }

std::int64_t Greymap::rowsWithData() const {
    return columns_ == 0 ? 0 : (samplesInData_ + columns_ - 1) / columns_;
}

const std::uint8_t* Greymap::rowBytes(std::int64_t row) const {
    assert(row < completeRows());
    return data_.data() + row * columns_ * sampleWidth_;
}

std::variant<Greymap, ParseError> readGreymap(const Bytes& bytes) {
    auto parsed = parsedHeader(bytes);
    if (auto* error = std::get_if<ParseError>(&parsed)) return std::move(*error);
    const Header& header = std::get<Header>(parsed);

    const std::uint64_t count = sampleCount(header.rows, header.columns);
    const int sampleWidth = header.maximumGrey >= 256 ? 2 : 1;
    // The data region: whole samples only; a lone last byte and whatever follows the samples are ignored.
    const std::uint64_t available = (bytes.size() - header.dataOffset) / static_cast<std::uint64_t>(sampleWidth);
    const std::uint64_t present = std::min(count, available);
    const std::span<const std::uint8_t> data(bytes.data() + header.dataOffset,
                                             present * static_cast<std::uint64_t>(sampleWidth));
    return Greymap(header.rows, header.columns, data, sampleWidth);
}

}  // namespace mosaicshrink
