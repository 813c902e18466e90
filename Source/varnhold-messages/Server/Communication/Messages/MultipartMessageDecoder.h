// MultipartMessageDecoder: decodes the parts of a MultipartMessage into messages that the caller has
// constructed, after checking that each part's content type is the codec's content type for its target.
//
// The decoder borrows the codec. Parts are never consumed: each decode reads the part from its start, the
// codec decoding the target from the part's GetContentInputChannel() through its Decode taking a counted
// channel reference.
//
//   BooleanMessage flag;
//   StringMessage text;
//   MultipartMessageDecoder(*codec).Decode(multipart, flag, text);   // part 0 into flag, part 1 into text
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodec.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartMessage.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MultipartMessageDecoder final {
public:
    explicit MultipartMessageDecoder(const MessageCodec& codec);
    MultipartMessageDecoder(const MultipartMessageDecoder&) = delete;
    MultipartMessageDecoder& operator=(const MultipartMessageDecoder&) = delete;
    ~MultipartMessageDecoder();

    // Decodes part `index` into `target`. MessageCodecException (-7003) "Failed to decode multipart message
    // part: the specified part not found." for an index past the last part, "Failed to decode multipart
    // message part: content type missmatch." when the part's content type is not the codec's for `target`
    // (the target is then unchanged); QX::NullReferenceException for an empty part reference; the codec's
    // failures pass unchanged.
    void DecodePart(const MultipartMessage& message, unsigned int index, Message& target);

    // Decodes every part into the target of the same position. MessageCodecException (-7003) "Failed to
    // decode multipart message: message and part count missmatch." before anything is decoded when the counts
    // differ; "Failed to decode multipart message: content type missmatch." at the first part whose content
    // type is not the codec's for its target. Targets before a failing part stay decoded; the rest are
    // untouched.
    template <class... Targets>
    requires(std::is_base_of_v<Message, Targets>&&...) void Decode(const MultipartMessage& message,
                                                                   Targets&... targets) {
        if constexpr (sizeof...(Targets) == 0) {
            DecodeImpl(message, nullptr, 0);
        } else {
            Message* const list[] = {static_cast<Message*>(&targets)...};
            DecodeImpl(message, list, sizeof...(Targets));
        }
    }
    void Decode(const MultipartMessage& message, std::initializer_list<Message*> targets);
    void Decode(const MultipartMessage& message, const QX::PagedArray<Message*, 8>& targets);

private:
    // The targets are given as they are, without a copy that would allocate.
    void DecodeImpl(const MultipartMessage& message, Message* const* targets, std::size_t count);

    const MessageCodec& codec_;
};

}  // namespace Varnhold::Server::Communication::Messages
