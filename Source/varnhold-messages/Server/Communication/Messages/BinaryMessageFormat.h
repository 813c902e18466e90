// BinaryMessageFormat: the "binary" format; its id and content-type suffix are both "binary".
//
//   const BinaryMessageFormat& format = BinaryMessageFormat::GetInstance();   // the one instance
#pragma once

#include "varnhold-messages/Server/Communication/Messages/AbstractMessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT BinaryMessageFormat : public AbstractMessageFormat {
public:
    // The format's id and content-type suffix as constants, for code that names the format at compile time
    // (the registrations made from MessageCatalogue.def, fixed content types): the one place where the
    // format word Binary is mapped to its texts.
    static constexpr char Id[] = "binary";
    static constexpr char ContentTypeSuffix[] = "binary";

    // The one instance of the process, created on the first call (thread-safe) and destroyed at unload.
    static const BinaryMessageFormat& GetInstance();

    BinaryMessageFormat(const BinaryMessageFormat& other);
    BinaryMessageFormat& operator=(const BinaryMessageFormat& other);
    ~BinaryMessageFormat() override;

private:
    BinaryMessageFormat();
};

}  // namespace Varnhold::Server::Communication::Messages
