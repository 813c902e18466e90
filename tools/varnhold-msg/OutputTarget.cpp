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
#include <utility>
#include <vector>

#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/UniString.h"

namespace VarnholdMsg {
namespace {

constexpr const char* Source = "tools/varnhold-msg/OutputTarget";
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The staged file that an interrupt must remove; a signal handler may only look at plain memory.
char gStagedPath[PATH_MAX + 32];
volatile std::sig_atomic_t gStaged = 0;
struct sigaction gPreviousActions[std::size(CleanupSignals)];

extern "C" void RemoveStagedFileAndDie(int signal) {
    if (gStaged != 0) {
        ::unlink(gStagedPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The cleanup signals held back while the staged file is created and recorded, so that an interrupt in
// between cannot leave a file that the handler does not know of.
class BlockedSignals final {
public:
    BlockedSignals() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : CleanupSignals) {
            sigaddset(&blocked, signal);
        }
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;
    // A signal that came meanwhile is delivered now, to the handler.
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

void WatchSignals(const std::string& stagedPath) {
    std::memcpy(gStagedPath, stagedPath.c_str(), stagedPath.size() + 1);
    gStaged = 1;
    struct sigaction action {};
    action.sa_handler = RemoveStagedFileAndDie;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
        sigaction(CleanupSignals[i], nullptr, &gPreviousActions[i]);
        // A signal that the caller ignores (nohup for SIGHUP) stays ignored: it cannot end the process.
        if (gPreviousActions[i].sa_handler != SIG_IGN) {
            sigaction(CleanupSignals[i], &action, nullptr);
        }
    }
}

void StopWatchingSignals() noexcept {
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
        sigaction(CleanupSignals[i], &gPreviousActions[i], nullptr);
    }
    gStaged = 0;
}

[[noreturn]] void ThrowSystemError(const char* format, const std::string& path, int error,
                                   unsigned int line) {
    throw QX::IOException(QX::UniString::Printf(format, path.c_str(), std::strerror(error)), Source, line);
}

// The file that a write to `path` lands in: symbolic links are followed, so that the link stays a link, a
// dangling one included (the file is then created where it points, as opening it for writing would).
std::string ResolveLinks(const std::string& path) {
    constexpr int MaxLinks = 40;  // as the kernel follows; a longer chain or a loop is left as it is
    std::string resolved = path;
    std::vector<char> target(PATH_MAX);
    for (int links = 0; links < MaxLinks; ++links) {
        struct stat status;
        if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return resolved;
        }
        const ssize_t size = ::readlink(resolved.c_str(), target.data(), target.size());
        if (size <= 0 || static_cast<std::size_t>(size) == target.size()) {
            return resolved;
        }
        std::string next(target.data(), static_cast<std::size_t>(size));
        const std::size_t slash = resolved.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next.insert(0, resolved, 0, slash + 1);
        }
        resolved = std::move(next);
    }
    return resolved;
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
    // Only a missing file is created; a name that cannot be looked at (a loop of links, say) is refused.
    if (!exists && errno != ENOENT) {
        ThrowSystemError("Failed to create file '%s': %s.", path, errno, __LINE__);
    }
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
    {
        const BlockedSignals blocked;
        descriptor_ = ::mkostemp(staged.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            ThrowSystemError("Failed to create file '%s': %s.", path, errno, __LINE__);
        }
        stagedPath_ = staged;
        WatchSignals(stagedPath_);
    }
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
        // The bytes reach the disk before the name does, so that a crash right after the rename cannot
        // leave an empty or cut file under the name.
        if (!stagedPath_.empty() && ::fsync(descriptor_) != 0) {
            ThrowSystemError("Failed to write file '%s': %s.", path_, errno, __LINE__);
        }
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
