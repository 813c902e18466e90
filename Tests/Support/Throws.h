// TestSupport::Throws: checks a raised exception in one assertion (exact class, text and error code).
//
//   EXPECT_TRUE(TestSupport::Throws<QX::IOException>([&] { (void)Parse("x"); }, "Invalid input.", -7003));
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string_view>
#include <typeinfo>

#include "varnhold-messages/QX/QXException.h"

namespace TestSupport {

// Succeeds when `action` raises exactly the class E (not a subclass of it) with `message` and `code`.
template <class E, class Action>
testing::AssertionResult Throws(Action&& action, std::string_view message, int code) {
    try {
        action();
    } catch (const E& e) {
        if (typeid(e) != typeid(E)) {
            return testing::AssertionFailure() << "raised the subclass " << e.GetName();
        }
        if (e.GetMessage().ToStringView() != message) {
            return testing::AssertionFailure()
                   << "raised \"" << e.GetMessage().ToStringView() << "\" instead of \"" << message << '"';
        }
        if (e.GetErrorCode() != code) {
            return testing::AssertionFailure()
                   << "raised code " << e.GetErrorCode() << " instead of " << code;
        }
        return testing::AssertionSuccess();
    } catch (const QXException& e) {
        return testing::AssertionFailure()
               << "raised " << e.GetName() << ": " << e.GetMessage().ToStringView();
    } catch (const std::exception& e) {
        return testing::AssertionFailure() << "raised " << typeid(e).name() << ": " << e.what();
    }
    return testing::AssertionFailure() << "raised nothing";
}

}  // namespace TestSupport
