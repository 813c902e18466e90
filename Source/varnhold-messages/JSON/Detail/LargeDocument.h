// JSON::Detail: the parser's path for large documents, which bounds their memory.
//
// A vectorised parser keeps a tape of the whole document (and an index of its structure) beside the tree
// built from it, many times the size of the text. This path reads the text twice instead, and holds little
// beside the tree: the first pass checks the whole document and counts, for every array and object, its
// items or members (one byte each for most), and the bytes of the tree; the second builds the tree into one
// block of exactly that size, every container's items or members side by side as they are made. The peak
// is the tree (at most 8.5 bytes per byte of text), the counts (at most half a byte per byte of text) and
// a stack per level of nesting.
//
// It decides no refusal: a document it does not accept goes to the full parser, which names the reason
// (so the texts of errors are those of every other path). A document it accepts gives the same tree as
// the other paths. It needs no padding after the text.
//
// Not part of the library's interface: only the JSON layer's own sources (and the tests) use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/Value.h"
#include "varnhold-messages/QX/Export.h"

namespace JSON::Detail {

// What the path keeps between its two passes, and its stacks; a thread keeps it between documents.
class LargeDocumentState final {
public:
    // The count of each array and object with items or members, in the order they open.
    class Counts final {
    public:
        // Makes room for the count of the container that opens now; answers its place.
        std::uint64_t Open();
        void Close(std::uint64_t place, std::uint32_t count);
        // Starts reading the counts in the order they opened.
        void StartReading();
        std::uint32_t Next() noexcept;
        void Clear() noexcept;

    private:
        static constexpr std::size_t ChunkSize = 64 * 1024;
        static constexpr unsigned char Larger = 255;
        // One byte per count, in chunks so that no pass copies them; a count of 255 or more is Larger there
        // and kept in `larger_` with its place.
        std::vector<std::unique_ptr<unsigned char[]>> chunks_;
        std::uint64_t size_ = 0;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> larger_;
        std::uint64_t read_ = 0;
        std::size_t largerRead_ = 0;
    };

    struct Level {
        std::uint64_t place;  // of its count
        std::uint32_t count;
        bool object;
    };
    struct Frame {
        Slot* nextItem;               // arrays: the slot of the next item
        TreeAccess::Member* members;  // objects: all members, and the next one
        TreeAccess::Member* nextMember;
        std::uint32_t size;
        bool object;
    };

    Counts counts;
    std::vector<Level> levels;
    std::vector<Frame> frames;
};

// Parses the `size` bytes at `text` into a tree when the document is accepted, with arrays and objects
// nested at most `maxDepth` deep; answers a null reference when it is not (or is left to the full parser).
// Throws JSON::JSONException "Failed to parse JSON: duplicate member name '<name>'." as the other paths, and
// std::bad_alloc. (Exported for the tests, which hold it to the parser's answers; the header is not
// installed.)
VARNHOLD_EXPORT QX::Ref<Value, QX::Counter> ParseLargeDocument(const char* text, std::size_t size,
                                                               unsigned int maxDepth,
                                                               LargeDocumentState& state);

// Raises the parser's error for a member whose name an earlier member of its object has too.
[[noreturn]] void ThrowDuplicateMemberName(const TreeAccess::Member& member);

}  // namespace JSON::Detail
