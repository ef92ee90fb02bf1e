/*
 * Gives bitmaps, device contexts and icons unique_ptr owners, each with the release call its kind
 * needs; a null handle is never passed to the deleter.
 */
#pragma once

#include <memory>
#include <type_traits>

#include <windows.h>

// GDI objects deleted when their owner goes.

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// For contexts made with CreateCompatibleDC; one from GetDC needs ReleaseDC instead.
struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
