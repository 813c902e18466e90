// Runs a program the way a shell would, feeding its standard input and collecting its standard output,
// standard error and exit code, so that the tool's tests see exactly what a user sees.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Runs `arguments` (the first is the program's path) with `input` as its standard input.
inline RunResult RunProgram(const std::vector<std::string>& arguments, const std::string& input = "") {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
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
