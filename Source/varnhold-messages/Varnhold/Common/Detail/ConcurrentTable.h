// Varnhold::Common::Detail::ConcurrentTable<Entry>: an insert-only hash table that threads read without a
// lock while one writer at a time inserts. The message catalogue keeps its entries by content type in it.
//
// Entry is any type with a `std::size_t hash` member; the table holds pointers to entries that the caller
// owns and never changes or frees once inserted.
//
//   ConcurrentTable<Record> table;
//   table.Insert(&record);                     // under the caller's lock
//   const Record* found = table.Find(hash, [&](const Record& candidate) { return candidate.name == name; });
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Varnhold::Common::Detail {

// An insert-only open-addressing hash table of pointers to immutable entries. Readers take no lock: a
// slot is published with a release store after its entry is complete, and a grown array is published the
// same way. Arrays that were replaced stay allocated, since a reader may still be probing one; they grow
// geometrically, so all of them together take less than twice the current one.
template <class Entry>
class ConcurrentTable final {
public:
    template <class Match>
    const Entry* Find(std::size_t hash, Match&& match) const noexcept {
        const Array* array = current_.load(std::memory_order_acquire);
        if (array == nullptr) {
            return nullptr;
        }
        for (std::size_t i = hash & array->mask;; i = (i + 1) & array->mask) {
            const Entry* entry = array->slots[i].load(std::memory_order_acquire);
            if (entry == nullptr) {
                return nullptr;
            }
            if (entry->hash == hash && match(*entry)) {
                return entry;
            }
        }
    }

    // Writers hold the owner's lock, one at a time.
    void Insert(const Entry* entry) {
        Array* array = current_.load(std::memory_order_relaxed);
        if (array == nullptr || (array->count + 1) * 2 > array->mask + 1) {
            const std::size_t size = array == nullptr ? 64 : (array->mask + 1) * 2;
            auto grown = std::make_unique<Array>(size);
            if (array != nullptr) {
                for (std::size_t i = 0; i <= array->mask; ++i) {
                    if (const Entry* old = array->slots[i].load(std::memory_order_relaxed)) {
                        Place(*grown, old);
                    }
                }
            }
            array = grown.get();
            arrays_.push_back(std::move(grown));
            Place(*array, entry);
            current_.store(array, std::memory_order_release);
            return;
        }
        Place(*array, entry);
    }

private:
    struct Array {
        explicit Array(std::size_t size) : mask(size - 1), slots(new std::atomic<const Entry*>[size]) {
            for (std::size_t i = 0; i < size; ++i) {
                slots[i].store(nullptr, std::memory_order_relaxed);
            }
        }
        std::size_t mask;
        std::unique_ptr<std::atomic<const Entry*>[]> slots;
        std::size_t count = 0;
    };

    static void Place(Array& array, const Entry* entry) {
        std::size_t i = entry->hash & array.mask;
        while (array.slots[i].load(std::memory_order_relaxed) != nullptr) {
            i = (i + 1) & array.mask;
        }
        array.slots[i].store(entry, std::memory_order_release);
        ++array.count;
    }

    std::atomic<Array*> current_{nullptr};
    std::vector<std::unique_ptr<Array>> arrays_;
};

}  // namespace Varnhold::Common::Detail
