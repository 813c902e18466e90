// OutputTarget: where a streamed answer goes, so that a failure halfway leaves no half-written file behind.
//
// For a regular file (or a name not taken yet) the answer is written to a temporary file beside it, which
// takes the file's name only when Commit is called; otherwise the temporary file is removed, also when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP). Standard output and files that are not regular (such as
// /dev/null or a pipe) are written directly: what was written before a failure cannot be taken back there.
//
//   OutputTarget output("payload.bin");
//   codec->Decode(input, message);        // writes into output.GetChannel()
//   output.Commit();                      // payload.bin appears, or is replaced, only now
#pragma once

#include <memory>
#include <string>

#include "varnhold-messages/QX/FileOBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"

namespace VarnholdMsg {

class OutputTarget final {
public:
    // `path` empty or "-" stands for standard output. Throws QX::IOException (-7003) "Failed to create
    // file '<path>': <reason>." when neither the temporary file nor the file itself can be created;
    // nothing exists then.
    explicit OutputTarget(const std::string& path);
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~OutputTarget();

    QX::OBinaryChannel& GetChannel() noexcept { return *channel_; }

    // Flushes the answer and, for a staged file, gives it its name (an existing file keeps its permission
    // bits). Throws QX::IOException (-7003) when the bytes cannot be written or the file cannot be renamed;
    // the temporary file is then removed and an existing file is unchanged.
    void Commit();

private:
    void Discard() noexcept;

    std::string path_;
    std::string stagedPath_;  // empty when writing directly
    int descriptor_ = -1;     // owned when not standard output
    std::unique_ptr<QX::FileOBinaryChannel> channel_;
    bool committed_ = false;
};

}  // namespace VarnholdMsg
