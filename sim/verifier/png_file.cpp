// PNG encoding by stb_image_write (the one place it is compiled).
#include <cstdint>
#include <string>

#include "part_picture.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace zorb::verifier {

namespace {

constexpr std::size_t max_png_bytes = std::size_t{1} << 28;

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string png_bytes(const Image& image) {
    std::string bytes;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return bytes;
    // The encoder counts bytes in int: rows and their filter bytes, and the
    // deflated stream a little larger than they are at worst.
    if ((static_cast<std::size_t>(image.width) * 3 + 1) * static_cast<std::size_t>(image.height) > max_png_bytes)
        return bytes;
    if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 3, image.rgb.data(), image.width * 3))
        bytes.clear();
    return bytes;
}

}  // namespace zorb::verifier
