// The encoder and decoder extensions of the library's value messages, one pair per VARNHOLD_VALUE_MESSAGE
// row of MessageCatalogue.def (BooleanMessage, BooleanListMessage, UnsignedInteger32Message,
// UnsignedInteger64Message, StringMessage, and TimeMessage in binary only), each named after its message
// and format (for example Extensions::JsonStringMessageDecoderExtension). They are the templates of
// ValueMessageExtensions.h, which describes the encodings; the JSON ones fail with the texts made from the
// row's type name ("Failed to decode boolean list message.") and the source tag
// "Server/Communication/Messages/Extensions/Json<Class>Extensions".
#pragma once

#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/Extensions/ContentTypeExtensions.h"
#include "varnhold-messages/Server/Communication/Messages/ValueMessageExtensions.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

#define VARNHOLD_VALUE_MESSAGE(Format, Class, TypeName, Shape)                                             \
    using Format##Class##EncoderExtension = ValueMessageEncoderExtension<                                  \
        Class, Format##MessageFormat,                                                                      \
        ValueMessageTexts<TypeName, "Server/Communication/Messages/Extensions/Json" #Class "Extensions">>; \
    using Format##Class##DecoderExtension = ValueMessageDecoderExtension<                                  \
        Class, Format##MessageFormat,                                                                      \
        ValueMessageTexts<TypeName, "Server/Communication/Messages/Extensions/Json" #Class "Extensions">>;
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_VALUE_MESSAGE

}  // namespace Varnhold::Server::Communication::Messages::Extensions
