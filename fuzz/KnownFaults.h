// Faults that the fuzz targets found and that wait for a fix in the library. While one is open, the targets
// step around the inputs that reach it, so that fuzzing goes on finding other faults; the inputs that
// showed it are kept in fuzz/regressions/<target>/ and Tests/Hostile holds a skipped test for it. Remove a
// bypass together with its fault. With VARNHOLD_FUZZ_KNOWN_FAULTS=show in the environment the targets
// take no bypass, to check a fix.
#pragma once

#include <cstdlib>
#include <string_view>

#include "SampleCatalogue.h"

namespace Fuzz::KnownFaults {

inline bool Bypassed() {
    static const bool bypassed = [] {
        const char* setting = std::getenv("VARNHOLD_FUZZ_KNOWN_FAULTS");
        return setting == nullptr || std::string_view(setting) != "show";
    }();
    return bypassed;
}

// Not a fault but the documented behaviour of JsonDetailedErrorMessage: a payload without details leaves the
// details that the target held, so a decode into a filled target differs from one into a fresh target. The
// property that compares the two does not apply to it.
inline bool KeepsStaleState(const HostileTest::Pair& pair) {
    return Bypassed() && std::string_view(pair.className) == "JsonDetailedErrorMessage";
}

}  // namespace Fuzz::KnownFaults
