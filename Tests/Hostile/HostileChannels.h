// Channels that behave as callers' channels may: short reads, reads and writes that fail part-way.
//
// HostileTest::ShortReadChannel hands its bytes out in short blocks, as sockets and pipes do, optionally
// exposing each block as its window first, so that readers meet windows holding only part of a value.
// HostileTest::FaultyIBinaryChannel and FaultyOBinaryChannel raise a fault once a number of bytes has passed;
// the fault is an InjectedFault (a QX exception with its own code) or a std::runtime_error, and a reader or
// writer of the library must let it pass unchanged.
//
//   HostileTest::FaultyIBinaryChannel input(bytes, 3, HostileTest::FaultKind::Qx);
//   codec.Decode(input, message);   // raises InjectedFault after the third byte
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Support/ShortReadChannel.h"
#include "varnhold-messages/QX/GeneralException.h"
#include "varnhold-messages/QX/IBinaryChannel.h"
#include "varnhold-messages/QX/OBinaryChannel.h"

namespace HostileTest {

// The fault that the test channels raise; its code belongs to no exception of the library.
class InjectedFault final : public virtual QX::GeneralException {
    QX_EXCEPTION_CLASS(InjectedFault, QX::GeneralException, -4242)
};

inline constexpr const char* InjectedText = "Injected channel fault.";
inline constexpr const char* InjectedSource = "Tests/Hostile/HostileChannels";
inline constexpr unsigned int InjectedLine = 4242;

enum class FaultKind { Qx, Foreign };

[[noreturn]] inline void RaiseFault(FaultKind kind) {
    if (kind == FaultKind::Qx) {
        throw InjectedFault(InjectedText, InjectedSource, InjectedLine);
    }
    throw std::runtime_error(InjectedText);
}

using TestSupport::ShortReadChannel;

// Hands out `bytes` one at a time and raises the fault when asked for a byte past `limit`.
class FaultyIBinaryChannel final : public QX::IBinaryChannel {
public:
    FaultyIBinaryChannel(std::string bytes, std::size_t limit, FaultKind kind)
        : bytes_(std::move(bytes)), limit_(limit), kind_(kind) {}

    using IBinaryChannel::Read;
    unsigned int Read(char* buffer, unsigned int size, int) override {
        if (size == 0 || position_ == bytes_.size()) {
            return 0;
        }
        if (position_ >= limit_) {
            RaiseFault(kind_);
        }
        buffer[0] = bytes_[position_++];
        return 1;
    }
    unsigned int Available() override { return UnknownAvailable; }
    void Close() override { position_ = bytes_.size(); }

private:
    std::string bytes_;
    std::size_t limit_;
    FaultKind kind_;
    std::size_t position_ = 0;
};

// Collects what is written and raises the fault on the write that would take it past `limit` bytes
// (nothing of that write is kept).
class FaultyOBinaryChannel final : public QX::OBinaryChannel {
public:
    FaultyOBinaryChannel(std::size_t limit, FaultKind kind) : limit_(limit), kind_(kind) {}

    void Write(const char* buffer, unsigned int size) override {
        if (bytes_.size() + size > limit_) {
            RaiseFault(kind_);
        }
        bytes_.append(buffer, size);
    }
    void Flush() override {}
    void Close() override {}

    const std::string& GetBytes() const noexcept { return bytes_; }

private:
    std::size_t limit_;
    FaultKind kind_;
    std::string bytes_;
};

}  // namespace HostileTest
