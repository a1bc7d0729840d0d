// The tool's file input and output: the greymap read whole, the output file
// written from a byte producer, and the success line on standard output.
#pragma once

#include <string>

#include "byte_producer.hpp"

namespace mosaicshrink {

// An open file descriptor, closed when it goes out of scope or by close().
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return descriptor_; }
    void close();

private:
    int descriptor_;
};

// Opens `path` (as typed, byte for byte) with `flags` and mode 0666 under the
// umask, retrying when a signal interrupts the call; a failure is the file
// error of the open. A Ctrl-C that came before stops the run before the file
// is opened, and so before it is created or truncated.
int openFile(const std::wstring& path, int flags);

// The whole content of the file at `path`, which must be a regular file.
Bytes readWholeFile(const std::wstring& path);

// Creates or truncates the output file, appends every piece the producer
// hands over, and closes it; when the producer fails, what it had handed
// over is written out and the file closed before the failure goes on.
void writeOutputFile(const std::wstring& path, const ByteProducer& producer);

// Writes `line` and a line feed on standard output in the locale's encoding.
void writeStandardOutputLine(const std::wstring& line);

}  // namespace mosaicshrink
