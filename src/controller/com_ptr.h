#pragma once
// A reference-counting holder for a COM interface pointer: it owns one reference and releases it when
// reset, reassigned or destroyed. Copies add a reference; moves hand the reference over.

#include "controller/com_types.h"

#include <utility>

namespace zmk {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Shares p: adds a reference of its own.
    explicit ComPtr(T* p) : ptr_(p) {
        if (ptr_ != nullptr)
            ptr_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.ptr_) {}
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) {
        if (this != &other)
            ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other)
            ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over a reference the caller already owns (no AddRef).
    static ComPtr adopt(T* p) {
        ComPtr result;
        result.ptr_ = p;
        return result;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(ptr_, nullptr); }

    void reset() {
        if (T* old = std::exchange(ptr_, nullptr))
            old->Release();
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // For an out parameter: releases the current reference and returns the slot to receive a new one.
    T** put() {
        reset();
        return &ptr_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.ptr_ == nullptr; }

private:
    T* ptr_ = nullptr;
};

} // namespace zmk
