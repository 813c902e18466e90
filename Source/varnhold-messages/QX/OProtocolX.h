// QX::OProtocolX is declared beside QX::IProtocolX: the two differ only in direction.
#pragma once

#include "varnhold-messages/QX/IProtocolX.h"
