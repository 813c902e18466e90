#include "OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/UniString.h"

namespace VarnholdMsg {
namespace {

constexpr const char* kSource = "tools/varnhold-msg/OutputTarget";
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The staged file that an interrupt must remove; a signal handler may only look at plain memory.
char gStagedPath[PATH_MAX + 32];
volatile std::sig_atomic_t gStaged = 0;
struct sigaction gPreviousActions[std::size(kCleanupSignals)];

extern "C" void RemoveStagedFileAndDie(int signal) {
    if (gStaged != 0) {
        ::unlink(gStagedPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchSignals(const std::string& stagedPath) {
    std::memcpy(gStagedPath, stagedPath.c_str(), stagedPath.size() + 1);
    gStaged = 1;
    struct sigaction action {};
    action.sa_handler = RemoveStagedFileAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
        sigaction(kCleanupSignals[i], &action, &gPreviousActions[i]);
    }
}

void StopWatchingSignals() noexcept {
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
        sigaction(kCleanupSignals[i], &gPreviousActions[i], nullptr);
    }
    gStaged = 0;
}

[[noreturn]] void ThrowSystemError(const char* format, const std::string& path, int error,
                                   unsigned int line) {
    throw QX::IOException(QX::UniString::Printf(format, path.c_str(), std::strerror(error)), kSource, line);
}

// The file that a write to `path` lands in: symbolic links are followed, so that the link stays a link.
std::string ResolveLinks(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    std::vector<char> resolved(PATH_MAX);
    return ::realpath(path.c_str(), resolved.data()) != nullptr ? std::string(resolved.data()) : path;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path) : path_(path) {
    if (path.empty() || path == "-") {
        channel_ = std::make_unique<QX::FileOBinaryChannel>(1);
        return;
    }
    path_ = ResolveLinks(path);
    struct stat status;
    const bool exists = ::stat(path_.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (descriptor_ < 0) {
            ThrowSystemError("Failed to create file '%s': %s.", path, errno, __LINE__);
        }
        channel_ = std::make_unique<QX::FileOBinaryChannel>(descriptor_);
        return;
    }
    // Renaming would replace a file that may not be written to; refuse it as writing directly would.
    if (exists && ::access(path_.c_str(), W_OK) != 0) {
        ThrowSystemError("Failed to create file '%s': %s.", path, errno, __LINE__);
    }
    if (path_.size() > PATH_MAX) {
        ThrowSystemError("Failed to create file '%s': %s.", path, ENAMETOOLONG, __LINE__);
    }
    std::string staged = path_ + ".varnhold-msg-XXXXXX";
    descriptor_ = ::mkostemp(staged.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        ThrowSystemError("Failed to create file '%s': %s.", path, errno, __LINE__);
    }
    stagedPath_ = staged;
    WatchSignals(stagedPath_);
    // The file gets the permission bits it would have had if it had been created directly.
    ::fchmod(descriptor_, exists ? status.st_mode & 07777 : 0666 & ~CurrentUmask());
    channel_ = std::make_unique<QX::FileOBinaryChannel>(descriptor_);
}

OutputTarget::~OutputTarget() {
    if (!committed_) {
        Discard();
    }
}

void OutputTarget::Commit() {
    try {
        channel_->Flush();
        if (descriptor_ >= 0) {
            const int descriptor = descriptor_;
            descriptor_ = -1;
            if (::close(descriptor) != 0) {
                ThrowSystemError("Failed to write file '%s': %s.", path_, errno, __LINE__);
            }
        }
        if (!stagedPath_.empty() && ::rename(stagedPath_.c_str(), path_.c_str()) != 0) {
            ThrowSystemError("Failed to rename the finished file to '%s': %s.", path_, errno, __LINE__);
        }
    } catch (...) {
        Discard();
        throw;
    }
    committed_ = true;
    if (!stagedPath_.empty()) {
        StopWatchingSignals();
    }
}

void OutputTarget::Discard() noexcept {
    // The channel hands over what it still holds before the descriptor under it goes away.
    channel_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!stagedPath_.empty()) {
        ::unlink(stagedPath_.c_str());
        StopWatchingSignals();
        stagedPath_.clear();
    }
}

}  // namespace VarnholdMsg
