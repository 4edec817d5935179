// SPDX-License-Identifier: MIT
// PNG files of resources/images, compiled into the program by the build.
#pragma once

#include <cstddef>

struct EmbeddedImage {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedImage kEmbeddedImages[];
extern const std::size_t kEmbeddedImageCount;
