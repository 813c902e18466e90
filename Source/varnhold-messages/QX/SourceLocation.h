// QX::SourceLocation: the line of a call, for the helpers that throw on behalf of their caller, so that an
// exception reports the caller's line rather than the helper's.
//
//   [[noreturn]] void ThrowNullReference(const char* sourceTag, SourceLocation location =
//   SourceLocation::Current());
//
// std::source_location would do, but libstdc++'s needs a compiler builtin that clang 14 lacks; the
// __builtin_LINE default argument is evaluated where the outer call is written, by g++ and clang alike.
#pragma once

namespace QX {

class SourceLocation final {
public:
    // The location of the call that evaluates this default argument.
    static constexpr SourceLocation Current(unsigned int line = __builtin_LINE()) noexcept {
        return SourceLocation(line);
    }

    constexpr unsigned int line() const noexcept { return line_; }

private:
    constexpr explicit SourceLocation(unsigned int line) noexcept : line_(line) {}

    unsigned int line_;
};

}  // namespace QX
