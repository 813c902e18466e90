// The limits in effect: one relaxed atomic per field. A decode reads each field once when it starts, so a
// field changed meanwhile affects only the decodes that start later; no ordering with other memory is
// needed, as the limits guard nothing but themselves.
#include "varnhold-messages/QX/Limits.h"

#include <atomic>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/UniString.h"

namespace QX {
namespace {

constexpr const char* Source = "QX/Limits";

constinit std::atomic<std::size_t> maxJsonDocumentSize{Limits::DefaultMaxJsonDocumentSize};
constinit std::atomic<unsigned int> maxJsonNestingDepth{Limits::DefaultMaxJsonNestingDepth};

}  // namespace

Limits GetLimits() noexcept {
    Limits limits;
    limits.maxJsonDocumentSize = maxJsonDocumentSize.load(std::memory_order_relaxed);
    limits.maxJsonNestingDepth = maxJsonNestingDepth.load(std::memory_order_relaxed);
    return limits;
}

void SetLimits(const Limits& limits) {
    if (limits.maxJsonDocumentSize > Limits::MaxJsonDocumentSizeCeiling) {
        throw IllegalArgumentException(
            UniString::Printf("Invalid limits: the JSON document size is above %u bytes.",
                              static_cast<unsigned long long>(Limits::MaxJsonDocumentSizeCeiling)),
            Source, __LINE__);
    }
    if (limits.maxJsonNestingDepth > Limits::MaxJsonNestingDepthCeiling) {
        throw IllegalArgumentException(
            UniString::Printf("Invalid limits: the JSON nesting depth is above %u.",
                              Limits::MaxJsonNestingDepthCeiling),
            Source, __LINE__);
    }
    maxJsonDocumentSize.store(limits.maxJsonDocumentSize, std::memory_order_relaxed);
    maxJsonNestingDepth.store(limits.maxJsonNestingDepth, std::memory_order_relaxed);
}

}  // namespace QX
