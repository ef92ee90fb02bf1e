/*
 * Holds a COM interface pointer and releases its reference on destruction; moving empties the
 * source, so the reference is not released twice.
 */
#pragma once

#include <utility>

#include <unknwn.h>

// Owns one reference to a COM interface.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ~ComPtr() {
        if (pointer_)
            pointer_->Release();
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    // Releases any held reference first, because the callee overwrites the pointer.
    T** put() {
        if (pointer_)
            pointer_->Release();
        pointer_ = nullptr;
        return &pointer_;
    }
    explicit operator bool() const { return pointer_ != nullptr; }

  private:
    T* pointer_ = nullptr;
};
