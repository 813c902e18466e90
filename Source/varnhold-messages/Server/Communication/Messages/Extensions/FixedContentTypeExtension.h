// FixedContentTypeExtension<"..."> : a content-type extension that answers one fixed text.
//
//   using BinaryErrorMessageContentTypeExtension =
//       FixedContentTypeExtension<"application/vnd.kolvenmark.varnhold.error+binary">;
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

// Size counts the literal's terminating zero, so "abc" gives ContentTypeLiteral<4>.
template <std::size_t Size>
struct ContentTypeLiteral {
    // Implicit, so that a string literal can be written directly as the template argument. It
    // copies all Size chars, zero included.
    constexpr ContentTypeLiteral(const char (&literal)[Size]) { std::copy_n(literal, Size, text); }
    // Drops the terminating zero: the view of a size-4 literal has length 3.
    constexpr std::string_view View() const { return std::string_view(text, Size - 1); }
    // Public, so that the type is structural and may be a non-type template argument.
    char text[Size];
};

// Each distinct text makes a distinct class.
template <ContentTypeLiteral Text>
class FixedContentTypeExtension final : public MessageContentTypeExtension {
public:
    // Builds a new string on every call. GetContentTypeView answers the same text without building
    // one.
    QX::UniString GetContentType() const override { return QX::UniString::FromValidUTF8(Text.View()); }
    std::string_view GetContentTypeView() const noexcept override { return Text.View(); }
};

}  // namespace Varnhold::Server::Communication::Messages::Extensions
