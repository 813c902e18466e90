// JSON::Detail: the parser's fast path for small, plain documents.
//
// A message is mostly a few members of ASCII names, integers, booleans and short ASCII strings. For such a
// document the fixed cost of the vectorised parser is most of the work, so the fast path reads it with a
// plain scanner instead. It takes only what it fully understands: documents of at most SmallDocumentLimit
// bytes, nested at most SmallDocumentDepth deep, whose strings are printable ASCII without escapes and whose
// numbers are integers of at most 18 digits (not -0). Anything else, valid or not, is left to the full
// parser, which therefore still makes every decision about a document that is refused. A document the
// fast path takes gives the same tree as the full parser.
//
// Not part of the library's interface: only the JSON layer's own sources use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "JSON/Value.h"

namespace JSON::Detail {

class Document;

// Larger documents go to the vectorised parser, which is faster on them.
constexpr std::size_t SmallDocumentLimit = 1024;
constexpr unsigned int SmallDocumentDepth = 32;

// Both read the text in words of eight bytes: it must be followed by at least 16 bytes of which the first
// is zero (the parser's padding). The size of a small document keeps every read within that padding.
//
// Checks that the `size` bytes at `text` are a document the fast path takes, and records the number of
// items or members of each array and object in the order they open. Answers false when the document must
// go to the full parser.
bool ScanSmallDocument(const char* text, std::size_t size, std::vector<std::uint32_t>& counts);

// Builds the tree of a document that ScanSmallDocument took, with the counts it recorded. Answers null when
// an object has two members of the same name (the full parser then reports it).
Value* BuildSmallDocument(Document& document, const char* text, const std::vector<std::uint32_t>& counts);

}  // namespace JSON::Detail
