// BinaryStreams: decode and encode of raw binary payloads (binary+binary) as streams, through the
// library's BinaryMessage and binary codec, so that a payload of any size up to 4 GiB passes through the
// tool in blocks and is never held in memory.
//
//   Progress progress(2, 0);
//   BinaryStreams::Decode(input, output, progress);   // the payload bytes of `input` go to `output`
#pragma once

#include "Progress.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"

namespace VarnholdMsg {

class BinaryStreams final {
public:
    // The most bytes that a binary message carries: its size travels as an unsigned 32-bit number.
    static constexpr unsigned long long MaxPayloadSize = 0xFFFFFFFFull;

    BinaryStreams() = delete;

    // Decodes one binary+binary payload from `input` and writes its bytes to `output` as they arrive,
    // counting them on `progress` (whose total becomes the announced size). Throws QX::IOException (-7003)
    // "Unexpected end of input: ..." when the size prefix is cut short, the codec's QX::IOException (-7003)
    // "Failed to decode binary message: the input ended after N of M payload bytes; ..." when the payload
    // is, and MessageCodecException (-7003) "Failed to decode payload: N bytes are left over after the
    // message." when `input` goes on after the payload; `output` then holds the bytes that arrived.
    static void Decode(QX::IBinaryChannel& input, QX::OBinaryChannel& output, Progress& progress);

    // Checks one binary+binary payload of `input` and writes it to `output` as it arrives, the size prefix
    // first: the payload is written again as it was read, never held whole. Counts the payload bytes on
    // `progress`. Throws as Decode; `output` then holds the prefix and the bytes that arrived.
    static void Reframe(QX::IBinaryChannel& input, QX::OBinaryChannel& output, Progress& progress);

    // Writes the binary+binary payload of the next `size` bytes of `input` to `output`, counting the bytes
    // written on `progress` (whose total becomes 4 + `size`). Throws the codec's QX::IOException (-7003)
    // when `input` holds fewer bytes than `size` (nothing is written when its channel can tell beforehand;
    // otherwise the size prefix and the bytes until then are).
    static void Encode(QX::IBinaryChannel& input, unsigned int size, QX::OBinaryChannel& output,
                       Progress& progress);
};

}  // namespace VarnholdMsg
