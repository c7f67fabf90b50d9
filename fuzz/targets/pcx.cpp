// The graphics kit's PCX pictures: the input is a picture file, read for its size and palette
// and decoded onto the 640x480 screen at the places where pictures land: the top-left corner,
// inside a clip window, half off the screen on every side. Both operations answer one of
// their documented results; a picture is never written outside the screen (the sanitizers
// watch the framebuffer). The tools' PCX reader (the edition's) reads the same picture as the
// kit: what it decodes is what the kit draws at the corner, and it refuses only what the kit
// would not show.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_machine.h"
#include "pcx_reader.h"
#include "platform/svga.h"

namespace {

using namespace fuzz_support;

bool known_result(std::int16_t r) {
  return r == pcx_ok || r == pcx_cannot_open || r == pcx_not_version_5 || r == pcx_read_error ||
         r == pcx_no_palette;
}

// The first place draws the picture at the corner on the black screen of a fresh mode.
void compare_with_tools_reader(const std::uint8_t* data, std::size_t size, std::int16_t info,
                               std::int16_t drawn) {
  pcx::Picture picture;
  std::string error;
  const bool decoded =
      pcx::decode_pcx(std::vector<std::uint8_t>(data, data + size), picture, error);
  // The kit draws nothing, and says so with 1, for a picture without pixels; the tools' reader
  // refuses it, and a picture whose lines are shorter than its width.
  auto word = [&](std::size_t at) { return data[at] | data[at + 1] << 8; };
  const int width = size >= 128 ? word(8) - word(4) + 1 : 0,
            height = size >= 128 ? word(10) - word(6) + 1 : 0;
  const bool has_pixels = width > 0 && height > 0 && word(66) >= width;
  expect(decoded == (info == pcx_ok && drawn == pcx_ok && has_pixels),
         "the tools' reader says " + (decoded ? std::string("yes") : error) + ", the kit " +
             std::to_string(info) + " and " + std::to_string(drawn));
  if (!decoded) return;
  const machine::Display& d = machine::display();
  for (int y = 0; y < std::min(picture.height, d.height); ++y)
    for (int x = 0; x < std::min(picture.width, d.width); ++x)
      expect(picture.pixels[static_cast<std::size_t>(y * picture.width + x)] ==
                 d.pixels[static_cast<std::size_t>(y * d.width + x)],
             "the tools' reader and the kit differ at " + std::to_string(x) + "," +
                 std::to_string(y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  extract_inputs({{"PICTURE.PCX", {data, data + size}}});
  svga_detect_chipset();
  expect(svga_set_mode_640x480() == 1, "no 640x480 mode");

  std::int16_t width = 0, height = 0, colours = 0;
  PaletteText palette{};
  const std::int16_t info = svga_pcx_info("picture.pcx", width, height, colours, palette);
  expect(known_result(info), "svga_pcx_info answered " + std::to_string(info));
  expect(info != pcx_ok || colours == 256, "a picture read without its 256 colours");

  struct Place {
    std::int16_t mode, x, y;
    bool clipped;
  };
  static constexpr Place places[] = {
      {1, 0, 0, false}, {2, -300, -200, false}, {3, 600, 450, false}, {1, 100, 131, true}};
  for (const Place& p : places) {
    if (p.clipped) svga_set_clip(0, 131, 639, 460);
    const std::int16_t drawn = svga_pcx_draw(p.mode, p.x, p.y, "PICTURE.PCX");
    expect(known_result(drawn) && drawn != pcx_no_palette,
           "svga_pcx_draw answered " + std::to_string(drawn));
    expect(drawn != pcx_ok || info == pcx_ok || info == pcx_no_palette,
           "a picture drawn whose header svga_pcx_info refused");
    if (&p == &places[0]) compare_with_tools_reader(data, size, info, drawn);
  }
  check_nothing_else_touched();
  expect(working_files().size() == 1, "the picture's folder holds other files");
  return 0;
}
