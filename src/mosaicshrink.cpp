// mosaicshrink: folds every cell of a camera sensor's colour-filter mosaic
// into one 16-bit RGB pixel and writes the result as a PNG file.

#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "failure.hpp"
#include "files.hpp"
#include "image_conversion.hpp"
#include "interrupt.hpp"
#include "options.hpp"
#include "raw_conversion.hpp"
#include "run_files.hpp"
#include "text.hpp"

namespace mosaicshrink {
namespace {

// The last path component of argv[0], as bytes. A view into argv, so that
// taking it asks for no memory before a failure could be reported.
std::string_view programNameOf(const char* argument0) {
    if (argument0 == nullptr) return "";
    const std::string_view path(argument0);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::wstring> argumentWords(int argc, char** argv) {
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i) words.push_back(decodeArgument(argv[i]));
    return words;
}

void runConversion(std::string_view programName, const std::vector<Flag>& flags,
                   const std::vector<std::wstring>& nonOptionWords) {
    const FileNames files = fileNames(nonOptionWords);
    if (!isPgm(files.input)) {
        // A converter that could not be started is named; the run goes on to the empty greymap.
        if (const auto startError = convertRaw(files.input)) writeNote(programName, converterNotStarted(*startError));
    }
    const Bytes greymapBytes = readWholeFile(pgmPath(files.input));
    writeOutputFile(files.output, pgmToPng(flags, greymapBytes));
    writeStandardOutputLine(L"output to: " + files.output);
}

void run(std::string_view programName, const std::vector<std::wstring>& words) {
    const ParsedOptions parsed = parseOptions(words);
    if (!parsed.flags.empty() && std::holds_alternative<Help>(parsed.flags.front())) {
        throw plainFailure(usageText());
    }
    if (!parsed.errors.empty() || !parsed.unrecognized.empty()) {
        throw Failure(UserError{errorReport(parsed.errors, parsed.unrecognized)});
    }
    runConversion(programName, parsed.flags, parsed.nonOptions);
}

}  // namespace
}  // namespace mosaicshrink

int main(int argc, char** argv) {
    using namespace mosaicshrink;
    const std::string_view programName = programNameOf(argc > 0 ? argv[0] : nullptr);
    std::setlocale(LC_CTYPE, "");
    installSignalHandling();
    try {
        run(programName, argumentWords(argc, argv));
        // Flush failures are ignored here; a Ctrl-C that cut the flush short is not.
        std::fflush(stdout);
        std::fflush(stderr);
        stopIfInterrupted();
    } catch (const Failure& failure) {
        reportFailure(programName, failure);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(programName);
    }
    return 0;
}
