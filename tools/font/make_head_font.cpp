// make_head_font FONT.ttf PIXEL_SIZE OUT: renders the proportional font, head.fnt, from a
// TrueType font with FreeType: the glyphs of codes 32..126 (head_font_render.h). The file format
// is in head_font.h. The glyph blocks must fit the reader's store of 19201 words; a size that
// makes them too big is refused. The file is written whole to a temporary name and renamed, so a
// failure leaves nothing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive.h"
#include "formats/printable.h"
#include "head_font.h"
#include "head_font_render.h"

namespace {

int fail(const std::string& message, int status) {
  std::fprintf(stderr, "make_head_font: %s\n", safe_text::printable(message).c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_head_font FONT.ttf PIXEL_SIZE OUT\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || size < 6 || size > 64)
    return fail(std::string("pixel size ") + argv[2] + ": give a whole number from 6 to 64", 2);
  head_font::Rendered rendered;
  std::string error;
  if (!head_font::render(argv[1], static_cast<int>(size), {}, rendered, error))
    return fail(error, 1);
  archive_tools::Bytes file;
  if (!head_font::encode(rendered.glyphs, rendered.height, file, error)) return fail(error, 1);
  if (!archive_tools::write_file_atomically(argv[3], file, error)) return fail(error, 1);
  return 0;
}
