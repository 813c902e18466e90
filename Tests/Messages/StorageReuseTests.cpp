// Decoders that reuse storage: lists, entities and multipart parts are decoded into the thread's spare
// storage and swapped in, strings into the storage the message has. Decoding the same shape again takes
// nothing from the heap, and the message still holds exactly what the last decode read: nothing of an
// earlier, longer or failed decode, nothing of a part that someone else still holds, nothing of a decode
// that ran inside another one on the same thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "MultipartTestSupport.h"
#include "Support/AllocationCounting.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessageExtensions.h"

namespace {

using namespace MultipartTest;
using Description = ::Communication::ServiceDescription;
using DescriptionList = EntityListMessage<Description, Message>;
using DescriptionMessage = EntityMessage<Description, Message>;
using MessagePointer = std::unique_ptr<Message>;

// Under AddressSanitizer the JSON parser gives every tree fresh memory, so that a use after release is
// still reported: a JSON decode allocates there however often it runs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool JsonTreesRecycled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool JsonTreesRecycled = false;
#else
constexpr bool JsonTreesRecycled = true;
#endif
#else
constexpr bool JsonTreesRecycled = true;
#endif
constexpr const char* UnrecycledTrees = "under AddressSanitizer every JSON tree takes fresh memory";

// Messages of `count` entries in which every entry differs with `count`, so that an entry or a byte left
// over from the decode of another count shows. Names are longer than a string keeps in place.
Description DescriptionOf(unsigned int count, unsigned int i) {
    const std::string name = "service-" + std::to_string(count) + "-" + std::to_string(i) + "-of-a-long-name";
    return Description(::Communication::ServiceName(QX::UniString(std::string_view(name))),
                       ::Communication::ServiceVersion(count, i, count * 100 + i));
}

MessagePointer Descriptions(unsigned int count) {
    DescriptionList::List list;
    for (unsigned int i = 0; i < count; ++i) {
        list.Append(DescriptionOf(count, i));
    }
    return std::make_unique<DescriptionList>(std::move(list));
}

MessagePointer Flags(unsigned int count) {
    QX::PagedArray<bool, 8> flags;
    for (unsigned int i = 0; i < count; ++i) {
        flags.Append((i + count) % 3 == 0);
    }
    return std::make_unique<BooleanListMessage>(flags);
}

MessagePointer Multipart(unsigned int count) {
    Parts parts;
    for (unsigned int i = 0; i < count; ++i) {
        parts.Append(Part((i + count) % 2 == 0 ? BooleanBinary : StringBinary,
                          std::string(count + i, static_cast<char>('a' + (count + i) % 26))));
    }
    return std::make_unique<MultipartMessage>(parts);
}

bool IsJson(const MessageCodec& codec) {
    return &codec == &Json();
}

struct HeapUse {
    std::size_t allocations;
    std::size_t bytes;
};

// Decodes `bytes` into `target` three times and answers what the last decode took from the heap: the first
// two leave storage of the payload's shape both in the message and in the thread's spare.
HeapUse HeapUseOfThirdDecode(const MessageCodec& codec, const std::string& bytes, Message& target) {
    for (int i = 0; i < 2; ++i) {
        QX::MemoryIBinaryChannel input(bytes);
        codec.Decode(input, target);
    }
    QX::MemoryIBinaryChannel input(bytes);
    TestSupport::AllocationCounting counting;
    codec.Decode(input, target);
    counting.Stop();
    return {counting.GetAllocations(), counting.GetBytes()};
}

struct SteadyCase {
    const char* name;
    std::function<MessagePointer()> makeSample;
    std::function<MessagePointer()> makeBlank;
};

const SteadyCase SteadyCases[] = {
    {"DescriptionList", [] { return Descriptions(10); }, Make<DescriptionList>()},
    {"Description", [] { return std::make_unique<DescriptionMessage>(DescriptionOf(1, 7)); },
     Make<DescriptionMessage>()},
    {"BooleanList", [] { return Flags(20); }, Make<BooleanListMessage>()},
    {"PlainString", Make<StringMessage>(QX::UniString(std::string_view(std::string(100, 't')))),
     Make<StringMessage>()},
    {"EscapedString",
     Make<StringMessage>(
         QX::UniString(std::string_view(std::string(90, 'e') + "\"\\\n\xC3\xA9\xE2\x82\xAC"))),
     Make<StringMessage>()},
    {"Error", Make<ErrorMessage>(42u, QX::UniString(std::string_view(std::string(200, 'r')))),
     Make<ErrorMessage>()},
    {"Multipart", [] { return Multipart(3); }, Make<MultipartMessage>()},
};

class SteadyDecode : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {
protected:
    const SteadyCase& Row() const { return SteadyCases[std::get<0>(GetParam())]; }
    const MessageCodec& Codec() const { return std::get<1>(GetParam()) ? Json() : Binary(); }
};

TEST_P(SteadyDecode, TheThirdDecodeOfTheSamePayloadAllocatesNothing) {
    if (IsJson(Codec()) && !JsonTreesRecycled) {
        GTEST_SKIP() << UnrecycledTrees;
    }
    const MessagePointer sample = Row().makeSample();
    const MessagePointer target = Row().makeBlank();
    const HeapUse use = HeapUseOfThirdDecode(Codec(), Encode(Codec(), *sample), *target);
    EXPECT_EQ(use.allocations, 0u);
    EXPECT_EQ(use.bytes, 0u);
    EXPECT_TRUE(Same(*target, *sample));
}

INSTANTIATE_TEST_SUITE_P(Messages, SteadyDecode,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(SteadyCases)),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SteadyDecode::ParamType>& info) {
                             return std::string(SteadyCases[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Json" : "Binary");
                         });

// An encoding that the decoder refuses only after it has filled some entries: binary cut short inside the
// last entry, JSON with a null after the last one.
std::string Spoiled(const MessageCodec& codec, const Message& message) {
    std::string bytes = Encode(codec, message);
    if (IsJson(codec)) {
        bytes.insert(bytes.rfind(']'), ",null");
    } else {
        bytes.resize(bytes.size() - 3);
    }
    return bytes;
}

TEST(StorageReuse, AListHoldsExactlyWhatTheLastDecodeReadAfterLongerShorterAndFailedDecodes) {
    const struct {
        const char* name;
        MessagePointer (*make)(unsigned int count);
    } kinds[] = {{"service descriptions", &Descriptions}, {"flags", &Flags}, {"multipart parts", &Multipart}};
    for (const auto& kind : kinds) {
        for (const MessageCodec* codec : {&Binary(), &Json()}) {
            SCOPED_TRACE(std::string(kind.name) + (IsJson(*codec) ? ", json" : ", binary"));
            const MessagePointer five = kind.make(5);
            const MessagePointer eight = kind.make(8);
            const MessagePointer three = kind.make(3);
            const MessagePointer target = kind.make(0);
            Decode(*codec, Encode(*codec, *five), *target);
            EXPECT_TRUE(Same(*target, *five));
            EXPECT_TRUE(Catch([&] { Decode(*codec, Spoiled(*codec, *eight), *target); }).raised);
            EXPECT_TRUE(Same(*target, *five)) << "the failed decode changed the message";
            Decode(*codec, Encode(*codec, *three), *target);
            EXPECT_TRUE(Same(*target, *three));
            Decode(*codec, Encode(*codec, *five), *target);
            EXPECT_TRUE(Same(*target, *five));
        }
    }
}

TEST(StorageReuse, APartThatIsStillHeldIsNeverReused) {
    const MessagePointer a = Multipart(3);
    const MessagePointer b = Multipart(4);
    const auto& partsOf = [](const MessagePointer& message) {
        return Describe(static_cast<const MultipartMessage&>(*message).GetParts());
    };
    for (const MessageCodec* codec : {&Binary(), &Json()}) {
        SCOPED_TRACE(IsJson(*codec) ? "json" : "binary");
        MultipartMessage target;
        Decode(*codec, Encode(*codec, *a), target);
        const PartRef kept = target.GetParts()[0];
        const MultipartMessage copy = target;
        // The first decode gives A's parts up to the thread's spare; the second fills that spare.
        for (int i = 0; i < 2; ++i) {
            Decode(*codec, Encode(*codec, *b), target);
            EXPECT_EQ(Describe(target.GetParts()), partsOf(b));
        }
        EXPECT_EQ(kept->GetContentType().ToStdString(), StringBinary);
        EXPECT_EQ(ToText(kept->GetContent()), "ddd");
        EXPECT_EQ(Describe(copy.GetParts()), partsOf(a));
    }
}

// A channel without a window that hands out its bytes four at a time. Before it hands out any after the
// first four, it runs `interruption` once: in a binary list that is past the count, and in a JSON document
// it is while the parser reads, so both run while the decoder holds the thread's spare list.
class InterruptingChannel final : public QX::IBinaryChannel {
public:
    InterruptingChannel(std::string bytes, std::function<void()> interruption)
        : bytes_(std::move(bytes)), interruption_(std::move(interruption)) {}

    using IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (position_ >= 4 && interruption_) {
            std::exchange(interruption_, nullptr)();
        }
        const std::size_t count = std::min<std::size_t>({size, 4, bytes_.size() - position_});
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return static_cast<unsigned int>(count);
    }
    unsigned int Available() override { return UnknownAvailable; }
    void Close() override { position_ = bytes_.size(); }

private:
    std::string bytes_;
    std::function<void()> interruption_;
    std::size_t position_ = 0;
};

TEST(StorageReuse, ADecodeInsideAnotherOfTheSameTypeOnTheThreadUsesStorageOfItsOwn) {
    const MessagePointer outer = Descriptions(6);
    const MessagePointer inner = Descriptions(4);
    for (const MessageCodec* codec : {&Binary(), &Json()}) {
        SCOPED_TRACE(IsJson(*codec) ? "json" : "binary");
        DescriptionList outerTarget;
        DescriptionList innerTarget;
        const std::string outerBytes = Encode(*codec, *outer);
        // The thread's spare holds entries of its own when the decodes start.
        Decode(*codec, Encode(*codec, *Descriptions(9)), outerTarget);
        Decode(*codec, Encode(*codec, *Descriptions(9)), outerTarget);
        bool interrupted = false;
        InterruptingChannel input(outerBytes, [&] {
            Decode(*codec, Encode(*codec, *inner), innerTarget);
            interrupted = true;
        });
        codec->Decode(input, outerTarget);
        EXPECT_TRUE(interrupted);
        EXPECT_TRUE(Same(outerTarget, *outer));
        EXPECT_TRUE(Same(innerTarget, *inner));
        // The thread's spare is free again for the decodes that follow.
        if (!IsJson(*codec) || JsonTreesRecycled) {
            EXPECT_EQ(HeapUseOfThirdDecode(*codec, outerBytes, outerTarget).allocations, 0u);
        }
        EXPECT_TRUE(Same(outerTarget, *outer));
    }
}

// A codec of the caller's own, as MultipartMessageDecoder may be given: the factory's codec underneath,
// and a count of the content types it was asked for.
class CountingCodec final : public MessageCodec {
public:
    explicit CountingCodec(const MessageCodec& inner) : inner_(inner) {}

    QX::UniString GetContentType(const Message& message) const override {
        ++contentTypeCalls_;
        return inner_.GetContentType(message);
    }
    using MessageCodec::Decode;
    using MessageCodec::Encode;
    void Encode(QX::OBinaryChannel& channel, const Message& message) const override {
        inner_.Encode(channel, message);
    }
    void Decode(QX::IBinaryChannel& channel, Message& message) const override {
        inner_.Decode(channel, message);
    }

    unsigned int GetContentTypeCalls() const noexcept { return contentTypeCalls_; }

private:
    const MessageCodec& inner_;
    mutable unsigned int contentTypeCalls_ = 0;
};

TEST(MultipartDecoderWithACallersCodec, AsksItsContentTypeOncePerPartAndDecodesWithIt) {
    const MultipartMessage multipart = MultipartMessageBuilder(Binary())
                                           .AppendMessage(BooleanMessage(true))
                                           .AppendMessage(StringMessage(QX::UniString("text")))
                                           .AppendMessage(UnsignedInteger32Message(7u))
                                           .Build();
    CountingCodec codec(Binary());
    BooleanMessage flag;
    StringMessage text;
    UnsignedInteger32Message number;
    MultipartMessageDecoder(codec).Decode(multipart, flag, text, number);
    EXPECT_EQ(codec.GetContentTypeCalls(), 3u);
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(text.GetValue(), "text");
    EXPECT_EQ(number.GetValue(), 7u);

    // A codec of the other format answers another content type: the first part is refused.
    CountingCodec json(Json());
    BooleanMessage untouched;
    ExpectFailure(Catch([&] { MultipartMessageDecoder(json).Decode(multipart, untouched, text, number); }),
                  "MessageCodecException", "Failed to decode multipart message: content type missmatch.",
                  -7003);
    EXPECT_EQ(json.GetContentTypeCalls(), 1u);
    EXPECT_FALSE(untouched.GetValue());
}

}  // namespace
