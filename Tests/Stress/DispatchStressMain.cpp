// dispatch-stress: runs the codec dispatch stress of Tests/Support/DispatchStress.h as a program of its own,
// so that it can be built for another processor and run there or under an emulator
// (run-dispatch-stress-aarch64.sh). Exits 0 when every call reached the extension of its message's class.
//
//   dispatch-stress [threads [rounds [calls per round]]]      defaults: 4 50 20000
#include <cstdio>
#include <cstdlib>

#include "Support/DispatchStress.h"

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    const int calls = argc > 3 ? std::atoi(argv[3]) : 20000;
    if (threads < 1 || rounds < 1 || calls < 1) {
        std::fprintf(stderr, "usage: dispatch-stress [threads [rounds [calls per round]]]\n");
        return 2;
    }
    const DispatchStress::Result result = DispatchStress::Run(threads, rounds, calls);
    std::printf(
        "dispatch stress: %d threads, %d rounds, %llu calls; %llu reached another class's extension, "
        "%llu found no extension for a registered class\n",
        threads, rounds, static_cast<unsigned long long>(result.calls),
        static_cast<unsigned long long>(result.wrongExtension),
        static_cast<unsigned long long>(result.unexpectedMisses));
    const bool passed = result.wrongExtension == 0 && result.unexpectedMisses == 0 &&
                        result.calls == static_cast<unsigned long long>(threads) * rounds * calls;
    std::printf("%d passed, %d failed\n", passed ? 1 : 0, passed ? 0 : 1);
    return passed ? 0 : 1;
}
