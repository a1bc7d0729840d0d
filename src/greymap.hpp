// The binary greymap ("P5") reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "byte_producer.hpp"

namespace mosaicshrink {

// One sample as the greymap bytes hold it: one byte, or two bytes high byte first.
template <int SampleWidth>
std::int64_t sampleFromBytes(const std::uint8_t* bytes) {
    static_assert(SampleWidth == 1 || SampleWidth == 2);
    if constexpr (SampleWidth == 1) {
        return bytes[0];
    } else {
        return std::int64_t{bytes[0]} << 8 | bytes[1];
    }
}

// Rows by columns samples, read in place from the greymap bytes, which must
// outlive it. Positions that the data do not reach hold 0.
class Greymap {
public:
    // `data` holds whole samples of `sampleWidth` bytes (1 or 2), row-major, at most rows × columns of them.
    Greymap(std::int64_t rows, std::int64_t columns, std::span<const std::uint8_t> data, int sampleWidth);

    std::int64_t rows() const { return rows_; }
    std::int64_t columns() const { return columns_; }
    std::int64_t at(std::int64_t row, std::int64_t column) const;

    // For reading many samples straight from the bytes: rows [0, completeRows())
    // lie wholly within the data, rows from rowsWithData() on hold none of it.
    int sampleWidth() const { return sampleWidth_; }
    std::int64_t completeRows() const;
    std::int64_t rowsWithData() const;
    const std::uint8_t* rowBytes(std::int64_t row) const;

private:
    std::int64_t rows_;
    std::int64_t columns_;
    std::span<const std::uint8_t> data_;
    int sampleWidth_;
    std::int64_t samplesInData_;
};

// Why the header could not be read: three lines, no final line feed.
struct ParseError {
    std::string text;
};

// The greymap, or the parse error of its header. The greymap reads its
// samples from `bytes`. Headers that claim a sample count no greymap can
// have (negative, overflowing, beyond memory) end the run with a Failure.
std::variant<Greymap, ParseError> readGreymap(const Bytes& bytes);
std::variant<Greymap, ParseError> readGreymap(const Bytes&& bytes) = delete;  // would read freed bytes

}  // namespace mosaicshrink
