// Fuzz target: binary payloads of every message class. The first byte picks the class among the binary
// pairs of MessageCatalogue.def; the rest is decoded with the binary codec and checked by CheckPayload.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<const HostileTest::Pair*> pairs =
        HostileTest::PairsOf(HostileTest::WireFormat::Binary);
    if (size == 0) {
        return 0;
    }
    const HostileTest::Pair& pair = *pairs[data[0] % pairs.size()];
    Fuzz::CheckPayload(pair, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
