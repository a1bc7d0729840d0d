#include "pixel_values.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

#include "failure.hpp"

namespace mosaicshrink {

std::uint16_t channelValue(std::int64_t sum, std::int64_t count) {
    assert(sum >= 0 && count >= 1);  // so the division's truncation is the floor
    return static_cast<std::uint16_t>(sum / count);
}

PixelValues::Channel::Channel(Color color, std::span<const CellOffset> offsets, ColorMap& colors,
                              const Greymap& greymap)
    : sites_(photositesOf(color, offsets, colors)),
      count_(static_cast<std::int64_t>(sites_.size())),
      shift_(std::has_single_bit(sites_.size()) ? std::countr_zero(sites_.size()) : -1) {
    if (sites_.empty()) throw plainFailure(L"not contain color");
    for (const CellOffset& site : sites_) {
        siteOffsets_.push_back((site.row * greymap.columns() + site.column) * greymap.sampleWidth());
    }
}

// Bayer filters give every colour a power-of-two count, whose division is a shift.
std::uint16_t PixelValues::Channel::mean(std::int64_t sum) const {
    return shift_ >= 0 ? static_cast<std::uint16_t>(sum >> shift_) : channelValue(sum, count_);
}

std::uint16_t PixelValues::Channel::valueAt(const Greymap& greymap, std::int64_t row, std::int64_t column) const {
    return mean(sampleSum(greymap, row, column, sites_));
}

// One pass along the row for each colour, so that the number of its samples
// is decided once per row. Bayer filters give each colour one or two
// samples of a cell, read without a loop.
template <int SampleWidth>
void PixelValues::Channel::fillFromBytes(const std::uint8_t* cell, std::int64_t cellBytes, std::uint16_t* values,
                                         std::size_t count) const {
    const auto sample = [](const std::uint8_t* at) { return sampleFromBytes<SampleWidth>(at); };
    if (count_ == 1) {
        const std::uint8_t* site = cell + siteOffsets_[0];
        for (std::size_t n = 0; n < count; ++n, site += cellBytes) {
            values[3 * n] = static_cast<std::uint16_t>(sample(site));
        }
    } else if (count_ == 2) {
        const std::uint8_t* first = cell + siteOffsets_[0];
        const std::int64_t second = siteOffsets_[1] - siteOffsets_[0];
        for (std::size_t n = 0; n < count; ++n, first += cellBytes) {
            values[3 * n] = static_cast<std::uint16_t>((sample(first) + sample(first + second)) >> 1);
        }
    } else {
        for (std::size_t n = 0; n < count; ++n, cell += cellBytes) {
            values[3 * n] = mean(sampleSum<SampleWidth>(cell, siteOffsets_));
        }
    }
}

// Red first: its lookups examine every letter, so an invalid one is met
// before any colour is found missing; then green, then blue.
PixelValues::PixelValues(const Greymap& greymap, ColorMap& colors, std::int64_t side, std::int64_t width,
                         std::int64_t height)
    : greymap_(&greymap),
      side_(side),
      width_(width),
      firstRowWithoutData_(std::min(height, (greymap.rowsWithData() + side - 1) / side)),
      channels_([&] {
          const std::vector<CellOffset> offsets = cellOffsets(side);
          Channel red(Color::Red, offsets, colors, greymap);
          Channel green(Color::Green, offsets, colors, greymap);
          Channel blue(Color::Blue, offsets, colors, greymap);
          return std::array<Channel, 3>{std::move(red), std::move(green), std::move(blue)};
      }()) {
    assert(width >= 1 && height >= 1);
}

void PixelValues::fill(std::int64_t firstPixel, std::span<std::uint16_t> values) const {
    assert(values.size() % 3 == 0);
    const auto count = static_cast<std::int64_t>(values.size() / 3);
    // Cells that lie wholly past the data hold only zeros.
    const std::int64_t withData = std::clamp(firstRowWithoutData_ * width_ - firstPixel, std::int64_t{0}, count);
    std::fill(values.begin() + 3 * withData, values.end(), 0);

    std::int64_t y = firstPixel / width_;
    std::int64_t x = firstPixel % width_;
    for (std::int64_t done = 0; done < withData; ++y, x = 0) {
        const std::int64_t run = std::min(width_ - x, withData - done);
        fillRow(y, x, values.subspan(static_cast<std::size_t>(3 * done), static_cast<std::size_t>(3 * run)));
        done += run;
    }
}

void PixelValues::fillRow(std::int64_t y, std::int64_t firstX, std::span<std::uint16_t> values) const {
    if ((y + 1) * side_ <= greymap_->completeRows()) {
        if (greymap_->sampleWidth() == 1) {
            fillRowFromBytes<1>(y, firstX, values);
        } else {
            fillRowFromBytes<2>(y, firstX, values);
        }
        return;
    }
    // The cells where the data end: each sample is looked for in the data.
    const auto& [red, green, blue] = channels_;
    const std::int64_t row = y * side_;
    std::int64_t column = firstX * side_;
    for (std::size_t n = 0; n < values.size(); n += 3, column += side_) {
        values[n] = red.valueAt(*greymap_, row, column);
        values[n + 1] = green.valueAt(*greymap_, row, column);
        values[n + 2] = blue.valueAt(*greymap_, row, column);
    }
}

template <int SampleWidth>
void PixelValues::fillRowFromBytes(std::int64_t y, std::int64_t firstX, std::span<std::uint16_t> values) const {
    const std::int64_t cellBytes = side_ * SampleWidth;
    const std::uint8_t* firstCell = greymap_->rowBytes(y * side_) + firstX * cellBytes;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        channels_[c].fillFromBytes<SampleWidth>(firstCell, cellBytes, values.data() + c, values.size() / 3);
    }
}

}  // namespace mosaicshrink
