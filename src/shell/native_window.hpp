/*
 * Move-only owners of a window and of an icon handle, in which null means that nothing is held.
 * Each destroys its handle when it is replaced or goes out of scope, while release hands the
 * handle over and leaves its destruction to the caller. Windows lets only the creating thread
 * destroy a window, so a UniqueWindow must go on that thread.
 */
#pragma once

#include <windows.h>

// Owns one window; destroys it when it goes.
class UniqueWindow {
  public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND window) : window_(window) {}
    UniqueWindow(UniqueWindow&& other) noexcept : window_(other.release()) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        // On a self-move, release has emptied window_ before reset looks at it, so nothing is
        // destroyed and the handle is put back.
        reset(other.release());
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;
    ~UniqueWindow() { reset(); }

    HWND get() const { return window_; }
    HWND release() {
        HWND window = window_;
        window_ = nullptr;
        return window;
    }
    void reset(HWND window = nullptr) {
        if (window_)
            DestroyWindow(window_);
        window_ = window;
    }

  private:
    HWND window_ = nullptr;
};

// Owns one icon handle.
class UniqueIcon {
  public:
    UniqueIcon() = default;
    explicit UniqueIcon(HICON icon) : icon_(icon) {}
    UniqueIcon(UniqueIcon&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
    UniqueIcon& operator=(UniqueIcon&& other) noexcept {
        // The old icon is destroyed before the new one is taken, so a self-move needs this test.
        if (this != &other) {
            if (icon_)
                DestroyIcon(icon_);
            icon_ = other.icon_;
            other.icon_ = nullptr;
        }
        return *this;
    }
    UniqueIcon(const UniqueIcon&) = delete;
    UniqueIcon& operator=(const UniqueIcon&) = delete;
    ~UniqueIcon() {
        if (icon_)
            DestroyIcon(icon_);
    }

    HICON get() const { return icon_; }
    HICON release() {
        HICON icon = icon_;
        icon_ = nullptr;
        return icon;
    }

  private:
    HICON icon_ = nullptr;
};
