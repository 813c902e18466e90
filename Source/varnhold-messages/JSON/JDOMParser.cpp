// The parser. A plain document of up to 64 KiB is read in one pass that builds its tree directly (see
// Detail/SmallDocument.h). Any other document, and every document that is refused, goes to simdjson's DOM
// parser, which checks the text and builds its tape; the tree is then built from the tape's elements into
// one arena per document, level by level with an explicit stack (never recursively).
#include "varnhold-messages/JSON/JDOMParser.h"

#include <simdjson.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "varnhold-messages/JSON/Detail/SmallDocument.h"
#include "varnhold-messages/JSON/Detail/Tree.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"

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
// simdjson refuses a non-empty container at its own max_depth level but accepts an empty one there, so it
// is configured one level deeper and the builder applies MaxNestingDepth exactly.
constexpr std::size_t SimdjsonMaxDepth = JDOMParser::MaxNestingDepth + 1;
// The first block of a tree's arena is sized from the text; later blocks double. A tree takes a few times
// the size of its text; a small document then needs one allocation, a large one a few.
constexpr std::size_t FirstBlockPerByte = 4;
constexpr std::size_t FirstBlockExtra = 128;
constexpr std::size_t FirstBlockLimit = 1024 * 1024;

static_assert(JDOMParser::MaxDocumentSize <= std::numeric_limits<std::uint32_t>::max(),
              "sizes and counts of a tree are held in 32 bits");

// One open array or object while the tree is built.
struct Frame {
    simdjson::dom::array::iterator nextItem;
    simdjson::dom::object::iterator nextMember;
    Value** items = nullptr;
    TreeAccess::Member* members = nullptr;
    ObjectValue* object = nullptr;  // null for an array
    std::uint32_t index = 0;
    std::uint32_t size = 0;
};

struct ThreadState {
    simdjson::dom::parser parser{JDOMParser::MaxDocumentSize};
    // The text with SIMDJSON_PADDING bytes after bufferSize.
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;
    std::vector<Frame> frames;
    Detail::SmallDocumentStacks smallDocument;
    bool busy = false;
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
        if (state_->parser.capacity() > RetainedCapacity) {
            state_->parser = simdjson::dom::parser(JDOMParser::MaxDocumentSize);
        }
        if (state_->bufferSize > RetainedCapacity) {
            state_->buffer.reset();
            state_->bufferSize = 0;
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

[[noreturn]] void ThrowTooLarge() {
    throw JSONException(QX::UniString::Printf("Failed to parse JSON: the document is larger than %u bytes.",
                                              static_cast<unsigned long long>(JDOMParser::MaxDocumentSize)),
                        Source, __LINE__);
}

// Makes room for `size` bytes of text (and the padding) and keeps the first `keep` bytes.
void ReserveBuffer(ThreadState& state, std::size_t size, std::size_t keep) {
    if (state.buffer != nullptr && size <= state.bufferSize) {
        return;
    }
    const std::size_t newSize = std::min(std::max({size, state.bufferSize * 2, InitialCapacity}),
                                         std::max(size, JDOMParser::MaxDocumentSize + 1));
    std::unique_ptr<char[]> buffer(new char[newSize + simdjson::SIMDJSON_PADDING]);
    if (keep != 0) {
        std::memcpy(buffer.get(), state.buffer.get(), keep);
    }
    state.buffer = std::move(buffer);
    state.bufferSize = newSize;
}

// Reads the channel to its end into the state's buffer; answers the number of bytes.
std::size_t ReadChannel(QX::IBinaryChannel& channel, ThreadState& state) {
    const std::string_view window = channel.GetWindow();
    if (window.size() > JDOMParser::MaxDocumentSize) {
        ThrowTooLarge();
    }
    // What a channel says is still to come may be what a peer announced: it never makes the parser reserve
    // more than a step ahead of the bytes that have arrived.
    std::size_t expected = window.size();
    const unsigned int available = channel.Available();
    if (available != QX::IBinaryChannel::UnknownAvailable) {
        expected = std::max<std::size_t>(expected, std::min<std::size_t>(available, expected + ReadAhead));
    }
    // One byte more than expected, so that the read answering the end finds room and needs no growth.
    ReserveBuffer(state, expected + 1, 0);
    std::size_t size = window.size();
    if (size != 0) {
        std::memcpy(state.buffer.get(), window.data(), size);
        channel.ConsumeWindow(size);
    }
    for (;;) {
        if (size == state.bufferSize) {
            ReserveBuffer(state, size + 1, size);
        }
        const std::size_t room = std::min<std::size_t>(state.bufferSize - size, UINT_MAX);
        const unsigned int count =
            channel.Read(state.buffer.get() + size, static_cast<unsigned int>(room), 0);
        if (count == 0) {
            return size;
        }
        size += count;
        if (size > JDOMParser::MaxDocumentSize) {
            ThrowTooLarge();
        }
    }
}

class TreeBuilder final {
public:
    TreeBuilder(Document& document, std::vector<Frame>& frames) noexcept
        : document_(document), frames_(frames) {}

    Value* Build(simdjson::dom::element root) {
        frames_.clear();
        Value* result = MakeNode(root);
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.index == frame.size) {
                if (frame.object != nullptr) {
                    CompleteObject(*frame.object);
                }
                frames_.pop_back();
                continue;
            }
            const std::uint32_t index = frame.index++;
            // MakeNode may push a frame and so move `frame`: take what is needed from it first.
            if (frame.object == nullptr) {
                const simdjson::dom::element item = *frame.nextItem;
                ++frame.nextItem;
                Value** slot = frame.items + index;
                *slot = MakeNode(item);
            } else {
                const simdjson::dom::key_value_pair pair = *frame.nextMember;
                ++frame.nextMember;
                TreeAccess::Member* member = frame.members + index;
                member->name = CopyText(pair.key);
                member->nameSize = static_cast<std::uint32_t>(pair.key.size());
                member->value = MakeNode(pair.value);
            }
        }
        return result;
    }

private:
    // The node for `element`; an array or object with items or members gets a frame that fills them.
    Value* MakeNode(simdjson::dom::element element) {
        switch (element.type()) {
            case simdjson::dom::element_type::ARRAY: {
                CheckDepth();
                const simdjson::dom::array array = element.get_array().value_unsafe();
                const std::uint32_t size = Count(array);
                Value** items = nullptr;
                ArrayValue* node = TreeAccess::NewArray(document_, size, items);
                if (size != 0) {
                    Frame& frame = frames_.emplace_back();
                    frame.nextItem = array.begin();
                    frame.items = items;
                    frame.size = size;
                }
                return node;
            }
            case simdjson::dom::element_type::OBJECT: {
                CheckDepth();
                const simdjson::dom::object object = element.get_object().value_unsafe();
                const std::uint32_t size = Count(object);
                TreeAccess::Member* members = nullptr;
                ObjectValue* node = TreeAccess::NewObject(document_, size, members);
                if (size != 0) {
                    Frame& frame = frames_.emplace_back();
                    frame.nextMember = object.begin();
                    frame.members = members;
                    frame.object = node;
                    frame.size = size;
                }
                return node;
            }
            case simdjson::dom::element_type::INT64:
                return TreeAccess::New<NumberValue>(document_, element.get_int64().value_unsafe());
            case simdjson::dom::element_type::UINT64: {
                // Integers that fit are always signed, so that each value has one representation.
                const std::uint64_t value = element.get_uint64().value_unsafe();
                if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    return TreeAccess::New<NumberValue>(document_, static_cast<std::int64_t>(value));
                }
                return TreeAccess::New<NumberValue>(document_, value);
            }
            case simdjson::dom::element_type::DOUBLE:
                return TreeAccess::New<NumberValue>(document_, element.get_double().value_unsafe());
            case simdjson::dom::element_type::STRING: {
                const std::string_view text = element.get_string().value_unsafe();
                return TreeAccess::New<StringValue>(document_, CopyText(text),
                                                    static_cast<std::uint32_t>(text.size()));
            }
            case simdjson::dom::element_type::BOOL:
                return TreeAccess::New<BoolValue>(document_, element.get_bool().value_unsafe());
            case simdjson::dom::element_type::NULL_VALUE:
                break;
        }
        return TreeAccess::New<NullValue>(document_);
    }

    // A new array or object lies inside every open one.
    void CheckDepth() const {
        if (frames_.size() >= JDOMParser::MaxNestingDepth) {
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

    const char* CopyText(std::string_view text) {
        char* copy = document_.AllocateText(text.size());
        if (!text.empty()) {
            std::memcpy(copy, text.data(), text.size());
        }
        return copy;
    }

    void CompleteObject(ObjectValue& object) {
        const TreeAccess::Member* duplicate = TreeAccess::CompleteObject(document_, object);
        if (duplicate != nullptr) {
            throw JSONException(QX::UniString::Printf("Failed to parse JSON: duplicate member name '%T'.",
                                                      QX::UniString::FromValidUTF8(std::string_view(
                                                          duplicate->name, duplicate->nameSize))),
                                Source, __LINE__);
        }
    }

    Document& document_;
    std::vector<Frame>& frames_;
};

// Parses `size` bytes of the state's buffer (padding included after them).
QX::Ref<Value, QX::Counter> ParseBuffer(ThreadState& state, std::size_t size) {
    std::memset(state.buffer.get() + size, 0, simdjson::SIMDJSON_PADDING);
    if (size <= Detail::SmallDocumentLimit) {
        Document* document = Document::Create(size * FirstBlockPerByte + FirstBlockExtra);
        QX::Ref<Value, QX::Counter> owner = TreeAccess::MakeRootReference(document, nullptr);
        if (Value* tree = Detail::ParseSmallDocument(*document, state.buffer.get(), size, state.smallDocument)) {
            return QX::Ref<Value, QX::Counter>(owner, tree);
        }
        // Not a document the fast path takes, or one it leaves to the full parser to refuse.
    }
    if (state.parser.capacity() == 0) {
        // A fresh parser takes its depth limit from its first allocation.
        const simdjson::error_code error = state.parser.allocate(InitialCapacity, SimdjsonMaxDepth);
        if (error != simdjson::SUCCESS) {
            ThrowParseError(error);
        }
    }
    simdjson::dom::element root;
    const simdjson::error_code error = state.parser.parse(state.buffer.get(), size, false).get(root);
    if (error != simdjson::SUCCESS) {
        ThrowParseError(error);
    }
    Document* document =
        Document::Create(std::min(size * FirstBlockPerByte + FirstBlockExtra, FirstBlockLimit));
    // The reference owns the document from here on, also when building fails.
    QX::Ref<Value, QX::Counter> owner = TreeAccess::MakeRootReference(document, nullptr);
    Value* tree = TreeBuilder(*document, state.frames).Build(root);
    return QX::Ref<Value, QX::Counter>(owner, tree);
}

}  // namespace

JDOMParser::JDOMParser() noexcept = default;

QX::Ref<Value, QX::Counter> JDOMParser::Parse(QX::IBinaryChannel& channel, bool flag) {
    if (flag) {
        QX_THROW(QX::IllegalArgumentException, Source,
                 "Invalid parser mode: only strict parsing is supported.");
    }
    StateLease lease;
    const std::size_t size = ReadChannel(channel, lease.Get());
    return ParseBuffer(lease.Get(), size);
}

QX::Ref<Value, QX::Counter> JDOMParser::Parse(std::string_view text) {
    if (text.size() > MaxDocumentSize) {
        ThrowTooLarge();
    }
    StateLease lease;
    ThreadState& state = lease.Get();
    ReserveBuffer(state, text.size(), 0);
    if (!text.empty()) {
        std::memcpy(state.buffer.get(), text.data(), text.size());
    }
    return ParseBuffer(state, text.size());
}

}  // namespace JSON
