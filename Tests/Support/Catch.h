// TestSupport::Catch: captures the QX exception an operation raised, so that a test can look at its class
// name, text, code and cause. It needs no test framework, so the fuzz targets use it too.
//
//   EXPECT_EQ(TestSupport::Catch([&] { codec.Decode(input, message); }).name, "IOException");
#pragma once

#include <functional>
#include <string>

#include "varnhold-messages/QX/QXException.h"

namespace TestSupport {

// What an operation raised: the exception's class name, text, code and its cause's text (empty if none).
struct Failure {
    std::string name;
    std::string message;
    int code = 0;
    std::string cause;
    bool raised = false;
};

// Runs `operation`; a QX exception it raises is captured, any other exception propagates.
inline Failure Catch(const std::function<void()>& operation) {
    Failure failure;
    try {
        operation();
    } catch (const QXException& e) {
        failure.raised = true;
        failure.name = e.GetName();
        failure.message = e.GetMessage().ToStdString();
        failure.code = e.GetErrorCode();
        if (e.GetCause() != nullptr) {
            failure.cause = e.GetCause()->GetMessage().ToStdString();
        }
    }
    return failure;
}

}  // namespace TestSupport
