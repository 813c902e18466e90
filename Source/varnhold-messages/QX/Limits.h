// QX::Limits: the security limits of the library, in one place that the program sets.
//
// Every decoder of the library reads untrusted input; these limits bound what one input can make it hold or
// do. Each has a default that suits a server taking messages from peers. A program that needs other values
// sets them once at start-up, before it decodes; setting them later is safe too (each field is read and
// written atomically, and every decode takes the values in effect when it starts), but decodes running at
// that moment may see some fields old and some new. The library reads no configuration of its own: the
// values are what the program sets, nothing else.
//
//   QX::Limits limits = QX::GetLimits();
//   limits.maxJsonDocumentSize = 256 * 1024 * 1024;  // this program takes larger documents
//   QX::SetLimits(limits);
#pragma once

#include <cstddef>

#include "varnhold-messages/QX/Export.h"

namespace QX {

struct Limits {
    static constexpr std::size_t DefaultMaxJsonDocumentSize = 64 * 1024 * 1024;
    static constexpr unsigned int DefaultMaxJsonNestingDepth = 1024;
    // The most that SetLimits takes. A parsed tree takes up to about 8.5 times the size of its document and
    // addresses its nodes with 32-bit offsets of 8-byte words; the parser's state per thread grows with the
    // nesting depth.
    static constexpr std::size_t MaxJsonDocumentSizeCeiling = std::size_t(2) * 1024 * 1024 * 1024;
    static constexpr unsigned int MaxJsonNestingDepthCeiling = 65536;

    // Security limit: the largest JSON document the parser accepts, in bytes (JSON::JDOMParser, and so every
    // JSON decoder). It bounds the memory one document makes the parser hold: its text, and a tree of at
    // most 10 times that size while the document is parsed and while its message keeps it.
    std::size_t maxJsonDocumentSize = DefaultMaxJsonDocumentSize;
    // Security limit: the deepest nesting of JSON arrays and objects the parser accepts, so that hostile
    // input cannot make the parser, or code that walks a tree recursively, exhaust its stack or memory. The
    // depth of a value is the number of arrays and objects around and including it: 7 has depth 0, []
    // depth 1, {"a": [7]} depth 2.
    unsigned int maxJsonNestingDepth = DefaultMaxJsonNestingDepth;
};

// The limits in effect.
[[nodiscard]] VARNHOLD_EXPORT Limits GetLimits() noexcept;
// Puts `limits` in effect for every decode that starts afterwards, on any thread.
// Throws QX::IllegalArgumentException (-50) "Invalid limits: the JSON document size is above 2147483648
// bytes." or "Invalid limits: the JSON nesting depth is above 65536." when a field is above its ceiling;
// the limits in effect are unchanged then.
VARNHOLD_EXPORT void SetLimits(const Limits& limits);

}  // namespace QX
