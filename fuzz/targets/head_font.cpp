// The proportional-font loader: the input is head.fnt, loaded as at start-up (640x480, the
// display blanked) and then used: every character code drawn at the top-left corner and at the
// bottom-right one, where glyphs run off the screen.
//
// A file without its marker ends the run with the loader's one line, its working file left
// (as the reader always did); any other file loads what fits, and its working file is gone.
#include <cstdint>
#include <string>

#include "fuzz_machine.h"
#include "platform/svga.h"
#include "resources/fonts.h"

namespace {

using namespace fuzz_support;

constexpr const char* invalid_font = "Invalid Vantor FNT file";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  extract_inputs({{"HEAD.FNT", {data, data + size}}});
  svga_detect_chipset();
  expect(svga_set_mode_640x480() == 1, "no 640x480 mode");
  svga_screen_off();

  const Outcome loaded = run_reader([] { load_head_font(); });
  check_nothing_else_touched();
  if (loaded.ending == Ending::program_end) {
    expect(loaded.message == invalid_font,
           "the loader ended the run with '" + loaded.message + "'");
    expect(size == 0 || data[0] != 'M', "a font with its marker was refused");
    return 0;
  }
  expect(loaded.ending == Ending::returned, "the loader failed: " + loaded.message);
  expect(working_files().empty(), "the font's working file was left");
  expect(font_codes.size() == glyph_offsets.size(), "codes and glyphs do not match");

  svga_screen_on();
  std::string every_code(256, '\0');
  for (int c = 0; c < 256; ++c) every_code[static_cast<std::size_t>(c)] = static_cast<char>(c);
  draw_text_prop(every_code, 0, 0);
  draw_text_prop(every_code, 600, 470);
  return 0;
}
