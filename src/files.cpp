/*
 * Moves whole files and producer output through raw POSIX calls, and turns each failed call into a
 * Failure that carries the path and an operation word. Reading checks the file type first, then
 * fills a buffer of the size that fstat gave. Writing runs the producer against an OutputFile,
 * which gathers small pieces in a buffer and passes large ones straight through. Interrupted calls
 * are repeated after a look for Ctrl-C, so signals that do not end the run lose no data. The
 * success line goes through stdio instead.
 */
#include "files.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

#include "failure.hpp"
#include "interrupt.hpp"
#include "memory.hpp"
#include "text.hpp"

namespace mosaicshrink {
namespace {

// Operation words of file-error reports.
constexpr char openOperation[] = "openBinaryFile";
constexpr char sizeOperation[] = "hFileSize";
constexpr char readOperation[] = "hGetBuf";
constexpr char writeOperation[] = "hPutBuf";
constexpr char closeOperation[] = "hClose";
constexpr char standardOutputOperation[] = "hPutStr";

// Large reads and writes go in pieces of this size, so that Ctrl-C is seen between them.
constexpr std::size_t transferPiece = std::size_t{16} << 20;
constexpr std::size_t outputBufferSize = std::size_t{64} << 10;

// Closes a descriptor that is only read from; nothing can be lost there.
class ReadDescriptor {
public:
    explicit ReadDescriptor(int descriptor) : descriptor_(descriptor) {}
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    ~ReadDescriptor() { ::close(descriptor_); }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// The output file with its write buffer.
class OutputFile {
public:
    // O_TRUNC is left out because only a regular file is to be emptied, which fstat must establish
    // first. With O_NONBLOCK, opening a pipe that has no reader fails with ENXIO instead of
    // hanging.
    explicit OutputFile(const std::wstring& path)
        : path_(path), descriptor_(openFile(path, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK)) {
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(descriptor_, 0) != 0)) {
            // errno is saved because close may overwrite it. The close is needed here: a
            // constructor that throws gets no destructor call.
            const int error = errno;
            ::close(descriptor_);
            throw fileFailure(path, openOperation, error);
        }
        buffer_.reserve(outputBufferSize);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    // Pieces reach the file in the order of the calls. With 60 KiB buffered, a 10 KiB piece would
    // make 70 KiB, so the buffer is written first and the piece then starts a new one. A piece of
    // 64 KiB or more finds the buffer empty, since even one buffered byte pushes the sum over the
    // limit.
    void append(std::span<const std::uint8_t> piece) {
        stopIfInterrupted();
        if (buffer_.size() + piece.size() > outputBufferSize) writeBuffer();
        if (piece.size() >= outputBufferSize) {
            writeAll(piece);
        } else {
            buffer_.insert(buffer_.end(), piece.begin(), piece.end());
        }
    }

    void close() {
        writeBuffer();
        // The descriptor is given up before the call, so the destructor cannot close it a second
        // time when this throws. EINTR is not treated as a failure, and the close is not repeated:
        // the number may already belong to another file.
        const int descriptor = std::exchange(descriptor_, -1);
        if (::close(descriptor) != 0 && errno != EINTR) throw fileFailure(path_, closeOperation, errno);
    }

    // After a failure elsewhere: keep what was handed over, as far as it can be written.
    void closeAfterFailure() noexcept {
        try {
            writeAll(buffer_);
        } catch (const Failure&) {
            // The failure that is already on its way is the one reported.
        }
        ::close(std::exchange(descriptor_, -1));
    }

private:
    void writeBuffer() {
        writeAll(buffer_);
        buffer_.clear();
    }

    void writeAll(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            // A write may take fewer bytes than offered; the loop goes on with the rest.
            const ssize_t written = ::write(descriptor_, bytes.data(), std::min(bytes.size(), transferPiece));
            if (written >= 0) {
                bytes = bytes.subspan(static_cast<std::size_t>(written));
            } else if (errno == EAGAIN) {
                waitUntilWritable();
            } else if (errno == EINTR) {
                stopIfInterrupted();
            } else {
                throw fileFailure(path_, writeOperation, errno);
            }
        }
    }

    // The file was opened without blocking; a pipe or device that is full is waited for.
    void waitUntilWritable() {
        // The wait has no time limit. An error on the descriptor also ends it, and the repeated
        // write then reports that error.
        pollfd request{descriptor_, POLLOUT, 0};
        while (::poll(&request, 1, -1) < 0) {
            if (errno != EINTR) throw fileFailure(path_, writeOperation, errno);
            stopIfInterrupted();
        }
    }

    std::wstring path_;
    int descriptor_;
    Bytes buffer_;
};

}  // namespace

int openFile(const std::wstring& path, int flags) {
    const std::string bytes = toPathBytes(path);
    for (;;) {
        const int descriptor = ::open(bytes.c_str(), flags, 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EINTR) throw fileFailure(path, openOperation, errno);
        stopIfInterrupted();
    }
}

Bytes readWholeFile(const std::wstring& path) {
    // O_NONBLOCK keeps the open of a pipe without a writer from hanging, so that the type check
    // below is reached.
    const ReadDescriptor file(openFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw fileFailure(path, sizeOperation, errno);
    // A directory can be opened for reading, so it is turned away here, under the operation word
    // of the open.
    if (S_ISDIR(status.st_mode)) throw Failure(FileError{path, openOperation, "inappropriate type", "is a directory"});
    if (!S_ISREG(status.st_mode))
        throw Failure(FileError{path, sizeOperation, "inappropriate type", "not a regular file"});

    Bytes bytes;
    try {
        bytes = largeBuffer<std::uint8_t>(static_cast<std::size_t>(status.st_size));
    } catch (const std::bad_alloc&) {
        throw fileFailure(path, readOperation, ENOMEM);
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        stopIfInterrupted();
        const ssize_t count =
            ::read(file.get(), bytes.data() + filled, std::min(bytes.size() - filled, transferPiece));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw fileFailure(path, readOperation, errno);
        if (count == 0) break;  // the file shrank since its size was taken
        filled += static_cast<std::size_t>(count);
    }
    // Cuts the buffer to what was read. Bytes added to the file after fstat are not picked up.
    bytes.resize(filled);
    return bytes;
}

void writeOutputFile(const std::wstring& path, const ByteProducer& producer) {
    OutputFile file(path);
    try {
        producer([&file](std::span<const std::uint8_t> piece) { file.append(piece); });
    } catch (...) {
        file.closeAfterFailure();
        throw;
    }
    // Outside the try block: a failure of the last write or of the close is itself the one to
    // report, and the destructor closes whatever is still open.
    file.close();
}

void writeStandardOutputLine(const std::wstring& line) {
    const std::wstring standardOutput = L"<stdout>";
    const auto encoded = encodeForOutput(line);
    if (!encoded) {
        throw Failure(FileError{standardOutput, standardOutputOperation, "invalid argument", "invalid character"});
    }
    const std::string text = *encoded + "\n";
    // Cleared so that a stale error number is not taken for the cause of a failed write.
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!std::ferror(stdout)) return;
    const int error = errno;
    // An interrupt takes precedence over the write error, whose number was copied before this call
    // could change it.
    stopIfInterrupted();
    if (error == EPIPE) throw Failure(BrokenPipe{});
    throw fileFailure(standardOutput, standardOutputOperation, error);
}

}  // namespace mosaicshrink
