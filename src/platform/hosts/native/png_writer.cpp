// Indexed PNG files through libpng.
#include "platform/hosts/native/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/os/output_file.h"

namespace machine {
namespace {

// libpng reports errors by longjmp; this keeps the message for the caller.
struct PngErrorText {
  char text[200];
};

void png_error_to_text(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// The encoded bytes go to memory: the file is written whole, as every output is.
void append_to_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void nothing_to_flush(png_structp) {}

// Encodes into bytes. Only trivially destructible objects live in this frame, since an error
// longjmps back into it. False with error->text set on failure.
bool encode_png(std::vector<std::uint8_t>* bytes, int w, int h, png_bytep* rows,
                const std::array<std::uint8_t, 768>& rgb8, PngErrorText* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_error_to_text,
                                            png_warning_ignored);
  if (png == nullptr) {
    std::snprintf(error->text, sizeof error->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error->text, sizeof error->text, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = rgb8[static_cast<std::size_t>(3 * i)];
    palette[i].green = rgb8[static_cast<std::size_t>(3 * i + 1)];
    palette[i].blue = rgb8[static_cast<std::size_t>(3 * i + 2)];
  }
  png_set_write_fn(png, bytes, append_to_bytes, nothing_to_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void write_indexed_png(const std::string& path, int w, int h, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& rgb8) {
  if (w <= 0 || h <= 0 || pixels == nullptr)
    run_time_failure("write the picture", path, "it has no pixels");
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * w);

  std::vector<std::uint8_t> bytes;
  PngErrorText error{};
  if (!encode_png(&bytes, w, h, rows.data(), rgb8, &error)) run_time_failure("write the picture", path, error.text);
  std::string why;
  if (!os::write_file(path, bytes, why)) run_time_failure("write the picture", path, why);
}

void write_display_png(const std::string& path, const Display& shown) {
  std::array<std::uint8_t, 768> rgb8{};
  if (shown.mode == VideoMode::text || shown.width <= 0 || shown.height <= 0) {
    const std::vector<std::uint8_t> black(640 * 400, 0);
    write_indexed_png(path, 640, 400, black.data(), rgb8);
    return;
  }
  if (shown.pixels.size() < static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height))
    run_time_failure("write the picture", path, "the framebuffer is smaller than its mode");
  if (!shown.blanked)
    for (std::size_t i = 0; i < rgb8.size(); ++i) rgb8[i] = dac_to_8bit(shown.colours[i]);
  write_indexed_png(path, shown.width, shown.height, shown.pixels.data(), rgb8);
}

}  // namespace machine
