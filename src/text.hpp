// Argument words as characters of the locale's encoding (LC_CTYPE), decoded
// without loss: a byte that does not decode becomes a stand-in character of
// its own, so that encoding the word again gives exactly the bytes typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mosaicshrink {

std::wstring decodeArgument(std::string_view bytes);

// The bytes typed, stand-ins included: for opening files and for argv.
std::string toPathBytes(std::wstring_view text);

// The text in the locale's encoding, or nothing when a character has none.
std::optional<std::string> encodeForOutput(std::wstring_view text);

// The text in the locale's encoding, leaving out what the encoding cannot hold.
std::string encodeForReport(std::wstring_view text);

// For text that is ASCII by construction (system error texts, fixed words).
std::wstring widen(std::string_view ascii);

}  // namespace mosaicshrink
