// Helpers shared by the tests of varnhold-msg: running the built program and naming its arguments in a
// trace, payload bytes from hex digits, files and a scratch directory of their own.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/Hex.h"
#include "Tool/ProgramRunner.h"

namespace ToolTest {

inline const std::string Program = VARNHOLD_MSG_PROGRAM;
inline const std::string Prefix = "application/vnd.kolvenmark.varnhold.";

// Runs varnhold-msg with `arguments` and `input` as its standard input, and with no file that it writes
// allowed to grow beyond `fileSizeLimit` bytes when one is given.
inline RunResult Tool(std::vector<std::string> arguments, const std::string& input = "",
                      std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    arguments.insert(arguments.begin(), Program);
    return RunProgram(arguments, input, fileSizeLimit);
}

// The arguments of a run as one line, for SCOPED_TRACE.
inline std::string Trace(const std::vector<std::string>& arguments) {
    std::string trace;
    for (const std::string& argument : arguments) {
        trace += argument + " ";
    }
    return trace;
}

// Runs a shell command line, for redirections; `'program'` in it is the tool.
inline RunResult Shell(const std::string& line, const std::string& input = "") {
    return RunProgram({"/bin/sh", "-c", line}, input);
}

// Bytes from hex digits; spaces are ignored: Hex("00 00 00 01").
using TestSupport::Hex;

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A directory of its own under /tmp, removed with everything in it.
class ScratchDirectory final {
public:
    ScratchDirectory() {
        char pattern[] = "/tmp/varnhold-msg-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

}  // namespace ToolTest
