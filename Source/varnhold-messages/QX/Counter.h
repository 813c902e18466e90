// QX::Counter and QX::AtomicCounter: the reference counts of QX::Ref.
//
// Counter is a plain count for objects that one thread uses at a time (message contents, multipart parts,
// JSON trees); AtomicCounter is safe for objects shared by threads (codecs, extensions, channels).
#pragma once

#include <atomic>
#include <cstddef>

#include "varnhold-messages/QX/Export.h"

namespace QX {

class VARNHOLD_EXPORT Counter final {
public:
    Counter() noexcept = default;
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    void Increment() noexcept { ++count_; }
    // Answers true when the count reached zero.
    bool Decrement() noexcept { return --count_ == 0; }
    std::size_t Get() const noexcept { return count_; }

private:
    std::size_t count_ = 1;
};

class VARNHOLD_EXPORT AtomicCounter final {
public:
    AtomicCounter() noexcept = default;
    AtomicCounter(const AtomicCounter&) = delete;
    AtomicCounter& operator=(const AtomicCounter&) = delete;

    void Increment() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    bool Decrement() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    std::size_t Get() const noexcept { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> count_{1};
};

}  // namespace QX
