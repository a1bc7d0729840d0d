// Writes a greymap that looks like a sensor's: a smooth scene plus a few bits
// of noise. Usage: make_greymap WIDTH HEIGHT BITS OUTPUT (BITS 8 or 16).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Streams the picture row by row after a P5 header, so one row is held in memory whatever the
// height, and starts the noise from a constant so that equal arguments give equal noise.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_greymap WIDTH HEIGHT BITS OUTPUT\n");
        return 2;
    }
    const long width = std::atol(argv[1]);
    const long height = std::atol(argv[2]);
    const bool wide = std::atoi(argv[3]) == 16;
    const double top = wide ? 16000.0 : 250.0;  // a 14-bit sensor, or an 8-bit one
    const int noiseBits = wide ? 5 : 2;

    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    std::fprintf(out, "P5\n%ld %ld\n%d\n", width, height, wide ? 65535 : 255);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * (wide ? 2 : 1));
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            // One xorshift step per pixel; the state must start non-zero, because zero would map
            // to itself and give no noise.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const double scene = 0.5 + 0.25 * std::sin(x * 0.002) * std::cos(y * 0.003) + 0.2 * x / width;
            const double site = (x % 2 == 0 && y % 2 == 0) ? 0.8 : (x % 2 == 1 && y % 2 == 1) ? 0.6 : 1.0;
            // The top bits of the state are the noise: 0 to 31 for 16-bit output, 0 to 3 for
            // 8-bit. The scene factor stays below 0.95, so 16-bit values stay below 15200 + 31 =
            // 15231 and fit in 14 bits.
            const auto value = static_cast<unsigned>(top * scene * site) + (state >> (64 - noiseBits));
            if (wide) {
                row[2 * x] = static_cast<unsigned char>(value >> 8);
                row[2 * x + 1] = static_cast<unsigned char>(value);
            } else {
                row[x] = static_cast<unsigned char>(value > 255 ? 255 : value);
            }
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
