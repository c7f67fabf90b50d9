// The machine's display: the mode, the framebuffer and the colour table the kits draw into and
// a host shows (Host::show). Only the platform's own files include it; the program sees svga.h
// and vga_ports.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace machine {

enum class VideoMode { text, vga640x480, vga320x200 };

struct Display {
  VideoMode mode = VideoMode::text;
  int width = 0;  // pixels of the current graphics mode, 0 in text mode
  int height = 0;
  // The framebuffer of the current mode, width x height bytes row by row (stride = width).
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480);
  // The DAC's colour table: 6-bit components, red, green, blue per colour.
  std::array<std::uint8_t, 768> colours{};
  bool blanked = false;
  // Set by every change of pixels, colours or blanking; cleared when the host has shown it.
  bool changed = true;
};

// The display itself, reached through display() (in place: every drawing operation asks).
inline Display current_display;
inline Display& display() { return current_display; }
// 6-bit DAC component to the 8 bits of a modern display: the DAC has six bits, so the top two
// are repeated into the bottom.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}
// Switches the display to a mode: clears the framebuffer, loads the VGA's default colours for
// the 256-colour modes, tells the host. The kit's own state (clip window, mouse) is reset by the
// kit's mode operations, not here.
void set_video_mode(VideoMode mode);

}  // namespace machine
