// The one instantiation of each entity message, exported with its type information so that messages made
// by clients find the extensions registered here.
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"

namespace Varnhold::Server::Communication::Messages {

template class EntityMessage<::Communication::ServiceName, Message>;
template class EntityMessage<::Communication::ServiceDescription, Message>;
template class EntityMessage<::Communication::ServiceVersion, Message>;
template class EntityListMessage<::Communication::ServiceName, Message>;
template class EntityListMessage<::Communication::ServiceDescription, Message>;

}  // namespace Varnhold::Server::Communication::Messages
