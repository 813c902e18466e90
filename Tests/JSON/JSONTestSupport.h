// Helpers shared by the JSON layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "Support/Throws.h"
#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/JSONException.h"

namespace JSONTest {

inline QX::Ref<JSON::Value, QX::Counter> Parse(std::string_view text) {
    JSON::JDOMParser parser;
    return parser.Parse(text);
}

// Whether the parser accepts `text`; a refusal must carry the parser's error text.
inline bool Accepts(std::string_view text) {
    try {
        (void)Parse(text);
        return true;
    } catch (const JSON::JSONException& e) {
        EXPECT_EQ(e.GetMessage().ToStringView().substr(0, 22), "Failed to parse JSON: ");
        return false;
    }
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs `action` and checks that it raises exactly an `E` with the text and error code.
template <class E, class Action>
void ExpectThrow(Action&& action, std::string_view text, int code) {
    EXPECT_TRUE(TestSupport::Throws<E>(std::forward<Action>(action), text, code));
}

template <class Action>
void ExpectJSONError(Action&& action, std::string_view text) {
    ExpectThrow<JSON::JSONException>(std::forward<Action>(action), text, -7003);
}

// `depth` nested arrays around `inner`.
inline std::string NestedArrays(unsigned int depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}  // namespace JSONTest
