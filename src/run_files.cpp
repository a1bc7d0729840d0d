/*
 * Settles a run's file names from words alone, opening nothing. The ending test knows just two
 * spellings, so "x.Pgm" is taken for a raw file.
 */
#include "run_files.hpp"

#include "failure.hpp"

namespace mosaicshrink {

FileNames fileNames(const std::vector<std::wstring>& nonOptionWords) {
    if (nonOptionWords.empty()) throw plainFailure(L"no input file");
    return {nonOptionWords[0], nonOptionWords.size() > 1 ? nonOptionWords[1] : L"output.png"};
}

bool isPgm(const std::wstring& name) { return name.ends_with(L".pgm") || name.ends_with(L".PGM"); }

std::wstring pgmPath(const std::wstring& inputName) { return isPgm(inputName) ? inputName : intermediateGreymap; }

}  // namespace mosaicshrink
