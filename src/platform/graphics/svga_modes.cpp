// The graphics kit's detection and video modes: the chipset probe, the video memory measure
// and the three mode switches.
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

// What the first detection found; later detections give the same answer.
bool detected = false;
std::int16_t detected_chipset = 0;
std::int16_t detected_vram_kb = 0;

// Chipset numbers the kit knows how to drive in 640x480.
constexpr int first_chipset = 1;
constexpr int last_chipset = 20;
// A 640x480 screen of one byte a pixel needs 300 KB; cards come with 512 KB or more.
constexpr int vram_needed_for_640x480_kb = 512;

// Every switch first takes the kit's mouse handling down (its pointer belongs to the old
// screen), then changes the mode, then gives the new screen a whole-screen clip window.
void switch_mode(VideoMode mode) {
  end_mouse_handling();
  set_video_mode(mode);
  reset_clip_window();
}

}  // namespace

// Forgets the detection, takes the kit's text font away and resets the clip window.
void reset_kit() {
  detected = false;
  detected_chipset = 0;
  detected_vram_kb = 0;
  uninstall_kit_font();
  reset_clip_window();
}

}  // namespace machine

// The first call probes the card (the profile's chipset and video memory) and installs the
// kit's 8x14 text font; every call answers the chipset number the first call found.
std::int16_t svga_detect_chipset() {
  machine::trace("svga_detect_chipset");
  if (!machine::detected) {
    machine::detected = true;
    machine::detected_chipset = static_cast<std::int16_t>(machine::profile().chipset);
    machine::detected_vram_kb = static_cast<std::int16_t>(machine::profile().vram_kb);
    machine::install_kit_font();
  }
  return machine::detected_chipset;
}

// The video memory the detection measured, in KB; 0 before any detection.
std::int16_t svga_video_memory_kb() {
  machine::trace("svga_video_memory_kb");
  return machine::detected_vram_kb;
}

// 1 after the switch; 0, with the display, the clip window and the mouse handling as they
// were, unless a known chipset with enough video memory was detected and the card takes the
// mode.
std::int16_t svga_set_mode_640x480() {
  machine::trace("svga_set_mode_640x480");
  const bool known_chipset = machine::detected_chipset >= machine::first_chipset &&
                             machine::detected_chipset <= machine::last_chipset;
  if (!machine::detected || !known_chipset ||
      machine::detected_vram_kb < machine::vram_needed_for_640x480_kb ||
      machine::profile().mode640 != 1)
    return 0;
  machine::switch_mode(machine::VideoMode::vga640x480);
  return 1;
}

// 1 after the switch; 0, with everything as it was, when the card refuses the mode.
std::int16_t svga_set_mode_320x200() {
  machine::trace("svga_set_mode_320x200");
  if (machine::profile().mode320 == 0) return 0;
  machine::switch_mode(machine::VideoMode::vga320x200);
  return 1;
}

// 80x25 text; always 1.
std::int16_t svga_set_text_mode() {
  machine::trace("svga_set_text_mode");
  machine::switch_mode(machine::VideoMode::text);
  return 1;
}
