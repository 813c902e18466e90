// Every message class of the library, for clients that walk MessageCatalogue.def.
#pragma once

#include "varnhold-messages/Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "varnhold-messages/Server/Communication/Messages/AuthenticationResultMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/EntityMessage.h"
#include "varnhold-messages/Server/Communication/Messages/ErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "varnhold-messages/Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"
