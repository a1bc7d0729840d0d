// The binary greymap ("P5") reader.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "byte_producer.hpp"

namespace mosaicshrink {

// Rows by columns samples in one row-major table, built once and only read.
class Greymap {
public:
    struct FreeSamples {
        void operator()(std::int64_t* samples) const { std::free(samples); }
    };
    using Samples = std::unique_ptr<std::int64_t[], FreeSamples>;

    Greymap(std::int64_t rows, std::int64_t columns, Samples samples)
        : rows_(rows), columns_(columns), samples_(std::move(samples)) {}

    std::int64_t rows() const { return rows_; }
    std::int64_t columns() const { return columns_; }
    std::int64_t at(std::int64_t row, std::int64_t column) const { return samples_[row * columns_ + column]; }
    // The table from (row, column) on, row-major.
    const std::int64_t* samplesFrom(std::int64_t row, std::int64_t column) const {
        return &samples_[row * columns_ + column];
    }

private:
    std::int64_t rows_;
    std::int64_t columns_;
    Samples samples_;
};

// Why the header could not be read: three lines, no final line feed.
struct ParseError {
    std::string text;
};

// The greymap, or the parse error of its header. Headers whose sample table
// cannot exist (a negative or overflowing count, more than memory holds)
// end the run with a Failure instead.
std::variant<Greymap, ParseError> readGreymap(const Bytes& bytes);

}  // namespace mosaicshrink
