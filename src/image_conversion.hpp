// From the flags and the greymap bytes to the bytes of the PNG file.
#pragma once

#include <vector>

#include "byte_producer.hpp"
#include "options.hpp"

namespace mosaicshrink {

// Nothing happens until the producer is started; it refers to `flags` and
// `greymapBytes`, which must outlive it.
ByteProducer pgmToPng(const std::vector<Flag>& flags, const Bytes& greymapBytes);

}  // namespace mosaicshrink
