// The picture of the machined part, TEMP\<job>.png: the cut stock in an
// isometric view from the front left, shaded from a light at the left and
// above, each tool's cuts in its own colour; under it a legend (stock,
// units, grid, tools, the volume removed) and the warnings and problems.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cutting.hpp"

namespace zorb::verifier {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows from the top, 3 bytes a pixel
};

// Throws std::length_error when the image would take more than `max_bytes`.
Image part_image(const std::string& job, const Stock& stock, const Toolpath_cut& cut, const Cut_summary& summary,
                 const Findings& findings, std::size_t max_bytes = max_picture_bytes);

// The image as PNG file bytes; empty when it cannot be encoded (an image
// whose byte counts would not fit the encoder's int arithmetic included).
std::string png_bytes(const Image& image);

}  // namespace zorb::verifier
