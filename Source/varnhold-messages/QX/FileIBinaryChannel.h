// QX::FileIBinaryChannel: a buffered input channel over a file descriptor or a file.
//
//   QX::FileIBinaryChannel input("payload.bin");   // opens, owns and closes the file
//   QX::FileIBinaryChannel standardInput(0);        // borrows descriptor 0
#pragma once

#include <memory>

#include "varnhold-messages/QX/IBinaryChannel.h"

namespace QX {

class VARNHOLD_EXPORT FileIBinaryChannel final : public IBinaryChannel {
public:
    static constexpr unsigned int BufferSize = 64 * 1024;

    // Borrows `descriptor`: it is not closed by the channel.
    explicit FileIBinaryChannel(int descriptor);
    // Opens the file for reading. Throws QX::IOException (-7003) when it cannot be opened.
    explicit FileIBinaryChannel(const char* path);
    ~FileIBinaryChannel() override;

    using IBinaryChannel::Read;
    // Throws QX::IOException (-7003) when the descriptor cannot be read.
    unsigned int Read(char* buffer, unsigned int size, int mode) override;
    // For a regular file the bytes up to its end; otherwise the buffered bytes, or UnknownAvailable
    // when none are buffered.
    unsigned int Available() override;
    // Closes an owned file; further reads answer the end of input.
    void Close() override;

private:
    bool Fill();

    int descriptor_;
    bool owned_;
    bool ended_ = false;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace QX
