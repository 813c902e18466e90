/*
 * Instantiates ValueMessage for the value types the library uses. Defines the copy members,
 * destructors and constructors of the six value message classes, each constructor handing its
 * value to ValueMessage.
 */
#include "varnhold-messages/Server/Communication/Messages/BooleanListMessage.h"
#include "varnhold-messages/Server/Communication/Messages/BooleanMessage.h"
#include "varnhold-messages/Server/Communication/Messages/StringMessage.h"
#include "varnhold-messages/Server/Communication/Messages/TimeMessage.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger32Message.h"
#include "varnhold-messages/Server/Communication/Messages/UnsignedInteger64Message.h"

namespace Varnhold::Server::Communication::Messages {

// These explicit instantiations emit the template's members in this library. ValueMessage<int>
// backs TimeMessage.
template class ValueMessage<bool>;
template class ValueMessage<unsigned int>;
template class ValueMessage<std::uint64_t>;
template class ValueMessage<int>;
template class ValueMessage<QX::UniString>;
template class ValueMessage<QX::PagedArray<bool, 8>>;

// Defines the defaulted copy constructor, copy assignment and destructor out of line, so that they
// are emitted in this translation unit.
#define VARNHOLD_VALUE_MESSAGE_MEMBERS(Class)              \
    Class::Class(const Class& other) = default;            \
    Class& Class::operator=(const Class& other) = default; \
    Class::~Class() = default;

VARNHOLD_VALUE_MESSAGE_MEMBERS(BooleanMessage)
VARNHOLD_VALUE_MESSAGE_MEMBERS(UnsignedInteger32Message)
VARNHOLD_VALUE_MESSAGE_MEMBERS(UnsignedInteger64Message)
VARNHOLD_VALUE_MESSAGE_MEMBERS(TimeMessage)
VARNHOLD_VALUE_MESSAGE_MEMBERS(StringMessage)
VARNHOLD_VALUE_MESSAGE_MEMBERS(BooleanListMessage)

BooleanMessage::BooleanMessage(bool value) : ValueMessage(value) {}
UnsignedInteger32Message::UnsignedInteger32Message(unsigned int value) : ValueMessage(value) {}
UnsignedInteger64Message::UnsignedInteger64Message(std::uint64_t value) : ValueMessage(value) {}
// The int is stored as given, with no range check.
TimeMessage::TimeMessage(int value) : ValueMessage(value) {}
// Leaves the value as ValueMessage's value-initialised member.
StringMessage::StringMessage() = default;
StringMessage::StringMessage(const QX::UniString& value) : ValueMessage(value) {}
BooleanListMessage::BooleanListMessage() = default;
// The list is copied into the message, so the caller keeps its own.
BooleanListMessage::BooleanListMessage(const QX::PagedArray<bool, 8>& value) : ValueMessage(value) {}

}  // namespace Varnhold::Server::Communication::Messages
