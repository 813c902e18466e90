// QX::PagedArray<T, PageSize>: a growable array of values in one contiguous block.
//
// Storage grows geometrically, starting with one page of PageSize entries. Indexing is checked: an index
// past the end raises QX::IllegalReferenceException (-50). Unlike std::vector<bool>, a PagedArray<bool>
// holds real bools.
//
//   QX::PagedArray<bool, 8> flags;
//   flags.Append(true);
//   bool first = flags[0];
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/SourceLocation.h"

namespace QX {

// Raises QX::IllegalReferenceException (-50) naming the index and the size, at the caller's line.
[[noreturn]] VARNHOLD_EXPORT void ThrowIllegalIndex(
    std::size_t index, std::size_t size, QX::SourceLocation location = QX::SourceLocation::Current());
// Raises QX::IllegalArgumentException (-50), at the caller's line: an array cannot hold more than 2^32 - 1
// entries.
[[noreturn]] VARNHOLD_EXPORT void ThrowArrayTooLarge(
    QX::SourceLocation location = QX::SourceLocation::Current());

// All entries share one contiguous block; PageSize only sets the first allocation and the smallest
// capacity Grow picks. Sizes and capacities are unsigned int, so an array holds at most 2^32 - 1
// entries.
template <class T, unsigned int PageSize = 8>
class VARNHOLD_EXPORT PagedArray {
    static_assert(PageSize > 0, "a page holds at least one entry");

public:
    using ValueType = T;
    using Iterator = T*;
    using ConstIterator = const T*;

    PagedArray() noexcept = default;
    PagedArray(std::initializer_list<T> values) { CopyFrom(values.begin(), values.size()); }
    PagedArray(const PagedArray& other) { CopyFrom(other.data_, other.size_); }
    // Swapping with the fresh empty members leaves `other` empty (null data, size and capacity 0),
    // a state its destructor and later reuse handle.
    PagedArray(PagedArray&& other) noexcept { Swap(other); }
    PagedArray& operator=(const PagedArray& other) {
        if (this != &other) {
            // Copy-and-swap: the copy is made first, so if it throws this array is untouched; the
            // old contents die with the temporary.
            PagedArray(other).Swap(*this);
        }
        return *this;
    }
    PagedArray& operator=(PagedArray&& other) noexcept {
        // `other` is emptied into the temporary, and this array's old contents are destroyed when
        // the temporary goes; a self-move puts the same contents back.
        PagedArray(std::move(other)).Swap(*this);
        return *this;
    }
    ~PagedArray() {
        // Entries are destroyed before their block is freed; Deallocate ignores a null block,
        // which is the state of an array that never allocated.
        std::destroy(data_, data_ + size_);
        Deallocate(data_, capacity_);
    }

    unsigned int GetSize() const noexcept { return size_; }
    bool IsEmpty() const noexcept { return size_ == 0; }
    unsigned int GetCapacity() const noexcept { return capacity_; }

    // The index is size_t, so a negative int converted by the caller becomes huge and is refused
    // like any other index at or past the size.
    T& operator[](std::size_t index) {
        if (index >= size_) {
            ThrowIllegalIndex(index, size_);
        }
        return data_[index];
    }
    const T& operator[](std::size_t index) const {
        if (index >= size_) {
            ThrowIllegalIndex(index, size_);
        }
        return data_[index];
    }
    const T& Get(std::size_t index) const { return (*this)[index]; }
    void Set(std::size_t index, const T& value) { (*this)[index] = value; }

    void Append(const T& value) {
        if (size_ == capacity_) {
            T copy(value);  // `value` may live inside this array
            // Grow frees the old block, so a reference into it would dangle while the new entry is
            // built; the copy taken above avoids that.
            Grow(size_ + 1u);
            ::new (static_cast<void*>(data_ + size_)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(value);
        }
        ++size_;
    }
    void Append(T&& value) {
        if (size_ == capacity_) {
            // Moved out before Grow for the same reason as the copy in the other Append.
            T moved(std::move(value));
            Grow(size_ + 1u);
            ::new (static_cast<void*>(data_ + size_)) T(std::move(moved));
        } else {
            ::new (static_cast<void*>(data_ + size_)) T(std::move(value));
        }
        ++size_;
    }
    // Returns the new entry; the reference stays valid only until a later growth moves the block.
    template <class... Arguments>
    T& Emplace(Arguments&&... arguments) {
        T* slot;
        if (size_ == capacity_) {
            T made(std::forward<Arguments>(arguments)...);  // the arguments may refer into this array
            Grow(size_ + 1u);
            slot = ::new (static_cast<void*>(data_ + size_)) T(std::move(made));
        } else {
            slot = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Arguments>(arguments)...);
        }
        ++size_;
        return *slot;
    }

    // Resizes to `size` entries; new entries are value-initialised (false, 0, default-constructed).
    void SetSize(unsigned int size) {
        if (size < size_) {
            std::destroy(data_ + size, data_ + size_);
            size_ = size;
            return;
        }
        // Growing reserves exactly `size`, not a doubled capacity: SetSize(20) at capacity 8
        // allocates 20 entries.
        Reserve(size);
        // If a constructor throws here, the entries built so far are destroyed and size_ is still
        // the old size.
        std::uninitialized_value_construct(data_ + size_, data_ + size);
        size_ = size;
    }
    void Reserve(unsigned int capacity) {
        if (capacity > capacity_) {
            Reallocate(capacity);
        }
    }
    void Clear() noexcept {
        std::destroy(data_, data_ + size_);
        size_ = 0;
    }
    void RemoveLast() {
        if (size_ == 0) {
            ThrowIllegalIndex(0, 0);
        }
        std::destroy_at(data_ + --size_);
    }
    void Swap(PagedArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* GetData() noexcept { return data_; }
    const T* GetData() const noexcept { return data_; }
    Iterator begin() noexcept { return data_; }
    Iterator end() noexcept { return data_ + size_; }
    ConstIterator begin() const noexcept { return data_; }
    ConstIterator end() const noexcept { return data_ + size_; }

    // Sizes are compared first because std::equal with three iterators reads as many entries of
    // `right` as `left` has.
    friend bool operator==(const PagedArray& left, const PagedArray& right) {
        return left.size_ == right.size_ && std::equal(left.begin(), left.end(), right.begin());
    }

private:
    // Called only from constructors, on an array that holds nothing yet; it allocates exactly
    // `count` entries, and an empty source allocates nothing.
    void CopyFrom(const T* source, std::size_t count) {
        if (count == 0) {
            return;
        }
        if (count > 0xFFFFFFFFu) {
            ThrowArrayTooLarge();
        }
        T* data = Allocate(static_cast<unsigned int>(count));
        try {
            std::uninitialized_copy(source, source + count, data);
        } catch (...) {
            Deallocate(data, static_cast<unsigned int>(count));
            throw;
        }
        data_ = data;
        size_ = capacity_ = static_cast<unsigned int>(count);
    }
    static T* Allocate(unsigned int count) { return std::allocator<T>().allocate(count); }
    static void Deallocate(T* data, unsigned int count) noexcept {
        if (data != nullptr) {
            std::allocator<T>().deallocate(data, count);
        }
    }
    // The new capacity is the largest of the needed size, one page and twice the current capacity,
    // capped at 2^32 - 1: with PageSize 8 an empty array gets 8, then 16, then 32.
    void Grow(std::size_t minimum) {
        if (minimum > 0xFFFFFFFFu) {
            ThrowArrayTooLarge();
        }
        std::size_t capacity = std::max<std::size_t>({minimum, PageSize, std::size_t(capacity_) * 2});
        Reallocate(static_cast<unsigned int>(std::min<std::size_t>(capacity, 0xFFFFFFFFu)));
    }
    void Reallocate(unsigned int capacity) {
        T* data = Allocate(capacity);
        // A move that cannot throw is used; otherwise entries are copied, so that a throwing copy
        // leaves the old block and its entries intact.
        if constexpr (std::is_nothrow_move_constructible_v<T>) {
            std::uninitialized_move(data_, data_ + size_, data);
        } else {
            try {
                std::uninitialized_copy(data_, data_ + size_, data);
            } catch (...) {
                Deallocate(data, capacity);
                throw;
            }
        }
        // Only once every entry is in the new block are the old ones, moved-from or copied,
        // destroyed and their block freed.
        std::destroy(data_, data_ + size_);
        Deallocate(data_, capacity_);
        data_ = data;
        capacity_ = capacity;
    }

    // Rule: size_ <= capacity_, and data_ is null exactly when capacity_ is 0; entries [0, size_)
    // are constructed and the rest is raw storage.
    T* data_ = nullptr;
    unsigned int size_ = 0;
    unsigned int capacity_ = 0;
};

}  // namespace QX
