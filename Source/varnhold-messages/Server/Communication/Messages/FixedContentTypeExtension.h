// The content-type scheme of fixed content types: "<prefix><type name>+<format's content-type suffix>",
// such as "application/vnd.kolvenmark.varnhold.boolean+binary", made at compile time.
//
// VendorContentTypePrefix is the prefix of every content type of the library: the one place where it is
// written. FixedContentTypeExtension is the content-type extension of a (class, format) pair whose
// content type is fixed; the library's own pairs get theirs from the rows of MessageCatalogue.def, and an
// application's class uses it with a prefix of its own:
//
//   inline constexpr FixedText ExamplePrefix = "application/vnd.example.";
//   using JsonPointContentType = FixedContentTypeExtension<ExamplePrefix, "point", JsonMessageFormat>;
//   // answers "application/vnd.example.point+json"
#pragma once

#include <string_view>

#include "varnhold-messages/QX/UniString.h"
#include "varnhold-messages/Server/Communication/Messages/FixedText.h"
#include "varnhold-messages/Server/Communication/Messages/MessageContentTypeExtension.h"

namespace Varnhold::Server::Communication::Messages {

// The text before the type name in every content type of the library. An application's classes use a
// prefix of their own, so that their content types never meet the library's.
inline constexpr FixedText VendorContentTypePrefix = "application/vnd.kolvenmark.varnhold.";

// The content type `Prefix` `TypeName` "+" FormatT::ContentTypeSuffix, as a constant. FormatT is a format
// class with a ContentTypeSuffix constant (BinaryMessageFormat, JsonMessageFormat).
template <FixedText Prefix, FixedText TypeName, class FormatT>
inline constexpr auto FixedContentType =
    JoinTexts<Prefix, TypeName, "+", FixedText(FormatT::ContentTypeSuffix)>();

// A content-type extension that answers the one fixed content type of its pair. It holds no data; the
// view that GetContentTypeView answers is a constant of the program, so comparing a received content
// type with it builds no string.
template <FixedText Prefix, FixedText TypeName, class FormatT>
class FixedContentTypeExtension final : public MessageContentTypeExtension {
public:
    static constexpr std::string_view Text = FixedContentType<Prefix, TypeName, FormatT>.View();

    QX::UniString GetContentType() const override { return QX::UniString::FromValidUTF8(Text); }
    std::string_view GetContentTypeView() const noexcept override { return Text; }
};

}  // namespace Varnhold::Server::Communication::Messages
