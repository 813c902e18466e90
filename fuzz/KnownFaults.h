// Behaviour that a property of the fuzz targets does not fit: a fault that the targets found and that waits
// for a fix, or behaviour of the library that its tests hold on purpose. While an entry is here, the
// targets step around the inputs that reach it, so that fuzzing goes on finding other faults; the inputs
// that showed it are kept in fuzz/regressions/<target>/. Remove the bypass of a fault together with the
// fault. With VARNHOLD_FUZZ_KNOWN_FAULTS=show in the environment the targets take no bypass, to check a
// fix: every entry's inputs are then reported again until it is gone.
#pragma once

#include <cstdlib>
#include <string_view>

#include "Support/SampleCatalogue.h"

namespace Fuzz::KnownFaults {

inline bool Bypassed() {
    static const bool bypassed = [] {
        const char* setting = std::getenv("VARNHOLD_FUZZ_KNOWN_FAULTS");
        return setting == nullptr || std::string_view(setting) != "show";
    }();
    return bypassed;
}

// Not a fault of the library but its documented behaviour: a binary authentication request may carry an
// empty ticket, and the JSON encoder writes an empty ticket as "ticket":"", which the JSON decoder refuses
// with "Invalid ticket: ticket is empty." (Tests/Messages/ErrorAndAuthenticationTests.cpp holds the binary
// payload and the refusal). varnhold-msg shows such a payload as that JSON document, so the form that
// `decode` answers is one that `encode` refuses: the round trip of fuzz-tool-json-forms does not apply to
// it. README.md and `varnhold-msg --help` name it as the form that does not round trip (and
// Tests/Tool/ErrorMessageTests.cpp holds that), so this bypass stays while the behaviour does. `form` is the
// compact form, in which the member's text cannot stand inside a string. Input:
// fuzz/regressions/fuzz-tool-json-forms/authentication-request-empty-ticket.
inline bool HasEmptyTicket(const HostileTest::Pair& pair, std::string_view form) {
    return Bypassed() && std::string_view(pair.className) == "AuthenticationRequestMessage" &&
           form.find(R"("ticket":"")") != std::string_view::npos;
}

}  // namespace Fuzz::KnownFaults
