#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "JSONTestSupport.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/SAJWriter.h"
#include "varnhold-messages/QX/MemoryOBinaryChannel.h"

namespace {

// Runs `work` on a thread with a 256 KiB stack, as server threads may have; answers false when the thread
// could not be started. Stack overflow in `work` ends the test program.
template <class Work>
bool RunOnSmallStack(Work& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const bool configured = pthread_attr_setstacksize(&attributes, 256 * 1024) == 0;
    pthread_t thread;
    const bool started = configured && pthread_create(
                                           &thread, &attributes,
                                           [](void* argument) -> void* {
                                               (*static_cast<Work*>(argument))();
                                               return nullptr;
                                           },
                                           &work) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

}  // namespace

TEST(DeepTree, IsParsedCopiedWrittenAndDestroyedOnASmallStack) {
    // Objects and arrays in turn, to the nesting limit: {"a":[{"a":[ ... ]}]}
    std::string text;
    std::string closing;
    for (unsigned int level = 0; level < JSON::JDOMParser::MaxNestingDepth; ++level) {
        text += level % 2 == 0 ? "{\"a\":" : "[";
        closing.insert(0, level % 2 == 0 ? "}" : "]");
    }
    text += "7" + closing;
    std::string written;
    std::size_t countWithCopy = 0;
    std::string error;
    auto work = [&] {
        try {
            QX::Ref<JSON::Value, QX::Counter> tree = JSONTest::Parse(text);
            QX::Ref<JSON::Value, QX::Counter> copy = tree;
            countWithCopy = copy.GetCount();
            tree.Release();
            QX::MemoryOBinaryChannel output;
            JSON::SAJWriter(output, false, 10).Write(copy);
            written = output.ToString();
            // The last reference goes here: the whole tree is freed on this stack.
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    ASSERT_TRUE(RunOnSmallStack(work));
    EXPECT_EQ(error, "");
    EXPECT_EQ(countWithCopy, 2u);
    EXPECT_EQ(written, text);
}
