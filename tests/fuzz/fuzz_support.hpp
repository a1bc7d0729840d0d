// Helpers of the fuzz targets: a broken property prints what broke and
// aborts, so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace mosaicshrink::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

// `detail` makes the text printed with a broken property, only then.
template <class Detail>
void require(bool holds, std::string_view what, const Detail& detail) {
    if (!holds) fail(what, detail());
}

// Wide text as printable ASCII, other characters as \x{...}.
inline std::string shown(std::wstring_view text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c >= 32 && c < 127 && c != L'\\') {
            out.push_back(static_cast<char>(c));
        } else if (c == L'\n') {
            out += "\\n";
        } else {
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

inline std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127 && byte != '\\') {
            out.push_back(c);
        } else if (byte == '\n') {
            out += "\\n";
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        }
    }
    return out;
}

}  // namespace mosaicshrink::fuzz
