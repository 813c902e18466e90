// The protocol vocabulary classes hold text constants and have neither state nor constructors of their own:
// objects of them can be made (and copied) as of any empty class. Their texts are checked in
// CodecCoreTests.cpp.
#include <type_traits>

#include "varnhold-messages/Server/Communication/Messages/ErrorReasons.h"
#include "varnhold-messages/Server/Communication/Messages/MessageHeaders.h"
#include "varnhold-messages/Server/Communication/Messages/MessageParameters.h"
#include "varnhold-messages/Server/Communication/Messages/ResponseIdentifiers.h"

namespace Messages = Varnhold::Server::Communication::Messages;

namespace {

template <class Vocabulary>
constexpr bool IsPlainHolder() {
    return std::is_empty_v<Vocabulary> && std::is_trivially_default_constructible_v<Vocabulary> &&
           std::is_trivially_copyable_v<Vocabulary> && std::is_trivially_destructible_v<Vocabulary>;
}

static_assert(IsPlainHolder<Messages::ErrorReasons>());
static_assert(IsPlainHolder<Messages::MessageHeaders>());
static_assert(IsPlainHolder<Messages::MessageParameters>());
static_assert(IsPlainHolder<Messages::ResponseIdentifiers>());

}  // namespace
