// FixedText<Size>: a text fixed at compile time that can be a template argument, so that a class template
// can carry the texts of the message class it serves (a content type, an error text) and answer them
// without building a string.
//
//   template <FixedText Name> struct Greeting { static constexpr auto Text = JoinTexts<"hello, ", Name>(); };
//   static_assert(Greeting<"world">::Text.View() == "hello, world");
#pragma once

#include <cstddef>
#include <string_view>

namespace Varnhold::Server::Communication::Messages {

// Size counts the terminating zero, as the size of the literal that the text is made from does.
template <std::size_t Size>
struct FixedText {
    static_assert(Size >= 1, "a fixed text holds at least its terminating zero");

    constexpr FixedText() = default;
    constexpr FixedText(const char (&literal)[Size]) {  // NOLINT: implicit, so that a literal is an argument
        for (std::size_t i = 0; i < Size; ++i) {
            text[i] = literal[i];
        }
    }

    // The text without its terminating zero.
    constexpr std::string_view View() const noexcept { return std::string_view(text, Size - 1); }
    constexpr const char* CStr() const noexcept { return text; }
    static constexpr std::size_t GetLength() noexcept { return Size - 1; }

    // Public, so that the type is structural and may be a template argument.
    char text[Size] = {};
};

// The texts joined, as one FixedText (a constant expression).
template <FixedText... Parts>
requires(sizeof...(Parts) > 0) constexpr auto JoinTexts() {
    FixedText<(Parts.GetLength() + ... + 0) + 1> joined;
    std::size_t at = 0;
    for (const std::string_view part : {Parts.View()...}) {
        for (const char c : part) {
            joined.text[at++] = c;
        }
    }
    return joined;
}

}  // namespace Varnhold::Server::Communication::Messages
