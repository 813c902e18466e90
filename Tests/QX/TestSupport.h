// Helpers shared by the tests of the foundation layer: printing texts in failure messages, checking a
// raised exception (exact class, message and error code) and spelling byte strings as tables of values.
//
//   EXPECT_TRUE(QXTest::Throws<QX::IOException>([&] { input.ReadBool(); }, "Invalid boolean: ...", -7003));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "Support/Throws.h"
#include "varnhold-messages/QX/UniString.h"

namespace QX {

// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(const UniString& text, std::ostream* stream) {
    *stream << '"' << text.ToStringView() << '"';
}

}  // namespace QX

namespace QXTest {

using TestSupport::Throws;

// The bytes with the given values, e.g. Bytes({0x00, 0xFF}).
inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// `size` bytes of a pattern that does not repeat with a short period, so misplaced blocks show.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned int state = 0x2545F491u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace QXTest
