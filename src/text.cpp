#include "text.hpp"

#include <climits>
#include <cwchar>

namespace mosaicshrink {
namespace {

// Stand-ins for undecodable bytes 0x80 to 0xFF: the low surrogates U+DC80 to
// U+DCFF, which no multibyte decoder yields and no encoder accepts.
// (Bytes below 0x80 decode in every encoding the C library offers.)
constexpr wchar_t standInBase = 0xDC00;

bool isStandIn(wchar_t c) { return c >= standInBase + 0x80 && c <= standInBase + 0xFF; }

// The character's bytes in the locale's encoding, or nothing.
std::optional<std::string> encodeCharacter(wchar_t c) {
    if (isStandIn(c)) return std::nullopt;
    char buffer[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(buffer, c, &state);
    if (length == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(buffer, length);
}

}  // namespace

std::wstring decodeArgument(std::string_view bytes) {
    std::wstring text;
    std::mbstate_t state{};
    while (!bytes.empty()) {
        wchar_t c = 0;
        const std::size_t length = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            // Invalid or cut short: the first byte stands for itself.
            text.push_back(standInBase + static_cast<unsigned char>(bytes.front()));
            bytes.remove_prefix(1);
            state = std::mbstate_t{};
        } else {
            text.push_back(c);
            bytes.remove_prefix(length == 0 ? 1 : length);
        }
    }
    return text;
}

std::string toPathBytes(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t c : text) {
        if (isStandIn(c)) {
            bytes.push_back(static_cast<char>(c - standInBase));
        } else if (const auto encoded = encodeCharacter(c)) {
            bytes += *encoded;
        }
    }
    return bytes;
}

std::optional<std::string> encodeForOutput(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t c : text) {
        const auto encoded = encodeCharacter(c);
        if (!encoded) return std::nullopt;
        bytes += *encoded;
    }
    return bytes;
}

std::string encodeForReport(std::wstring_view text) {
    std::string bytes;
    for (const wchar_t c : text) {
        if (const auto encoded = encodeCharacter(c)) bytes += *encoded;
    }
    return bytes;
}

std::wstring widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace mosaicshrink
