/*
 * Opens the payload input, a named file or standard input for "-", as a binary channel; Measure
 * then reports how many bytes remain and refuses more than a limit. A regular file is measured
 * from its size and current offset without being read. Any other input, such as a pipe, is copied
 * into an unlinked temporary file while it is counted, and the channel is switched to read that
 * copy from its start, so the bytes read afterwards are exactly those counted.
 */
#include "PayloadInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Progress.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/UniString.h"

namespace VarnholdMsg {
namespace {

constexpr const char* Source = "tools/varnhold-msg/PayloadInput";

[[noreturn]] void ThrowSystemError(const char* what, int error, unsigned int line) {
    throw QX::IOException(QX::UniString::Printf("%s: %s.", what, std::strerror(error)), Source, line);
}

[[noreturn]] void ThrowTooLarge(unsigned long long limit, unsigned int line) {
    throw QX::IOException(
        QX::UniString::Printf("Failed to read input: the input is larger than %u bytes.", limit), Source,
        line);
}

// An unnamed file for a copy of the input: it vanishes with its descriptor, whatever ends the process.
int CreateSpoolFile() {
    // TMPDIR is used only when it is set and not empty; otherwise /tmp.
    const char* directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/varnhold-msg-XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        ThrowSystemError("Failed to create a temporary file for the input", errno, __LINE__);
    }
    ::unlink(pattern.c_str());
    return descriptor;
}

void WriteAll(int descriptor, const char* data, std::size_t size) {
    // A write may take fewer bytes than asked, so the rest is written again; EINTR retries the
    // same bytes.
    while (size != 0) {
        const ssize_t count = ::write(descriptor, data, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowSystemError("Failed to write the temporary copy of the input", errno, __LINE__);
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

}  // namespace

// Descriptor 0 is standard input; owned_ stays false for it, so the destructor never closes it.
PayloadInput::PayloadInput(const std::string& path) : descriptor_(0), owned_(false) {
    if (path != "-") {
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ < 0) {
            const int error = errno;
            throw QX::IOException(
                QX::UniString::Printf("Failed to open file '%s': %s.", path.c_str(), std::strerror(error)),
                Source, __LINE__);
        }
        owned_ = true;
    }
    channel_ = std::make_unique<QX::FileIBinaryChannel>(descriptor_);
}

PayloadInput::~PayloadInput() {
    // The channel goes first, before the descriptors under it are closed.
    channel_.reset();
    if (spool_ >= 0) {
        ::close(spool_);
    }
    if (owned_) {
        ::close(descriptor_);
    }
}

unsigned long long PayloadInput::Measure(unsigned long long limit, int progressDescriptor) {
    struct stat status;
    if (::fstat(descriptor_, &status) != 0) {
        ThrowSystemError("Failed to read input", errno, __LINE__);
    }
    if (S_ISREG(status.st_mode)) {
        // Standard input may have been read in part by whoever handed it over.
        const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
        // Example: a 1000-byte file already read up to offset 200 measures 800; a failed lseek
        // (-1) counts as offset 0.
        const auto size = static_cast<unsigned long long>(status.st_size - (position > 0 ? position : 0));
        if (size > limit) {
            ThrowTooLarge(limit, __LINE__);
        }
        return size;
    }
    spool_ = CreateSpoolFile();
    Progress progress(progressDescriptor, 0);
    std::vector<char> block(QX::FileIBinaryChannel::BufferSize);
    unsigned long long size = 0;
    while (const unsigned int count =
               channel_->Read(block.data(), static_cast<unsigned int>(block.size()), 0)) {
        // Written as limit - size so that nothing can overflow; size never exceeds limit here.
        // With limit 100, size 90 and count 20, 20 > 10 throws before the block is copied.
        if (count > limit - size) {
            ThrowTooLarge(limit, __LINE__);
        }
        WriteAll(spool_, block.data(), count);
        size += count;
        progress.Advance(count);
    }
    // The copy is rewound so that the new channel starts at its first byte.
    if (::lseek(spool_, 0, SEEK_SET) != 0) {
        ThrowSystemError("Failed to read the temporary copy of the input", errno, __LINE__);
    }
    // The old channel is dropped, but the original descriptor stays open until the destructor.
    channel_ = std::make_unique<QX::FileIBinaryChannel>(spool_);
    return size;
}

}  // namespace VarnholdMsg
