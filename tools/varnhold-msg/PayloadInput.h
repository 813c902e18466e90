// PayloadInput: the input of a streamed command, a file or standard input, read through a channel and
// never held in memory.
//
// Encoding a raw payload needs its size before its first byte: Measure answers it from the file system
// for a regular file (standard input included, when it is redirected from one), and otherwise copies the
// stream into an unnamed temporary file first (in $TMPDIR, or /tmp).
//
//   PayloadInput input("-");
//   const unsigned int size = input.Measure(4294967295u);
//   codec->Encode(output, BinaryMessage(MakeRef<BinaryMessageIBinaryChannelContent, Counter>(
//       input.GetChannel(), size)));
#pragma once

#include <memory>
#include <string>

#include "varnhold-messages/QX/FileIBinaryChannel.h"
#include "varnhold-messages/QX/IBinaryChannel.h"

namespace VarnholdMsg {

class PayloadInput final {
public:
    // `path` "-" stands for standard input. Throws QX::IOException (-7003) "Failed to open file '<path>':
    // <reason>." when the file cannot be opened.
    explicit PayloadInput(const std::string& path);
    PayloadInput(const PayloadInput&) = delete;
    PayloadInput& operator=(const PayloadInput&) = delete;
    ~PayloadInput();

    // The bytes still to come; valid until Measure.
    QX::IBinaryChannel& GetChannel() noexcept { return *channel_; }

    // The number of bytes still to come, and from then on GetChannel reads them from the start. A stream
    // that is not a regular file is first copied to a temporary file, with its progress shown on
    // `progressDescriptor` when that is a terminal. Throws QX::IOException (-7003) "Failed to read input:
    // the input is larger than <limit> bytes." when there are more than `limit` bytes (a stream is read
    // only up to the limit), and QX::IOException (-7003) when the input cannot be read or the temporary
    // file cannot be created or written.
    [[nodiscard]] unsigned long long Measure(unsigned long long limit, int progressDescriptor);

private:
    int descriptor_;
    bool owned_;
    int spool_ = -1;  // the temporary copy of a stream, owned
    std::unique_ptr<QX::FileIBinaryChannel> channel_;
};

}  // namespace VarnholdMsg
