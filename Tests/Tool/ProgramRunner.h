// Runs a program the way a shell would, feeding its standard input and collecting its standard output,
// standard error and exit code, so that the tool's tests see exactly what a user sees.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace ToolTest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts `argv` with `in`, `out` and `err` as its standard streams; answers its process id, or -1. With a
// file size limit, a write that would make a file larger fails with EFBIG, as a write to a full disk fails
// with ENOSPC: SIGXFSZ, which would otherwise end the program, is ignored. posix_spawn cannot set a limit,
// so that case forks and calls only async-signal-safe functions before exec.
inline pid_t StartProgram(char* const* argv, int in, int out, int err, std::optional<rlim_t> fileSizeLimit) {
    if (!fileSizeLimit) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in, 0);
        posix_spawn_file_actions_adddup2(&actions, out, 1);
        posix_spawn_file_actions_adddup2(&actions, err, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            _exit(127);
        }
        execve(argv[0], argv, environ);
        _exit(127);
    }
    return pid;
}

// Runs `arguments` (the first is the program's path) with `input` as its standard input, and with no file
// that it writes allowed to grow beyond `fileSizeLimit` bytes when one is given.
inline RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& input = "",
                            std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = StartProgram(argv.data(), in[0], out[1], err[1], fileSizeLimit);
    const bool spawned = pid > 0;
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!spawned) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + arguments[0]);
    }

    // Write and read at once: a program that answers before reading all of its input must not block us.
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    RunResult result;
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        if (inFd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t count = write(inFd, input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
            }
            if (count < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        for (auto [index, fd, target] :
             {std::tuple{1, &outFd, &result.out}, std::tuple{2, &errFd, &result.err}}) {
            if (*fd >= 0 && (fds[index].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
                char buffer[65536];
                const ssize_t count = read(*fd, buffer, sizeof buffer);
                if (count > 0) {
                    target->append(buffer, static_cast<std::size_t>(count));
                } else {
                    close(*fd);
                    *fd = -1;
                }
            }
        }
    }
    if (inFd >= 0) {
        close(inFd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace ToolTest
