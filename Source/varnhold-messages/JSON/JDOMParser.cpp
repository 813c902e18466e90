// The parser. A plain document of up to 64 KiB is read in one pass that builds its tree directly (see
// Detail/SmallDocument.h); a larger one in two passes that bound its memory (see Detail/LargeDocument.h).
// Any other document, and every document that is refused, goes to simdjson's DOM parser, which checks the
// text and builds its tape; the tree is then built from the tape's elements into the document's block,
// level by level with an explicit stack (never recursively). The limits in effect (QX::GetLimits) are read
// once per parse.
#include "varnhold-messages/JSON/JDOMParser.h"

#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "varnhold-messages/JSON/Detail/LargeDocument.h"
#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/EscapedText.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/Limits.h"

namespace JSON {
namespace {

using Detail::Document;
using Detail::TreeAccess;

constexpr const char* Source = "JSON/JDOMParser";

// A thread keeps its parsing buffers between documents, but only up to this document size: a thread that
// once parsed a large document would otherwise hold buffers many times its size for the rest of its life.
constexpr std::size_t RetainedCapacity = 256 * 1024;
// What a thread's buffers start with; small documents never make them grow.
constexpr std::size_t InitialCapacity = 4096;
// How far beyond the bytes that have arrived the buffer is made ready for more.
constexpr std::size_t ReadAhead = 64 * 1024;
static_assert(QX::Limits::MaxJsonDocumentSizeCeiling <= std::numeric_limits<std::uint32_t>::max(),
              "sizes and counts of a tree are held in 32 bits");
static_assert(JDOMParser::MaxDocumentSize == QX::Limits::DefaultMaxJsonDocumentSize &&
              JDOMParser::MaxNestingDepth == QX::Limits::DefaultMaxJsonNestingDepth);

// One open array or object while the tree is built.
struct Frame {
    simdjson::dom::array::iterator nextItem;
    simdjson::dom::object::iterator nextMember;
    Detail::Slot* items = nullptr;
    TreeAccess::Member* members = nullptr;  // null for an array
    std::uint32_t index = 0;
    std::uint32_t size = 0;
};

struct ThreadState {
    // Its largest document and its depth limit follow the limits in effect (see PrepareSimdjson).
    simdjson::dom::parser parser{0};
    // The text with SIMDJSON_PADDING bytes after bufferSize.
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
    std::vector<Frame> frames;
    Detail::SmallDocumentStacks smallDocument;
    Detail::LargeDocumentState largeDocument;
    bool busy = false;
    // Whether the state took memory for a large document, which the thread then does not keep.
    bool large = false;
};

// The thread's state is reached through plain thread-local values of the initial-exec model, a load
// relative to the thread pointer instead of a call on every parse (they are a few bytes, well within what
// the loader reserves for libraries loaded later). The owner frees the state when the thread ends; a parse
// after that (from another thread-local's destructor) gets a state of its own.
[[gnu::tls_model("initial-exec")]] thread_local ThreadState* threadState = nullptr;
[[gnu::tls_model("initial-exec")]] thread_local bool threadStateEnded = false;

struct ThreadStateOwner {
    std::unique_ptr<ThreadState> state;
    ~ThreadStateOwner() {
        threadState = nullptr;
        threadStateEnded = true;
    }
};
thread_local ThreadStateOwner threadStateOwner;

ThreadState* SharedThreadState() {
    if (threadState == nullptr && !threadStateEnded) {
        threadStateOwner.state = std::make_unique<ThreadState>();
        threadState = threadStateOwner.state.get();
    }
    return threadState;
}

// The thread's state for one parse. A channel's Read may itself parse JSON on the same thread; such a
// nested parse gets a state of its own instead of overwriting the buffer being read into.
class StateLease final {
public:
    StateLease() {
        ThreadState* shared = SharedThreadState();
        if (shared == nullptr || shared->busy) {
            own_ = std::make_unique<ThreadState>();
            state_ = own_.get();
        } else {
            state_ = shared;
        }
        state_->busy = true;
    }
    StateLease(const StateLease&) = delete;
    StateLease& operator=(const StateLease&) = delete;
    ~StateLease() {
        state_->busy = false;
        const Detail::SmallDocumentStacks& stacks = state_->smallDocument;
        if (own_ == nullptr && (state_->large || state_->parser.capacity() > RetainedCapacity ||
                                stacks.items.capacity() * sizeof(Detail::Slot) > RetainedCapacity ||
                                stacks.members.capacity() * sizeof(TreeAccess::Member) > RetainedCapacity)) {
            // Everything goes: the buffers, and the stacks a large document may have grown.
            threadStateOwner.state.reset();
            threadState = nullptr;
        }
    }
    ThreadState& Get() noexcept { return *state_; }

private:
    ThreadState* state_;
    std::unique_ptr<ThreadState> own_;
};

[[noreturn]] void ThrowParseError(simdjson::error_code error) {
    if (error == simdjson::MEMALLOC) {
        throw std::bad_alloc();
    }
    const char* reason = simdjson::error_message(error);
    const std::size_t length = std::strlen(reason);
    const bool period = length != 0 && reason[length - 1] == '.';
    throw JSONException(QX::UniString::Printf("Failed to parse JSON: %s%s", reason, period ? "" : "."),
                        Source, __LINE__);
}

[[noreturn]] void ThrowTooLarge(const QX::Limits& limits) {
    throw JSONException(QX::UniString::Printf("Failed to parse JSON: the document is larger than %u bytes.",
                                              static_cast<unsigned long long>(limits.maxJsonDocumentSize)),
                        Source, __LINE__);
}

// Makes room for `size` bytes of text (and the padding) and keeps the first `keep` bytes. The buffer grows
// by half, never beyond one byte more than the largest document.
void ReserveBuffer(ThreadState& state, std::size_t size, std::size_t keep, const QX::Limits& limits) {
    if (state.buffer != nullptr && size <= state.bufferSize) {
        return;
    }
    if (size > RetainedCapacity) {
        state.large = true;
    }
    const std::size_t newSize =
        std::min(std::max({size, state.bufferSize + state.bufferSize / 2, InitialCapacity}),
                 std::max(size, limits.maxJsonDocumentSize + 1));
    std::unique_ptr<char[]> buffer(new char[newSize + simdjson::SIMDJSON_PADDING]);
    if (keep != 0) {
        std::memcpy(buffer.get(), state.buffer.get(), keep);
    }
    state.buffer = std::move(buffer);
    state.bufferSize = newSize;
}

// Reads the channel to its end into the state's buffer; answers the number of bytes.
std::size_t ReadChannel(QX::IBinaryChannel& channel, ThreadState& state, const QX::Limits& limits) {
    const std::string_view window = channel.GetWindow();
    if (window.size() > limits.maxJsonDocumentSize) {
        ThrowTooLarge(limits);
    }
    // What a channel says is still to come may be what a peer announced: it never makes the parser reserve
    // more than a step ahead of the bytes that have arrived.
    std::size_t expected = window.size();
    const unsigned int available = channel.Available();
    if (available != QX::IBinaryChannel::UnknownAvailable) {
        expected = std::max<std::size_t>(expected, std::min<std::size_t>(available, expected + ReadAhead));
    }
    // One byte more than expected, so that the read answering the end finds room and needs no growth.
    ReserveBuffer(state, expected + 1, 0, limits);
    std::size_t size = window.size();
    if (size != 0) {
        std::memcpy(state.buffer.get(), window.data(), size);
        channel.ConsumeWindow(size);
    }
    for (;;) {
        if (size == state.bufferSize) {
            ReserveBuffer(state, size + 1, size, limits);
        }
        const std::size_t room = std::min<std::size_t>(state.bufferSize - size, UINT_MAX);
        const unsigned int count =
            channel.Read(state.buffer.get() + size, static_cast<unsigned int>(room), 0);
        if (count == 0) {
            return size;
        }
        size += count;
        if (size > limits.maxJsonDocumentSize) {
            ThrowTooLarge(limits);
        }
    }
}

class TreeBuilder final {
public:
    TreeBuilder(Document& document, std::vector<Frame>& frames, unsigned int maxDepth) noexcept
        : document_(document), frames_(frames), maxDepth_(maxDepth) {}

    Value* Build(simdjson::dom::element root) {
        frames_.clear();
        auto* slot = static_cast<Detail::Slot*>(Allocate(sizeof(Detail::Slot)));
        MakeNode(root, *slot);
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.index == frame.size) {
                if (frame.members != nullptr) {
                    if (const TreeAccess::Member* duplicate =
                            TreeAccess::CompleteMembers(frame.members, frame.size)) {
                        Detail::ThrowDuplicateMemberName(*duplicate);
                    }
                }
                frames_.pop_back();
                continue;
            }
            const std::uint32_t index = frame.index++;
            // MakeNode may push a frame and so move `frame`: take what is needed from it first.
            if (frame.members == nullptr) {
                const simdjson::dom::element item = *frame.nextItem;
                ++frame.nextItem;
                MakeNode(item, frame.items[index]);
            } else {
                const simdjson::dom::key_value_pair pair = *frame.nextMember;
                ++frame.nextMember;
                TreeAccess::Member& member = frame.members[index];
                member.name = CopyText(pair.key);
                member.nameSize = static_cast<std::uint32_t>(pair.key.size());
                MakeNode(pair.value, member.value);
            }
        }
        return &TreeAccess::NodeIn(*slot);
    }

private:
    // The node for `element` in `slot`; an array or object with items or members gets a frame that fills
    // them.
    void MakeNode(simdjson::dom::element element, Detail::Slot& slot) {
        switch (element.type()) {
            case simdjson::dom::element_type::ARRAY: {
                CheckDepth();
                const simdjson::dom::array array = element.get_array().value_unsafe();
                const std::uint32_t size = Count(array);
                auto* items = static_cast<Detail::Slot*>(Allocate(TreeAccess::ItemsBytes(size)));
                TreeAccess::MakeArray(slot, size, document_, items);
                TreeAccess::Place(document_, slot);
                if (size != 0) {
                    Frame& frame = frames_.emplace_back();
                    frame.nextItem = array.begin();
                    frame.items = items;
                    frame.size = size;
                }
                return;
            }
            case simdjson::dom::element_type::OBJECT: {
                CheckDepth();
                const simdjson::dom::object object = element.get_object().value_unsafe();
                const std::uint32_t size = Count(object);
                auto* members = static_cast<TreeAccess::Member*>(Allocate(TreeAccess::MembersBytes(size)));
                TreeAccess::MakeObject(slot, size, document_, members);
                TreeAccess::Place(document_, slot);
                if (size != 0) {
                    Frame& frame = frames_.emplace_back();
                    frame.nextMember = object.begin();
                    frame.members = members;
                    frame.size = size;
                }
                return;
            }
            case simdjson::dom::element_type::INT64:
                TreeAccess::MakeNumber(slot, element.get_int64().value_unsafe());
                return;
            case simdjson::dom::element_type::UINT64: {
                // Integers that fit are always signed, so that each value has one representation.
                const std::uint64_t value = element.get_uint64().value_unsafe();
                if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    TreeAccess::MakeNumber(slot, static_cast<std::int64_t>(value));
                } else {
                    TreeAccess::MakeNumber(slot, value);
                }
                return;
            }
            case simdjson::dom::element_type::DOUBLE:
                TreeAccess::MakeNumber(slot, element.get_double().value_unsafe());
                return;
            case simdjson::dom::element_type::STRING: {
                const std::string_view text = element.get_string().value_unsafe();
                TreeAccess::MakeString(slot, CopyText(text), static_cast<std::uint32_t>(text.size()));
                return;
            }
            case simdjson::dom::element_type::BOOL:
                TreeAccess::MakeBool(slot, element.get_bool().value_unsafe());
                return;
            case simdjson::dom::element_type::NULL_VALUE:
                break;
        }
        TreeAccess::MakeNull(slot);
    }

    // A new array or object lies inside every open one.
    void CheckDepth() const {
        if (frames_.size() >= maxDepth_) {
            ThrowParseError(simdjson::DEPTH_ERROR);
        }
    }

    // simdjson's count saturates at 0xFFFFFF; beyond that the items are counted.
    template <class Container>
    static std::uint32_t Count(const Container& container) noexcept {
        std::size_t size = container.size();
        if (size >= 0xFFFFFF) {
            size = 0;
            for (auto it = container.begin(); it != container.end(); ++it) {
                ++size;
            }
        }
        return static_cast<std::uint32_t>(size);
    }

    // The block holds any tree of the text (see BlockSize): running out of it is a fault of this code.
    void* Allocate(std::size_t size) {
        void* nodes = document_.AllocateNodes(size);
        if (nodes == nullptr) {
            throw std::bad_alloc();
        }
        return nodes;
    }

    const char* CopyText(std::string_view text) {
        char* copy = document_.AllocateText(text.size());
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
        if (!text.empty()) {
            std::memcpy(copy, text.data(), text.size());
        }
        return copy;
    }

    Document& document_;
    std::vector<Frame>& frames_;
    unsigned int maxDepth_;
};

// Makes the thread's simdjson parser take documents up to the limits in effect.
void PrepareSimdjson(ThreadState& state, const QX::Limits& limits) {
    // simdjson refuses a non-empty container at its own max_depth level but accepts an empty one there, so
    // it is configured one level deeper and the builder applies the nesting limit exactly.
    const std::size_t depth = std::size_t(limits.maxJsonNestingDepth) + 1;
    // (A parser's largest document is set when it is made: simdjson's setter of it misbehaves.)
    const std::size_t largest =
        std::max(limits.maxJsonDocumentSize, simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
    if (state.parser.max_capacity() != largest) {
        state.parser = simdjson::dom::parser(largest);
    }
    if (state.parser.capacity() == 0 || state.parser.max_depth() != depth) {
        // A parser takes its depth limit from an allocation.
        const simdjson::error_code error =
            state.parser.allocate(std::max(state.parser.capacity(), InitialCapacity), depth);
        if (error != simdjson::SUCCESS) {
            ThrowParseError(error);
        }
    }
}

// Parses `size` bytes of text with simdjson and builds its tree: for the documents the other paths leave
// to it, and to name the reason of a refusal. `padded` is the text followed by SIMDJSON_PADDING bytes.
QX::Ref<Value, QX::Counter> ParseFully(ThreadState& state, const char* padded, std::size_t size,
                                       const QX::Limits& limits) {
    PrepareSimdjson(state, limits);
    simdjson::dom::element root;
    const simdjson::error_code error = state.parser.parse(padded, size, false).get(root);
    if (error != simdjson::SUCCESS) {
        ThrowParseError(error);
    }
    Document* document = Document::Create(Detail::SmallDocumentBlockSize(size));
    // The reference owns the document from here on, also when building fails.
    QX::Ref<Value, QX::Counter> owner = TreeAccess::MakeRootReference(document, nullptr);
    Value* tree = TreeBuilder(*document, state.frames, limits.maxJsonNestingDepth).Build(root);
    return QX::Ref<Value, QX::Counter>(owner, tree);
}

// The one place where a document's path is chosen. `text` holds `size` bytes: either the state's buffer or
// the caller's own text. Only the large-document path reads the caller's text in place; the others need
// the text in the buffer with zeroed padding after it, and get a copy.
QX::Ref<Value, QX::Counter> ParseText(ThreadState& state, const char* text, std::size_t size,
                                      const QX::Limits& limits) {
    const auto buffered = [&]() -> const char* {
        if (state.buffer == nullptr || text != state.buffer.get()) {
            ReserveBuffer(state, size, 0, limits);
            if (size != 0) {
                std::memcpy(state.buffer.get(), text, size);
            }
            text = state.buffer.get();
        }
        std::memset(state.buffer.get() + size, 0, simdjson::SIMDJSON_PADDING);
        return text;
    };
    if (size <= Detail::SmallDocumentLimit) {
        const char* padded = buffered();
        Document* document = Document::Create(Detail::SmallDocumentBlockSize(size));
        QX::Ref<Value, QX::Counter> owner = TreeAccess::MakeRootReference(document, nullptr);
        if (Value* tree = Detail::ParseSmallDocument(*document, padded, size, limits.maxJsonNestingDepth,
                                                     state.smallDocument)) {
            return QX::Ref<Value, QX::Counter>(owner, tree);
        }
        // Not a document the fast path takes, or one it leaves to the full parser to refuse.
    } else {
        state.large = true;
        QX::Ref<Value, QX::Counter> tree =
            Detail::ParseLargeDocument(text, size, limits.maxJsonNestingDepth, state.largeDocument);
        if (!tree.IsNull()) {
            return tree;
        }
        state.largeDocument = Detail::LargeDocumentState();  // its counts are of no use to simdjson
    }
    return ParseFully(state, buffered(), size, limits);
}

}  // namespace

JDOMParser::JDOMParser() noexcept = default;

QX::Ref<Value, QX::Counter> JDOMParser::Parse(QX::IBinaryChannel& channel, bool flag) {
    if (flag) {
        QX_THROW(QX::IllegalArgumentException, Source,
                 "Invalid parser mode: only strict parsing is supported.");
    }
    const QX::Limits limits = QX::GetLimits();
    StateLease lease;
    ThreadState& state = lease.Get();
    const std::size_t size = ReadChannel(channel, state, limits);
    if (size > Detail::SmallDocumentLimit && state.bufferSize - size > size / 16) {
        // The buffer grew ahead of the bytes: while the tree is built beside it, it holds no more than the
        // text (the copy is made before the tree takes its memory).
        std::unique_ptr<char[]> fitting(new char[size + simdjson::SIMDJSON_PADDING]);
        std::memcpy(fitting.get(), state.buffer.get(), size);
        state.buffer = std::move(fitting);
        state.bufferSize = size;
    }
    return ParseText(state, state.buffer.get(), size, limits);
}

QX::Ref<Value, QX::Counter> JDOMParser::Parse(std::string_view text) {
    const QX::Limits limits = QX::GetLimits();
    if (text.size() > limits.maxJsonDocumentSize) {
        ThrowTooLarge(limits);
    }
    StateLease lease;
    return ParseText(lease.Get(), text.data(), text.size(), limits);
}

namespace Detail {

void ThrowDuplicateMemberName(const TreeAccess::Member& member) {
    // The name comes from the input: shown escaped and cut short.
    throw JSONException(
        QX::UniString::Printf("Failed to parse JSON: duplicate member name '%T'.",
                              QX::EscapedText(std::string_view(member.name, member.nameSize))),
        Source, __LINE__);
}

}  // namespace Detail

}  // namespace JSON
