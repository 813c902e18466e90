// UsageError: a wrong use of varnhold-msg (an unknown content type or command, a missing file, options that
// do not apply), told to the user as it is and answered with exit code 2.
//
//   throw UsageError("--expand applies to multipart content types only.");
#pragma once

#include <stdexcept>
#include <string>

namespace VarnholdMsg {

class UsageError final : public std::runtime_error {
public:
    explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace VarnholdMsg
