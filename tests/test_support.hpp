// Helpers shared by the unit tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>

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

// A 16-bit greymap whose sample at (row, column) is sampleAt(row, column);
// the data stop after the first `present` samples (all of them by default).
// Its bytes live as long as the test program.
inline Greymap greymapOf(std::int64_t rows, std::int64_t columns,
                         const std::function<std::int64_t(std::int64_t row, std::int64_t column)>& sampleAt,
                         std::int64_t present = -1) {
    static std::deque<Bytes> keptBytes;
    const std::string header = "P5 " + std::to_string(columns) + " " + std::to_string(rows) + " 65535\n";
    Bytes& bytes = keptBytes.emplace_back(header.begin(), header.end());
    const std::int64_t count = present >= 0 ? present : rows * columns;
    for (std::int64_t index = 0; index < count; ++index) {
        const std::int64_t sample = sampleAt(index / columns, index % columns);
        bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    }
    return std::get<Greymap>(readGreymap(bytes));
}

}  // namespace mosaicshrink
