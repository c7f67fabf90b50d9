// Reads a PNG back with libpng, for tests of the pictures the platform writes.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// Filled while the file is being decoded, so after a failure some fields may already be set: check
// ok before using the others.
struct ReadPng {
  bool ok = false;
  int width = 0, height = 0;
  int bit_depth = 0, colour_type = -1, palette_size = 0;
  // Red, green and blue of colour i at 3 * i and the two bytes after; entries the file lacks stay
  // 0.
  std::array<std::uint8_t, 768> palette{};
  std::vector<std::uint8_t> pixels;  // one byte a pixel, row by row
};

namespace png_read_detail {
// Only trivially destructible objects live in this frame: libpng longjmps into it on errors.
inline bool read_into(std::FILE* file, ReadPng* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Covers both failures, as info is also null when png could not be made.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Must come before the first read call, since libpng's errors jump back here. Neither pointer
  // changes after this, so both can still be used for the clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  out->bit_depth = png_get_bit_depth(png, info);
  out->colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    out->palette_size = entries;
    // The colours belong to libpng and are copied before it is destroyed; 256 of them fill the 768
    // bytes.
    for (int i = 0; i < entries && i < 256; ++i) {
      out->palette[static_cast<std::size_t>(3 * i)] = palette[i].red;
      out->palette[static_cast<std::size_t>(3 * i + 1)] = palette[i].green;
      out->palette[static_cast<std::size_t>(3 * i + 2)] = palette[i].blue;
    }
  }
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  // Sized before the loop because libpng writes straight into it. No conversion is asked for, so
  // an 8-bit indexed row 5 pixels wide takes 5 bytes.
  out->pixels.assign(row_bytes * static_cast<std::size_t>(out->height), 0);
  for (int y = 0; y < out->height; ++y)
    png_read_row(png, out->pixels.data() + row_bytes * static_cast<std::size_t>(y), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
}  // namespace png_read_detail

inline ReadPng read_png(const std::string& path) {
  ReadPng result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  // Errors come back as false and not as a jump, so the file is closed either way.
  result.ok = png_read_detail::read_into(file, &result);
  std::fclose(file);
  return result;
}

}  // namespace testing_support
