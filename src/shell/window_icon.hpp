#pragma once

#include "shell/native_window.hpp"
#include "shell/result.hpp"
#include "shell/rgba_image.hpp"

// An icon of the image's size with its alpha channel; empty when the system refuses it.
UniqueIcon icon_from_rgba(const RgbaImage& image);
