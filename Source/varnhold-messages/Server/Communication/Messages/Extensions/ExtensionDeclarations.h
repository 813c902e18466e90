// Declares a concrete encoder or decoder extension class: final, without data, overriding its one operation.
//
//   VARNHOLD_ENCODER_EXTENSION(BinaryErrorMessageEncoderExtension)
#pragma once

#include "varnhold-messages/Server/Communication/Messages/MessageDecoderExtension.h"
#include "varnhold-messages/Server/Communication/Messages/MessageEncoderExtension.h"

// Expands to a whole class declaration that declares only Encode, so every use must be paired with
// a definition of Name::Encode in a source file. MessageEncoderExtension and Message are
// unqualified, so they are looked up in the namespace where the macro is expanded.
#define VARNHOLD_ENCODER_EXTENSION(Name)                                                 \
    class VARNHOLD_EXPORT Name final : public MessageEncoderExtension {                  \
    public:                                                                              \
        void Encode(QX::OBinaryChannel& channel, const Message& message) const override; \
    };

// Same shape as the encoder macro. Decode takes the message by non-const reference because the
// decoder stores what it reads into it.
#define VARNHOLD_DECODER_EXTENSION(Name)                                           \
    class VARNHOLD_EXPORT Name final : public MessageDecoderExtension {            \
    public:                                                                        \
        void Decode(QX::IBinaryChannel& channel, Message& message) const override; \
    };
