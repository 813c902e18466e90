// Buffered channels over file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "varnhold-messages/QX/FileIBinaryChannel.h"
#include "varnhold-messages/QX/FileOBinaryChannel.h"
#include "varnhold-messages/QX/IOException.h"

namespace QX {
namespace {

// Formats "<what>: <system message>." and tags the exception with the caller's source tag.
[[noreturn]] void ThrowSystemError(const char* sourceTag, const char* what, int error) {
    throw IOException(UniString::Printf("%s: %s.", what, std::strerror(error)), sourceTag, __LINE__);
}

int Open(const char* path, int flags, const char* sourceTag) {
    if (path == nullptr) {
        QX_THROW(IOException, sourceTag, "Failed to open file: path is null.");
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec. Mode 0666, reduced by the
    // umask, matters only when O_CREAT creates the file.
    const int descriptor = ::open(path, flags | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // errno is saved before Printf and strerror run, since they may change it.
        const int error = errno;
        throw IOException(UniString::Printf("Failed to open file '%s': %s.", path, std::strerror(error)),
                          sourceTag, __LINE__);
    }
    return descriptor;
}

// Source tags passed to every exception these channels raise.
constexpr const char* InputSource = "QX/FileIBinaryChannel";
constexpr const char* OutputSource = "QX/FileOBinaryChannel";

}  // namespace

// owned_ false makes the destructor and Close leave the descriptor open.
FileIBinaryChannel::FileIBinaryChannel(int descriptor)
    : descriptor_(descriptor), owned_(false), buffer_(new char[BufferSize]) {}

FileIBinaryChannel::FileIBinaryChannel(const char* path)
    : descriptor_(Open(path, O_RDONLY, InputSource)), owned_(true), buffer_(new char[BufferSize]) {}

FileIBinaryChannel::~FileIBinaryChannel() {
    if (owned_ && descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// Refills the window with up to BufferSize bytes, retrying when a signal interrupts the read. A
// read of 0 sets ended_, so later calls answer false without touching the descriptor again.
bool FileIBinaryChannel::Fill() {
    if (ended_ || descriptor_ < 0) {
        return false;
    }
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer_.get(), BufferSize);
        if (count > 0) {
            SetWindow(buffer_.get(), buffer_.get() + count);
            return true;
        }
        if (count == 0) {
            ended_ = true;
            return false;
        }
        if (errno != EINTR) {
            ThrowSystemError(InputSource, "Failed to read file", errno);
        }
    }
}

unsigned int FileIBinaryChannel::Read(char* buffer, unsigned int size, int) {
    if (size == 0) {
        return 0;
    }
    // Buffered bytes are always handed out before new ones are read, which keeps the input in
    // order.
    if (GetWindow().empty()) {
        // Large reads bypass the buffer.
        if (size >= BufferSize && !ended_ && descriptor_ >= 0) {
            for (;;) {
                const ssize_t count = ::read(descriptor_, buffer, size);
                if (count >= 0) {
                    ended_ = count == 0;
                    return static_cast<unsigned int>(count);
                }
                if (errno != EINTR) {
                    ThrowSystemError(InputSource, "Failed to read file", errno);
                }
            }
        }
        if (!Fill()) {
            return 0;
        }
    }
    const std::string_view window = GetWindow();
    // Gives at most what the window holds. For example, a 10-byte window and a 100-byte request
    // answer 10, and an exact read calls again for the rest.
    const auto count = static_cast<unsigned int>(std::min<std::size_t>(window.size(), size));
    std::memcpy(buffer, window.data(), count);
    ConsumeWindow(count);
    return count;
}

unsigned int FileIBinaryChannel::Available() {
    const std::size_t buffered = GetWindow().size();
    struct stat status;
    // For a regular file, the unread bytes are the file size minus the descriptor's offset, plus
    // the window, which the offset has already passed. For example, a size of 100000, an offset of
    // 65536 and 1000 buffered bytes answer 35464. The result is capped one below UnknownAvailable
    // so a huge file is never taken as unknown.
    if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode)) {
        const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
        if (position >= 0) {
            const auto rest = static_cast<unsigned long long>(std::max<off_t>(status.st_size - position, 0));
            return static_cast<unsigned int>(
                std::min<unsigned long long>(rest + buffered, UnknownAvailable - 1));
        }
    }
    // Pipes, terminals and sockets report only what is buffered.
    return buffered != 0 ? static_cast<unsigned int>(buffered) : UnknownAvailable;
}

void FileIBinaryChannel::Close() {
    if (owned_ && descriptor_ >= 0) {
        ::close(descriptor_);
    }
    // Clearing the descriptor, ended_ and the window together makes every later read answer 0.
    descriptor_ = -1;
    ended_ = true;
    SetWindow(nullptr, nullptr);
}

FileOBinaryChannel::FileOBinaryChannel(int descriptor)
    : descriptor_(descriptor), owned_(false), buffer_(new char[BufferSize]) {
    // The window spans the whole buffer; the cursor's distance from the buffer start is the count
    // of pending bytes that Flush writes.
    SetWindow(buffer_.get(), buffer_.get() + BufferSize);
}

FileOBinaryChannel::FileOBinaryChannel(const char* path)
    : descriptor_(Open(path, O_WRONLY | O_CREAT | O_TRUNC, OutputSource)),
      owned_(true),
      buffer_(new char[BufferSize]) {
    SetWindow(buffer_.get(), buffer_.get() + BufferSize);
}

FileOBinaryChannel::~FileOBinaryChannel() {
    try {
        Close();
    } catch (const QXException&) {
        // A destructor cannot report the failure; Flush and Close can.
    }
}

// Loops over short writes and retries on EINTR until every byte is written.
void FileOBinaryChannel::WriteAll(const char* data, std::size_t size) {
    while (size != 0) {
        const ssize_t count = ::write(descriptor_, data, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowSystemError(OutputSource, "Failed to write file", errno);
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

void FileOBinaryChannel::Write(const char* buffer, unsigned int size) {
    if (closed_) {
        QX_THROW(IOException, OutputSource, "Failed to write file: channel is closed.");
    }
    // Data that fits the free room is only buffered.
    if (size <= static_cast<std::size_t>(GetWindowEnd() - GetWindowCursor())) {
        WriteFast(buffer, size);
        return;
    }
    // Otherwise the buffer is emptied first, and then a write of BufferSize or more goes straight
    // to the descriptor. For example, with 1000 bytes free, 70000 bytes are written directly,
    // while 5000 bytes are buffered after the flush.
    Flush();
    if (size >= BufferSize) {
        WriteAll(buffer, size);
    } else {
        WriteFast(buffer, size);
    }
}

void FileOBinaryChannel::Flush() {
    if (closed_) {
        QX_THROW(IOException, OutputSource, "Failed to flush file: channel is closed.");
    }
    // The pending count must be taken before the window reset below moves the cursor back to the
    // start.
    const std::size_t pending = static_cast<std::size_t>(GetWindowCursor() - buffer_.get());
    // Reset first: a failed write must not leave the bytes to be written twice.
    SetWindow(buffer_.get(), buffer_.get() + BufferSize);
    WriteAll(buffer_.get(), pending);
}

void FileOBinaryChannel::Close() {
    if (closed_) {
        return;
    }
    try {
        Flush();
    } catch (...) {
        // Even when Flush fails, the channel is marked closed and an owned descriptor is released
        // before rethrowing. A second Close, from the destructor for example, then returns at
        // once.
        closed_ = true;
        if (owned_) ::close(descriptor_);
        SetWindow(nullptr, nullptr);
        throw;
    }
    closed_ = true;
    SetWindow(nullptr, nullptr);
    // The state is already closed, so a failing close is reported once and never retried.
    if (owned_ && ::close(descriptor_) != 0) {
        ThrowSystemError(OutputSource, "Failed to close file", errno);
    }
}

}  // namespace QX
