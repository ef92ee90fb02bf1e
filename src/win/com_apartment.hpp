#pragma once

#include <objbase.h>

// A single-threaded COM apartment entered on the calling thread for the life of the object. It
// is left only when entering succeeded (S_OK, or S_FALSE when the thread already was in one).
class ComApartment {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (entered())
            CoUninitialize();
    }

    bool entered() const { return result_ >= 0; }

  private:
    HRESULT result_;
};
