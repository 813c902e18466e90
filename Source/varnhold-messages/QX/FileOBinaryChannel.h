// QX::FileOBinaryChannel: a buffered output channel over a file descriptor or a file.
//
// Bytes are collected in a buffer and written when it is full, on Flush and on Close. The destructor
// flushes what is left but cannot report a failure: call Flush or Close to learn of one.
//
//   QX::FileOBinaryChannel output("payload.bin");   // creates or truncates, owns and closes the file
//   codec->Encode(output, message);
//   output.Close();
#pragma once

#include <memory>

#include "varnhold-messages/QX/OBinaryChannel.h"

namespace QX {

class VARNHOLD_EXPORT FileOBinaryChannel final : public OBinaryChannel {
public:
    static constexpr unsigned int BufferSize = 64 * 1024;

    // Borrows `descriptor`: it is not closed by the channel.
    explicit FileOBinaryChannel(int descriptor);
    // Creates or truncates the file. Throws QX::IOException (-7003) when it cannot be opened.
    explicit FileOBinaryChannel(const char* path);
    ~FileOBinaryChannel() override;

    // Throws QX::IOException (-7003) when the descriptor cannot be written or the channel is closed.
    void Write(const char* buffer, unsigned int size) override;
    void Flush() override;
    // Flushes, then closes an owned file. Closing twice does nothing.
    void Close() override;

private:
    void WriteAll(const char* data, std::size_t size);

    int descriptor_;
    bool owned_;
    bool closed_ = false;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace QX
