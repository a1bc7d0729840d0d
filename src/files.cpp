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
#include "text.hpp"

namespace mosaicshrink {
namespace {

// Operation words of file-error reports: the name of the call that failed.
constexpr char openOperation[] = "openBinaryFile";
constexpr char sizeOperation[] = "fstat";
constexpr char readOperation[] = "read";
constexpr char writeOperation[] = "write";
constexpr char waitOperation[] = "poll";
constexpr char closeOperation[] = "close";
constexpr char encodeOperation[] = "wcrtomb";
constexpr char standardOutputOperation[] = "fwrite";

// Large reads and writes go in pieces of this size, so that Ctrl-C is seen between them.
constexpr std::size_t transferPiece = std::size_t{16} << 20;
constexpr std::size_t outputBufferSize = std::size_t{64} << 10;

// Why a write stopped short: the call that failed and its errno. No call
// failed when `call` is null; then it was Ctrl-C, or nothing stopped it.
struct WriteStop {
    const char* call = nullptr;
    int error = 0;
};

// The output file with its write buffer.
class OutputFile {
public:
    explicit OutputFile(const std::wstring& path)
        : path_(path), descriptor_(openFile(path, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK)) {
        // A Ctrl-C during the open still keeps the bytes of an existing file.
        if (interruptRequested()) {
            ::close(descriptor_);
            throw Failure(Interrupt{});
        }
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0 || (S_ISREG(status.st_mode) && ::ftruncate(descriptor_, 0) != 0)) {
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

    void append(std::span<const std::uint8_t> piece) {
        stopIfInterrupted();
        if (buffer_.size() + piece.size() > outputBufferSize) writeBuffer();
        if (piece.size() >= outputBufferSize) {
            throwIfStopped(writeOut(piece));
        } else {
            buffer_.insert(buffer_.end(), piece.begin(), piece.end());
        }
    }

    void close() {
        writeBuffer();
        const int descriptor = std::exchange(descriptor_, -1);
        if (::close(descriptor) != 0 && errno != EINTR) {
            const int error = errno;
            throw fileFailure(path_, closeOperation, error);
        }
    }

    // After a failure elsewhere: what was handed over goes out as far as it
    // can. The failure on its way is the one reported, so nothing here may
    // throw, not even for want of memory.
    void closeAfterFailure() noexcept {
        std::span<const std::uint8_t> rest(buffer_);
        writeOut(rest);
        ::close(std::exchange(descriptor_, -1));
    }

private:
    // What does not go out stays in the buffer, so that nothing is written twice.
    void writeBuffer() {
        std::span<const std::uint8_t> rest(buffer_);
        const WriteStop stop = writeOut(rest);
        buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(rest.size()));
        throwIfStopped(stop);
    }

    void throwIfStopped(const WriteStop& stop) const {
        stopIfInterrupted();
        if (stop.call != nullptr) throw fileFailure(path_, stop.call, stop.error);
    }

    // Writes `rest` and drops what went out from its front; stops at the
    // first call that fails, or at Ctrl-C.
    WriteStop writeOut(std::span<const std::uint8_t>& rest) const noexcept {
        while (!rest.empty()) {
            const ssize_t written = ::write(descriptor_, rest.data(), std::min(rest.size(), transferPiece));
            if (written >= 0) {
                rest = rest.subspan(static_cast<std::size_t>(written));
                continue;
            }
            if (errno == EAGAIN) {
                // Opened without blocking: a full pipe or device is waited for.
                pollfd request{descriptor_, POLLOUT, 0};
                if (::poll(&request, 1, -1) >= 0) continue;
                if (errno != EINTR) return {waitOperation, errno};
            } else if (errno != EINTR) {
                return {writeOperation, errno};
            }
            if (interruptRequested()) return {};
        }
        return {};
    }

    std::wstring path_;
    int descriptor_;
    Bytes buffer_;
};

}  // namespace

void Descriptor::close() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

int openFile(const std::wstring& path, int flags) {
    stopIfInterrupted();
    const std::string bytes = toPathBytes(path);
    for (;;) {
        const int descriptor = ::open(bytes.c_str(), flags, 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EINTR) {
            const int error = errno;
            throw fileFailure(path, openOperation, error);
        }
        stopIfInterrupted();
    }
}

Bytes readWholeFile(const std::wstring& path) {
    const Descriptor file(openFile(path, O_RDONLY | O_NOCTTY | O_NONBLOCK));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        const int error = errno;
        throw fileFailure(path, sizeOperation, error);
    }
    if (S_ISDIR(status.st_mode)) throw Failure(FileError{path, openOperation, "inappropriate type", "is a directory"});
    if (!S_ISREG(status.st_mode))
        throw Failure(FileError{path, sizeOperation, "inappropriate type", "not a regular file"});

    Bytes bytes;
    try {
        bytes.resize(static_cast<std::size_t>(status.st_size));  // left unset: the reads fill it
    } catch (const std::bad_alloc&) {
        throw fileFailure(path, readOperation, ENOMEM);
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        stopIfInterrupted();
        const ssize_t count =
            ::read(file.get(), bytes.data() + filled, std::min(bytes.size() - filled, transferPiece));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            throw fileFailure(path, readOperation, error);
        }
        if (count == 0) break;  // the file shrank since its size was taken
        filled += static_cast<std::size_t>(count);
    }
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
        throw Failure(FileError{standardOutput, encodeOperation, "invalid argument", "invalid character"});
    }
    const std::string text = *encoded + "\n";
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!std::ferror(stdout)) return;
    const int error = errno;
    stopIfInterrupted();
    if (error == EPIPE) throw Failure(BrokenPipe{});
    throw fileFailure(standardOutput, standardOutputOperation, error);
}

}  // namespace mosaicshrink
