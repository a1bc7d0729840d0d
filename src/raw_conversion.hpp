// Camera raw files, converted by the outside program dcraw into "tmp.pgm".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mosaicshrink {

inline constexpr char converterName[] = "dcraw";

// The converter's argument vector: dcraw -D -6 -W -c INPUT. The input goes as
// typed, except that a name dcraw would take for an option (one beginning
// with "-" or "+") is given as "./" and the name, the same file.
std::vector<std::string> dcrawCommand(const std::wstring& inputName);

// Runs the converter with its output in "tmp.pgm" and waits for it. Its exit
// status is not examined; a converter killed by SIGINT or SIGQUIT ends the run
// as an interrupt. Gives the errno of a converter that could not be started.
std::optional<int> convertRaw(const std::wstring& inputName);

// The note for a converter that could not be started: "dcraw: cannot run: "
// and the system's text for `errorNumber`.
std::string converterNotStarted(int errorNumber);

}  // namespace mosaicshrink
