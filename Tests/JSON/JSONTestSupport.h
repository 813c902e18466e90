// Helpers shared by the JSON layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "varnhold-messages/JSON/JDOMParser.h"
#include "varnhold-messages/JSON/JSONException.h"
#include "varnhold-messages/QX/QXException.h"

namespace JSONTest {

inline QX::Ref<JSON::Value, QX::Counter> Parse(std::string_view text) {
    JSON::JDOMParser parser;
    return parser.Parse(text);
}

// Runs `action` and checks that it raises exactly an `E` with the text and error code.
template <class E, class Action>
void ExpectThrow(Action&& action, std::string_view text, int code) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const E& e) {
        EXPECT_EQ(e.GetMessage().ToStringView(), text);
        EXPECT_EQ(e.GetErrorCode(), code);
    } catch (const QXException& e) {
        ADD_FAILURE() << "unexpected " << e.GetName() << ": " << e.what();
    }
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
