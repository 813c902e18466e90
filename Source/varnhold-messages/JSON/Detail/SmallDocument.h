// JSON::Detail: the parser's fast path for plain documents.
//
// A message is mostly a few members of ASCII names, integers, booleans and short ASCII strings. For such a
// document the fixed cost of the vectorised parser and the copy of its result into a tree are most of the
// work, so the fast path reads it with a plain scanner that builds the tree as it goes. It takes only what
// it fully understands: documents of at most SmallDocumentLimit bytes, nested at most SmallDocumentDepth
// deep, whose strings are printable ASCII without escapes and whose numbers are integers of at most 18
// digits (not -0). Anything else, valid or not, is left to the full parser, which therefore still makes
// every decision about a document that is refused. A document the fast path takes gives the same tree as
// the full parser.
//
// What it buys over the two-pass path (Detail/LargeDocument.h), which could take these documents too
// (medians of interleaved runs, one pass / two passes): BM_RoundTrip_Flag/json/ours 56 / 80 ns,
// BM_RoundTrip_Error/json/ours 121 / 180 ns, BM_JsonParseSmall_JDOMParser 36 / 56 ns,
// BM_RoundTrip_ServiceDescriptionList100/json/ours 23.4 / 32.0 us: every small-document workload takes
// 1.3 to 1.6 times as long in two passes.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/Value.h"

namespace JSON::Detail {

// Up to this size, building the tree while reading costs less than the vectorised parser followed by a copy
// of its result into the tree; larger documents go to the vectorised parser. A document that turns out not
// to be plain is read again by the full parser, so at worst it costs twice what the full parser does.
constexpr std::size_t SmallDocumentLimit = 64 * 1024;
constexpr unsigned int SmallDocumentDepth = 32;

// Where the items and members of open containers wait; a thread keeps them between documents.
struct SmallDocumentStacks {
    std::vector<Slot> items;
    std::vector<TreeAccess::Member> members;
};

// The block that any document of `size` bytes that the fast path takes fits in: a node (16 bytes) or a
// member (32 bytes, its name rounded up to words, and 4 bytes of index) for every 2 or 6 bytes of text.
constexpr std::size_t SmallDocumentBlockSize(std::size_t size) noexcept {
    return size * 8 + 64;
}

// Parses the `size` bytes at `text` into `document` when the document is one the fast path takes, and
// answers its tree; answers null when the document must go to the full parser (the document may then hold
// unused nodes). Containers nested deeper than `maxDepth` are left to the full parser too. The text is read
// in words of eight bytes: it must be followed by at least 16 bytes of which the first is zero (the
// parser's padding).
Value* ParseSmallDocument(Document& document, const char* text, std::size_t size, unsigned int maxDepth,
                          SmallDocumentStacks& stacks);

}  // namespace JSON::Detail
