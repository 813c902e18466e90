// Every message class of the library, for clients that walk MessageCatalogue.def.
#pragma once

#include "Server/Communication/Messages/AuthenticationRequestMessage.h"
#include "Server/Communication/Messages/AuthenticationResultMessage.h"
#include "Server/Communication/Messages/BinaryMessage.h"
#include "Server/Communication/Messages/BooleanListMessage.h"
#include "Server/Communication/Messages/BooleanMessage.h"
#include "Server/Communication/Messages/EntityListMessage.h"
#include "Server/Communication/Messages/EntityMessage.h"
#include "Server/Communication/Messages/ErrorMessage.h"
#include "Server/Communication/Messages/JsonDataContainerBooleanMessage.h"
#include "Server/Communication/Messages/JsonDataContainerServiceVersionMessage.h"
#include "Server/Communication/Messages/JsonDetailedErrorMessage.h"
#include "Server/Communication/Messages/MultipartMessage.h"
#include "Server/Communication/Messages/StringMessage.h"
#include "Server/Communication/Messages/TimeMessage.h"
#include "Server/Communication/Messages/UnsignedInteger32Message.h"
#include "Server/Communication/Messages/UnsignedInteger64Message.h"
