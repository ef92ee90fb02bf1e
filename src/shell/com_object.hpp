#pragma once

#include <atomic>

#include <unknwn.h>

// COM objects end through Release, never through a pointer to the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The IUnknown of a COM object of this program that implements `Interfaces` (the first one
// stands for IUnknown): one reference for its maker, deleted as `Derived` when the last goes,
// and QueryInterface answering IUnknown and whatever `Derived::interface_for(iid)` gives.
template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
  public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = IsEqualIID(iid, IID_IUnknown) ? static_cast<First*>(this)
                                                : static_cast<Derived*>(this)->interface_for(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

  private:
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop
