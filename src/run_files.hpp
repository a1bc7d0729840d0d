// Which files a run reads and writes.
#pragma once

#include <string>
#include <vector>

namespace mosaicshrink {

// Where the converter leaves its greymap: the current directory.
inline constexpr wchar_t intermediateGreymap[] = L"tmp.pgm";

struct FileNames {
    std::wstring input;
    std::wstring output;
};

// The first non-option word names the input, the second the output
// ("output.png" by default); further words are ignored.
FileNames fileNames(const std::vector<std::wstring>& nonOptionWords);

// Whether the input is a greymap already, by its ".pgm" or ".PGM" ending.
bool isPgm(const std::wstring& name);

// The greymap to read: the input itself, or what the converter wrote.
std::wstring pgmPath(const std::wstring& inputName);

}  // namespace mosaicshrink
