// OutputTarget: where every answer of varnhold-msg goes, so that a failure halfway (a full disk, a cut
// input, an interrupt) leaves no half-written file behind: a file given with -o is whole or untouched.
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

    // Flushes the answer and, for a staged file, makes it durable (fsync) and gives it its name (an existing
    // file keeps its permission bits). Throws QX::IOException (-7003) when a write, the flush, the fsync,
    // the close or the rename fails; the temporary file is then removed and an existing file is unchanged.
    // A write that fails before Commit throws from GetChannel()'s Write likewise; the destructor then
    // removes the temporary file.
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
