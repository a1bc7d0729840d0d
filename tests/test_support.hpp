// Helpers shared by the unit tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "failure.hpp"
#include "greymap.hpp"

namespace mosaicshrink {

// The message of the failure that `action` ends with, or "no failure".
inline std::wstring failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return renderMessage(failure.reason());
    }
    return L"no failure";
}

// A greymap whose sample at (row, column) is sampleAt(row, column).
inline Greymap greymapOf(std::int64_t rows, std::int64_t columns,
                         const std::function<std::int64_t(std::int64_t row, std::int64_t column)>& sampleAt) {
    const auto count = static_cast<std::size_t>(rows * columns);
    Greymap::Samples samples(static_cast<std::int64_t*>(std::calloc(count == 0 ? 1 : count, sizeof(std::int64_t))));
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column) samples[row * columns + column] = sampleAt(row, column);
    }
    return Greymap(rows, columns, std::move(samples));
}

}  // namespace mosaicshrink
