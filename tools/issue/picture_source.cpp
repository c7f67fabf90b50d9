/*
 * Turns one picture file of an issue into the bytes of its archive entry. make_picture_entry reads
 * the file, tests its first bytes against the kind recorded for it, decodes it and checks its
 * size; a PCX file then passes through byte for byte, while a PNG becomes a palette picture and is
 * encoded as PCX. libpng reports failure by a long jump out of record_error into decode_png, and
 * the reason travels in the file-wide png_message, so only one decode may run at a time.
 */
#include "picture_source.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <map>

#include "issue_files.h"
#include "pcx_reader.h"
#include "pcx_writer.h"
#include "pictures.h"

namespace issue {
namespace {

constexpr std::size_t max_file_bytes = std::size_t{32} << 20;
constexpr int max_png_side = 4096;  // far beyond anything the reader shows
constexpr int linked_width = 320, linked_height = 200;

struct Decoded {
  int width = 0, height = 0;
  bool indexed = false;
  std::array<std::uint8_t, 768> palette{};  // indexed: the file's palette, the rest black
  std::vector<std::uint8_t> pixels;         // indexed: one index a pixel; otherwise RGB
};

// The read position in bytes the caller owns; the check in read_from_memory keeps at from passing
// their size.
struct PngSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
};

// libpng expects exactly length bytes from each call. A short file must therefore not return from
// here: png_error jumps away before the copy.
void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->at + length > source->bytes->size())
    png_error(png, "the file ends inside the picture");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

void quiet_warning(png_structp, png_const_charp) {}

char png_message[200];
// libpng requires that its error handler does not return. The text is copied first because the
// message may not outlive the jump; snprintf cuts it at 199 characters.
void record_error(png_structp png, png_const_charp message) {
  std::snprintf(png_message, sizeof png_message, "%s", message);
  png_longjmp(png, 1);
}

// Only objects without destructors live in this frame between setjmp and its end: libpng jumps
// back into it on an error.
bool decode_png(const std::vector<std::uint8_t>* bytes, Decoded* out,
                std::vector<png_bytep>* rows) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, record_error, quiet_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, since a null png leaves it null too; the destroy call then
  // has nothing to free.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(png_message, sizeof png_message, "libpng cannot start");
    return false;
  }
  PngSource source{bytes, 0};
  // Errors raised further down land here a second time with a nonzero result. png and info are not
  // assigned after this point, so their values still hold after the jump; the vectors belong to
  // the caller and are destroyed there as usual.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Larger sides are refused while the header is read, so the casts to int hold and the pixels
  // take at most 3 * 4096 * 4096 = 50331648 bytes.
  png_set_user_limits(png, max_png_side, max_png_side);
  png_set_read_fn(png, &source, read_from_memory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (out->indexed) {
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
      for (int i = 0; i < entries && i < 256; ++i) {
        out->palette[static_cast<std::size_t>(3 * i)] = palette[i].red;
        out->palette[static_cast<std::size_t>(3 * i + 1)] = palette[i].green;
        out->palette[static_cast<std::size_t>(3 * i + 2)] = palette[i].blue;
      }
    // Indexes of 1, 2 or 4 bits get a byte each without being scaled: index 3 stays 3 and still
    // finds its palette entry.
    if (depth < 8) png_set_packing(png);
  } else {
    // Whatever the file holds is brought to 8-bit RGB: gray becomes three channels, transparency
    // becomes alpha, and the background step takes the alpha away again, leaving three bytes a
    // pixel.
    if (depth == 16) png_set_strip_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    png_set_expand(png);
    // Transparent pixels stand on black, as a linked picture's screen does.
    png_color_16 black{};
    png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  }
  png_set_interlace_handling(png);
  // Must follow the transformations above, so that the row size asked for next is that of the
  // converted rows, not the stored ones.
  png_read_update_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  const std::size_t per_pixel = out->indexed ? 1 : 3;
  // The row pointers below rely on this layout: an RGB row 100 pixels wide must take 300 bytes, an
  // indexed one 100.
  if (row_bytes != per_pixel * width) png_error(png, "an unexpected pixel layout");
  out->pixels.resize(row_bytes * height);
  // The pointers go into out->pixels, which must not be resized again until the image is read.
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = out->pixels.data() + row_bytes * y;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool is_png(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Whether the size suits what the picture is for; a finding when not.
bool size_fits(const ReaderPicture* own, int w, int h, const std::string& shown,
               Findings& findings) {
  // Both sides count for a linked picture: 320x200 passes, 321x10 does not.
  if (own == nullptr) {
    if (w <= linked_width && h <= linked_height) return true;
    findings.error(shown, 0, 0,
                   "the picture is " + size_text(w, h) +
                       "; a linked picture is at most 320x200 (the reader shows it in the 320x200 "
                       "mode): scale it down");
    return false;
  }
  const bool fits =
      own->exact ? (w == own->width && h == own->height) : (w >= own->width && h >= own->height);
  if (!fits)
    findings.error(shown, 0, 0,
                   std::string("the picture is ") + size_text(w, h) + "; " + own->what + " is " +
                       (own->exact ? "" : "at least ") + size_text(own->width, own->height));
  return fits;
}

// The true-colour pixels as a palette picture: their own colours when there are at most 256
// (first come, first numbered; the logo keeps colour 0 black), otherwise reduced to 256.
pictures::Picture to_palette(const Decoded& d, bool logo, std::size_t& colours) {
  pictures::Picture p;
  p.w = d.width;
  p.h = d.height;
  std::map<std::uint32_t, int> seen;
  // Black takes number 0 before a pixel is seen and counts among the 256, so a logo with 256 other
  // colours has 257 and is reduced.
  if (logo) seen.emplace(0u, 0);
  const std::size_t count = static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height);
  // Stops at the 257th colour, so the count handed back tells "too many" and not how many there
  // are.
  for (std::size_t i = 0; i < count && seen.size() <= 256; ++i) {
    const std::uint32_t rgb = (std::uint32_t{d.pixels[3 * i]} << 16) |
                              (std::uint32_t{d.pixels[3 * i + 1]} << 8) | d.pixels[3 * i + 2];
    // The number is the size before insertion, so the third new colour gets 2; a colour already in
    // the map keeps its number.
    seen.emplace(rgb, static_cast<int>(seen.size()));
  }
  colours = seen.size();
  if (seen.size() <= 256) {
    for (const auto& [rgb, index] : seen) {
      const auto at = static_cast<std::size_t>(3 * index);
      p.palette[at] = static_cast<std::uint8_t>(rgb >> 16);
      p.palette[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
      p.palette[at + 2] = static_cast<std::uint8_t>(rgb);
    }
    p.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t rgb = (std::uint32_t{d.pixels[3 * i]} << 16) |
                                (std::uint32_t{d.pixels[3 * i + 1]} << 8) | d.pixels[3 * i + 2];
      p.pixels[i] = static_cast<std::uint8_t>(seen.at(rgb));
    }
    return p;
  }
  pictures::Canvas canvas(d.width, d.height);
  for (std::size_t i = 0; i < count; ++i)
    canvas.rgb[i] = pictures::Rgb{static_cast<double>(d.pixels[3 * i]),
                                  static_cast<double>(d.pixels[3 * i + 1]),
                                  static_cast<double>(d.pixels[3 * i + 2])};
  std::vector<std::pair<int, pictures::Rgb>> fixed;
  if (logo) fixed.push_back({0, pictures::Rgb{}});
  return pictures::quantize(canvas, fixed, 0.5);
}

}  // namespace

bool make_picture_entry(const Issue& issue, const PictureFile& picture, Findings& findings,
                        std::vector<std::uint8_t>& entry) {
  const std::string shown = issue.shown("pictures/" + picture.file);
  const ReaderPicture* own = reader_picture(picture.entry);
  std::vector<std::uint8_t> bytes;
  std::string unread;
  if (!read_source_file(issue.path("pictures/" + picture.file), max_file_bytes, bytes, unread)) {
    // The choice rests on how read_source_file words its reason, so the two must change together.
    findings.error(shown, 0, 0,
                   unread.rfind("larger than", 0) == 0 ? unread + ": not a picture for the reader"
                                                       : "cannot be read: " + unread);
    return false;
  }
  if (picture.kind == PictureKind::pcx) {
    if (is_png(bytes)) {
      findings.error(shown, 0, 0,
                     "a PNG file named .pcx: name it .png and the build writes the PCX picture");
      return false;
    }
    pcx::Picture decoded;
    std::string why;
    if (!pcx::decode_pcx(bytes, decoded, why)) {
      findings.error(shown, 0, 0, "not a picture the reader shows: " + why);
      return false;
    }
    if (!size_fits(own, decoded.width, decoded.height, shown, findings)) return false;
    entry = std::move(bytes);
    return true;
  }
  if (!is_png(bytes)) {
    findings.error(shown, 0, 0, "not a PNG file (it does not begin as one)");
    return false;
  }
  Decoded decoded;
  // Kept here and not in decode_png, whose frame may hold nothing with a destructor.
  std::vector<png_bytep> rows;
  if (!decode_png(&bytes, &decoded, &rows)) {
    findings.error(shown, 0, 0, std::string("not a PNG picture libpng reads: ") + png_message);
    return false;
  }
  if (!size_fits(own, decoded.width, decoded.height, shown, findings)) return false;
  // The logo is the one named picture that may come without a palette, because to_palette can keep
  // its colour 0 black.
  const bool logo = own != nullptr && std::string(own->entry) == "QUINTRA2.PCX";
  pictures::Picture p;
  // Palette and indexes are carried over unchanged, as the reader gives meaning to the colour
  // numbers themselves.
  if (decoded.indexed) {
    p.w = decoded.width;
    p.h = decoded.height;
    p.palette = decoded.palette;
    p.pixels = std::move(decoded.pixels);
  } else {
    if (own != nullptr && !logo) {
      findings.error(shown, 0, 0,
                     std::string("a picture without a palette: the colour numbers of ") +
                         own->what +
                         " mean something to the reader (255 the article area, 16..47 the article "
                         "font's ink, 0 "
                         "what a sprite leaves out), so save it with its 256-colour palette");
      return false;
    }
    std::size_t colours = 0;
    p = to_palette(decoded, logo, colours);
    if (colours > 256)
      findings.warn(shown, 0, 0, "more than 256 colours: reduced to the 256 the reader shows");
  }
  entry = pcx::encode_pcx(p.w, p.h, p.pixels.data(), p.palette);
  return true;
}

}  // namespace issue
