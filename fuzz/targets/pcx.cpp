// The graphics kit's PCX pictures: the input is a picture file, read for its size and palette
// and decoded onto the 640x480 screen at the places where pictures land: the top-left corner,
// inside a clip window, half off the screen on every side. Both operations answer one of
// their documented results; a picture is never written outside the screen (the sanitizers
// watch the framebuffer).
#include <cstdint>
#include <string>

#include "fuzz_machine.h"
#include "platform/svga.h"

namespace {

using namespace fuzz_support;

bool known_result(std::int16_t r) {
  return r == pcx_ok || r == pcx_cannot_open || r == pcx_not_version_5 || r == pcx_read_error ||
         r == pcx_no_palette;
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
  }
  check_nothing_else_touched();
  expect(working_files().size() == 1, "the picture's folder holds other files");
  return 0;
}
