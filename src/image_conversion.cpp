/*
 * Builds a producer that, once started, parses the greymap, derives the cell side from the filter
 * and streams a PNG with one pixel per whole cell.
 */
#include "image_conversion.hpp"

#include "failure.hpp"
#include "filter_pattern.hpp"
#include "greymap.hpp"
#include "pixel_values.hpp"
#include "png_writer.hpp"
#include "text.hpp"

namespace mosaicshrink {
namespace {

Greymap parsedGreymap(const Bytes& bytes) {
    auto parsed = readGreymap(bytes);
    if (const auto* error = std::get_if<ParseError>(&parsed)) {
        throw plainFailure(L"ignore convert because: " + widen(error->text));
    }
    return std::get<Greymap>(std::move(parsed));
}

}  // namespace

ByteProducer pgmToPng(const std::vector<Flag>& flags, const Bytes& greymapBytes) {
    return [&flags, &greymapBytes](const ByteSink& sink) {
        // Parsed before the filter is looked at, so a bad header is reported ahead of a bad
        // filter.
        const Greymap greymap = parsedGreymap(greymapBytes);
        const std::wstring filter = filterString(flags);
        const std::int64_t side = cellSide(filter);
        // Division drops incomplete cells at the right and bottom edges: 4001 columns with side 2
        // give 2000 pixels.
        const std::int64_t width = greymap.columns() / side;
        const std::int64_t height = greymap.rows() / side;
        const auto pixels = [&]() -> PixelFill {
            // Made anew on each call, because lookups fill in the map's cell.
            ColorMap colors(filter, side);
            return [values = PixelValues(greymap, colors, side, width, height)](
                       std::int64_t firstPixel, std::span<std::uint16_t> channelValues) {
                values.fill(firstPixel, channelValues);
            };
        };
        encodeRgbPng(width, height, pixels)(sink);
    };
}

}  // namespace mosaicshrink
