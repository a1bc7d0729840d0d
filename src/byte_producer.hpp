// How the PNG reaches the output file: a producer is a deferred computation
// that, once started, hands its bytes to a sink in file order, piece by piece.
// Nothing of its work happens before the output file is open.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "memory.hpp"

namespace mosaicshrink {

// Bytes(n) and resize(n) leave the new bytes unset: they are for buffers
// that are filled next. Bytes(n, value) fills.
using Bytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;
using ByteProducer = std::function<void(const ByteSink&)>;

}  // namespace mosaicshrink
