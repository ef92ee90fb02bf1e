#pragma once

#include <utility>

#include <unknwn.h>

// Owns one reference to a COM interface and releases it when it goes.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // The slot for a function that hands out a new reference; any reference held goes first.
    T** put() {
        reset();
        return &ptr_;
    }

    void reset() {
        if (ptr_ != nullptr)
            std::exchange(ptr_, nullptr)->Release();
    }

  private:
    T* ptr_ = nullptr;
};
