// Camera raw files, converted by the outside program dcraw into "tmp.pgm".
#pragma once

#include <string>
#include <vector>

namespace mosaicshrink {

// The converter's argument vector: dcraw -D -6 -W -c INPUT, the input as typed.
std::vector<std::string> dcrawCommand(const std::wstring& inputName);

// Runs the converter with its output in "tmp.pgm" and waits for it. Its exit
// status is not examined; a converter killed by SIGINT or SIGQUIT ends the run
// as an interrupt.
void convertRaw(const std::wstring& inputName);

}  // namespace mosaicshrink
