// QX::Ref<T, C>: a counted reference with shared ownership and a null state.
//
// The count lives in a control block beside the object (C is QX::Counter or QX::AtomicCounter); the last
// reference to go destroys the object. References to related types made by conversion, StaticCast,
// DynamicCast or the aliasing constructor share one count. Dereferencing a null reference raises
// QX::NullReferenceException "Null reference." (-50).
//
//   QX::Ref<Part, QX::Counter> part = QX::MakeRef<Part, QX::Counter>("type");
//   QX::Ref<Part, QX::Counter> copy = part;   // count 2, one object
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "varnhold-messages/QX/Counter.h"
#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/SourceLocation.h"

namespace QX {

// Raises QX::NullReferenceException "Null reference." (-50) for the source tag, at the caller's line.
[[noreturn]] VARNHOLD_EXPORT void ThrowNullReference(
    const char* sourceTag = "QX/Ref", QX::SourceLocation location = QX::SourceLocation::Current());

// The shared count of one or more references and the way to dispose of what they own.
template <class C>
class VARNHOLD_EXPORT RefControl {
public:
    RefControl() noexcept = default;
    RefControl(const RefControl&) = delete;
    RefControl& operator=(const RefControl&) = delete;

    void Acquire() noexcept { counter_.Increment(); }
    void Release() noexcept {
        if (counter_.Decrement()) {
            Dispose();
        }
    }
    std::size_t GetCount() const noexcept { return counter_.Get(); }

protected:
    virtual ~RefControl() = default;
    // Destroys what the references own, and the control block itself.
    virtual void Dispose() noexcept = 0;

private:
    C counter_;
};

namespace Detail {

template <class T, class C>
class PointerRefControl final : public RefControl<C> {
public:
    explicit PointerRefControl(T* object) noexcept : object_(object) {}

private:
    void Dispose() noexcept override {
        delete object_;
        delete this;
    }
    T* object_;
};

template <class T, class C>
class InlineRefControl final : public RefControl<C> {
public:
    template <class... Arguments>
    explicit InlineRefControl(Arguments&&... arguments) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Arguments>(arguments)...);
    }
    T* GetObject() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    void Dispose() noexcept override {
        GetObject()->~T();
        delete this;
    }
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace Detail

template <class T, class C>
class VARNHOLD_EXPORT Ref {
public:
    using ElementType = T;
    using CounterType = C;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}

    // Takes ownership of `object` (null gives a null reference). If the control block cannot be
    // allocated, the object is deleted and std::bad_alloc propagates.
    template <class U>
    requires std::is_convertible_v<U*, T*>
    explicit Ref(U* object) : object_(object) {
        if (object != nullptr) {
            try {
                control_ = new Detail::PointerRefControl<U, C>(object);
            } catch (...) {
                delete object;
                throw;
            }
        }
    }

    // Aliasing: a reference to `object` that shares the count of `owner` (object lives inside owner's).
    template <class U>
    Ref(const Ref<U, C>& owner, T* object) noexcept : object_(object), control_(owner.GetControl()) {
        if (control_ != nullptr) {
            control_->Acquire();
        }
    }

    // Adopts one count of `control` for `object`; used by allocators that keep many objects under one count.
    static Ref Adopt(RefControl<C>* control, T* object) noexcept {
        Ref result;
        result.control_ = control;
        result.object_ = object;
        return result;
    }

    Ref(const Ref& other) noexcept : object_(other.object_), control_(other.control_) {
        if (control_ != nullptr) {
            control_->Acquire();
        }
    }
    Ref(Ref&& other) noexcept : object_(other.object_), control_(other.control_) {
        other.object_ = nullptr;
        other.control_ = nullptr;
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U, C>& other)
    noexcept : object_(other.Get()), control_(other.GetControl()) {
        if (control_ != nullptr) {
            control_->Acquire();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U, C>&& other)
    noexcept : object_(other.Get()), control_(other.GetControl()) { other.Forget(); }

    Ref& operator=(const Ref& other) noexcept {
        Ref(other).Swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref(std::move(other)).Swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }

    ~Ref() {
        if (control_ != nullptr) {
            control_->Release();
        }
    }

    // Drops this reference; it becomes null.
    void Release() noexcept { Ref().Swap(*this); }
    void Swap(Ref& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(control_, other.control_);
    }

    T* Get() const noexcept { return object_; }
    bool IsNull() const noexcept { return object_ == nullptr; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    T& operator*() const {
        if (object_ == nullptr) {
            ThrowNullReference();
        }
        return *object_;
    }
    T* operator->() const {
        if (object_ == nullptr) {
            ThrowNullReference();
        }
        return object_;
    }

    // Number of references sharing the count (0 for a null reference).
    std::size_t GetCount() const noexcept { return control_ != nullptr ? control_->GetCount() : 0; }

    template <class U>
    Ref<U, C> StaticCast() const noexcept {
        return Ref<U, C>(*this, static_cast<U*>(object_));
    }
    // A reference of the other type sharing the count, or a null reference when the object is not a U.
    template <class U>
    Ref<U, C> DynamicCast() const noexcept {
        U* cast = dynamic_cast<U*>(object_);
        return cast != nullptr ? Ref<U, C>(*this, cast) : Ref<U, C>();
    }

    RefControl<C>* GetControl() const noexcept { return control_; }
    // Gives up the count without releasing it (the caller has taken it over).
    void Forget() noexcept {
        object_ = nullptr;
        control_ = nullptr;
    }

    template <class U>
    bool operator==(const Ref<U, C>& other) const noexcept {
        return object_ == other.Get();
    }
    bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }

private:
    T* object_ = nullptr;
    RefControl<C>* control_ = nullptr;
};

// Creates a T in the same allocation as its count.
template <class T, class C, class... Arguments>
Ref<T, C> MakeRef(Arguments&&... arguments) {
    auto* control = new Detail::InlineRefControl<T, C>(std::forward<Arguments>(arguments)...);
    return Ref<T, C>::Adopt(control, control->GetObject());
}

}  // namespace QX
