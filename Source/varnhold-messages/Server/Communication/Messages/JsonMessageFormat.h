// JsonMessageFormat: the "json" format; its id and content-type suffix are both "json".
//
//   const JsonMessageFormat& format = JsonMessageFormat::GetInstance();   // the one instance
#pragma once

#include "varnhold-messages/Server/Communication/Messages/AbstractMessageFormat.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT JsonMessageFormat : public AbstractMessageFormat {
public:
    // The format's id and content-type suffix as constants, for code that names the format at compile time
    // (the registrations made from MessageCatalogue.def, fixed content types): the one place where the
    // format word Json is mapped to its texts.
    static constexpr char Id[] = "json";
    static constexpr char ContentTypeSuffix[] = "json";

    // The one instance of the process, created on the first call (thread-safe) and destroyed at unload.
    static const JsonMessageFormat& GetInstance();

    JsonMessageFormat(const JsonMessageFormat& other);
    JsonMessageFormat& operator=(const JsonMessageFormat& other);
    ~JsonMessageFormat() override;

private:
    JsonMessageFormat();
};

}  // namespace Varnhold::Server::Communication::Messages
