// MultipartMessage: a collection of already-encoded messages, each part tagged with its content type.
//
// Copies share the part objects (the references are copied, never the parts). Build one with a
// MultipartMessageBuilder and take it apart with a MultipartMessageDecoder.
#pragma once

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/Server/Communication/Messages/Message.h"
#include "varnhold-messages/Server/Communication/Messages/MultipartPart.h"

namespace Varnhold::Server::Communication::Messages {

class VARNHOLD_EXPORT MultipartMessage final : public Message {
public:
    using Parts = QX::PagedArray<QX::Ref<MultipartPart, QX::Counter>, 8>;

    MultipartMessage();
    explicit MultipartMessage(const Parts& parts);
    MultipartMessage(const MultipartMessage& other);
    MultipartMessage& operator=(const MultipartMessage& other);
    ~MultipartMessage() override;

    Parts& GetParts() noexcept { return parts_; }
    const Parts& GetParts() const noexcept { return parts_; }
    // Replaces the parts by a shared copy of `parts`.
    void SetParts(const Parts& parts);
    // Exchanges the parts (only the parts) with `other`.
    void Swap(MultipartMessage& other) noexcept;

private:
    Parts parts_;
};

}  // namespace Varnhold::Server::Communication::Messages
