// The JSON parser reading from a channel: all of it, in short reads, only what is in the window, and a
// channel that parses a document of its own while it is read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "JSONTestSupport.h"
#include "Support/ShortReadChannel.h"
#include "varnhold-messages/JSON/ArrayValue.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/StringValue.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

TEST(JDOMParser, ReadsTheWholeChannel) {
    std::string text = "[";
    for (int i = 0; i < 3000; ++i) {
        text += "\"item " + std::to_string(i) + "\",";
    }
    text += "true]";
    JSON::JDOMParser parser;
    {
        TestSupport::ShortReadChannel channel(text, {7});
        const auto array = JSON::ArrayValue::Cast(parser.Parse(channel, false));
        ASSERT_EQ(array->GetSize(), 3001u);
        EXPECT_EQ(JSON::StringValue::Cast(array->Get(2999))->GetView(), "item 2999");
    }
    {
        // Only the bytes still in the window are the document.
        const std::string framed = "garbage" + text;
        QX::MemoryIBinaryChannel channel(framed);
        channel.ConsumeWindow(7);
        EXPECT_EQ(JSON::ArrayValue::Cast(parser.Parse(channel, false))->GetSize(), 3001u);
        EXPECT_EQ(channel.GetPosition(), framed.size());
    }
}

TEST(JDOMParser, ParsesInsideAChannelRead) {
    // A channel that parses a document of its own while it is being read must not disturb the outer parse.
    class ParsingChannel final : public QX::IBinaryChannel {
    public:
        using QX::IBinaryChannel::Read;
        unsigned int Read(char* buffer, unsigned int size, int) override {
            if (done_ || size < 7) {
                return 0;
            }
            inner_ = JSON::JDOMParser().Parse(R"(["inner document"])");
            done_ = true;
            std::memcpy(buffer, "[\"out\"]", 7);
            return 7;
        }
        unsigned int Available() override { return UnknownAvailable; }
        void Close() override {}
        QX::Ref<JSON::Value, QX::Counter> inner_;
        bool done_ = false;
    } channel;
    const auto outer = JSON::ArrayValue::Cast(JSON::JDOMParser().Parse(channel, false));
    EXPECT_EQ(JSON::StringValue::Cast(outer->Get(0))->GetView(), "out");
    EXPECT_EQ(JSON::StringValue::Cast(JSON::ArrayValue::Cast(channel.inner_)->Get(0))->GetView(),
              "inner document");
}
