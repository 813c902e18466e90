// The content-type extensions of the library's message classes, one per row of MessageCatalogue.def, each
// named after its pair (Extensions::BinaryBooleanMessageContentTypeExtension, ...,
// Extensions::JsonDataContainerBooleanMessageContentTypeExtension): the vendor prefix, the row's type
// name, "+" and the format's suffix, fixed at compile time. The entity messages compute theirs
// (EntityMessageExtensions.h).
#pragma once

#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/FixedContentTypeExtension.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"

namespace Varnhold::Server::Communication::Messages::Extensions {

#define VARNHOLD_MESSAGE(Format, Class, TypeName, Shape) \
    using Format##Class##ContentTypeExtension =          \
        FixedContentTypeExtension<VendorContentTypePrefix, TypeName, Format##MessageFormat>;
#define VARNHOLD_JSON_CONTAINER_MESSAGE(Class, TypeName, Shape) \
    using Class##ContentTypeExtension =                         \
        FixedContentTypeExtension<VendorContentTypePrefix, TypeName, JsonMessageFormat>;
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_MESSAGE
#undef VARNHOLD_JSON_CONTAINER_MESSAGE

}  // namespace Varnhold::Server::Communication::Messages::Extensions
