// The block patterns and input channels with which the foundation tests feed every reader: memory, and
// TestSupport::ShortReadChannel in short blocks with and without windows.
//
//   QXTest::ShortReadChannel input(bytes, {1, 2, 3, 7});
//   for (const QXTest::InputCase& row : QXTest::InputCases()) { auto input = row.open(bytes); ... }
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Support/ShortReadChannel.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/MemoryIBinaryChannel.h"

namespace QXTest {

// The block sizes in which protocol buffer tests feed their parsers.
inline const std::vector<std::vector<unsigned int>> BlockPatterns = {
    {1}, {2}, {3}, {5}, {7}, {13}, {32}, {1024}, {1, 2, 3, 7},
};

using TestSupport::ShortReadChannel;

// One way of feeding bytes to a reader; `open` may borrow the bytes, so they must outlive the channel.
struct InputCase {
    std::string name;
    std::function<std::unique_ptr<QX::IBinaryChannel>(const std::string&)> open;
};

// Every kind of input: the memory channel serves exact reads from its window, the stand-ins through the
// primitive Read in short blocks, with and without a window.
inline std::vector<InputCase> InputCases() {
    std::vector<InputCase> cases;
    cases.push_back({"memory", [](const std::string& bytes) -> std::unique_ptr<QX::IBinaryChannel> {
                         return std::make_unique<QX::MemoryIBinaryChannel>(bytes);
                     }});
    for (const std::vector<unsigned int>& blocks : BlockPatterns) {
        for (bool windowed : {false, true}) {
            std::string name = windowed ? "windowed blocks" : "blocks";
            for (unsigned int block : blocks) {
                name += " " + std::to_string(block);
            }
            cases.push_back(
                {name, [blocks, windowed](const std::string& bytes) -> std::unique_ptr<QX::IBinaryChannel> {
                     return std::make_unique<ShortReadChannel>(bytes, blocks, windowed);
                 }});
        }
    }
    return cases;
}

}  // namespace QXTest
