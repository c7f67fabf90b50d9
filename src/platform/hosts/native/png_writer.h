// Pictures of the display as indexed PNG files: the headless host's shots and the window
// host's screenshot key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace machine {

// Writes an 8-bit palette PNG of w x h pixels (row by row, stride w) with the 256 colours of
// rgb8 (8-bit red, green, blue per colour), as every output is written (os/output_file.h): a
// file or a link at the path is replaced, never followed; a device is written in place. Throws
// RunTimeFailure naming the file when it cannot be written; what was at the path is then as it
// was.
void write_indexed_png(const std::string& path, int w, int h, const std::uint8_t* pixels,
                       const std::array<std::uint8_t, 768>& rgb8);

// Writes the picture a display shows: its framebuffer through its colour table, every colour
// black while it is blanked. The text screen has no picture of its own (its lines go to the
// terminal), so a display in text mode gives a black 640x400 picture, the size of the VGA's
// 80x25 text screen.
void write_display_png(const std::string& path, const Display& shown);

}  // namespace machine
