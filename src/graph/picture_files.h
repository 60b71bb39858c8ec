// Picture files: the BMP layout the graph is saved in, and a write that
// replaces a file only once the new one is complete. Qt-free; window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace selvane {

// A 54-byte header (32 bits per pixel, negative height: rows top first), then
// the rows as held in memory, 4 bytes a pixel (blue, green, red, fourth byte).
// `rows` points at the top row; `strideBytes` is the distance between rows.
std::vector<uint8_t> EncodeBmp(const uint8_t* rows, int width, int height, size_t strideBytes);

// Writes `bytes` to a new file beside `path` and renames it over `path` when
// complete, so a failed save never destroys what was there. On failure the
// reason is in `error` and `path` is untouched.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace selvane
