#include "varnhold-messages/Version.h"

namespace Varnhold::Server::Communication::Messages {

// Compiled into the library, so it answers the version of the build that is loaded.
LibraryVersion GetLibraryVersion() noexcept {
    return HeaderVersion;
}

}  // namespace Varnhold::Server::Communication::Messages
