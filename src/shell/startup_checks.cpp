/*
 * Probes the machine one feature at a time, in the order video chipset, video memory, extended
 * memory and mouse, printing what it finds. The first three are requirements, and each failed one
 * ends the run on the text screen before the next probe. The mouse is only reported. What outlasts
 * the checks is the handle of the memory block reserved for the intro, kept in shared state.
 */
#include "shell/startup_checks.h"

#include <array>
#include <string>

#include "common/shutdown.h"
#include "common/state.h"
#include "platform/dos.h"
#include "platform/svga.h"

namespace {

// The names of the chipsets by the number that svga_detect_chipset returns; 0 and any other
// number mean no supported SuperVGA.
constexpr std::array<const char*, 21> chipset_names = {
    nullptr,
    "Acumos AVGA2/3",
    "ATI Technologies 18/28/38/68800",
    "Ahead V5000 ver A",
    "Ahead V5000 ver B",
    "Chips and Technologies 82C450/1/2/3/5/6/7",
    "Cirrus Logic CL-GD 5xx,6xx,28xx,54xx,62xx",
    "Everex Ev236/6xx Micro Enhancer",
    "Genoa 61/62/63/64/6600",
    "NCR 77C21/22/22E/22E+",
    "Oak Technologies OTI-037C/067/077/087",
    "Paradise/Western Digital PVGA1A,WD90C00/1x/2x/3x",
    "Realtek RT3106",
    "Trident 8800CS,8900B/C/CL/CX,90x0",
    "Tseng Labs ET3000-AX/BX/BP",
    "Tseng Labs ET4000/W32/W32I",
    "VESA compatible",
    "Video 7 HT-208/16",
    "Avance Logic AL2101",
    "MXIC MX68000/10",
    "Primus P2000",
};

// One byte a pixel makes 640 x 480 = 307200 bytes, or 300 KB, so a 256 KB card cannot hold the
// screen.
constexpr std::int16_t video_memory_required_kb = 512;
constexpr std::int16_t intro_block_kb = 320;

}  // namespace

void startup_checks() {
  const std::int16_t chipset = svga_detect_chipset();
  dos_clear_text_screen();
  // This range also guards the index into chipset_names below: entry 0 is a null pointer, from
  // which no std::string may be built, and 20 is the last entry.
  if (chipset < 1 || chipset > 20)
    end_before_graphics(
        "Sorry, unable to identify video card or it is not a SuperVGA video adapter.");

  const std::int16_t video_memory = svga_video_memory_kb();
  dos_print_line(std::string(chipset_names[static_cast<std::size_t>(chipset)]) +
                 " video detected, " + std::to_string(video_memory) + " kb SVGA memory.");
  if (video_memory < video_memory_required_kb)
    end_before_graphics("Not enough video memory for 640x480 256-color mode. Sheesh, upgrade!");

  std::int16_t largest_kb = 0;
  std::int16_t free_handles = 0;
  if (svga_xms_detect(largest_kb, free_handles) != 1)
    end_before_graphics("Extended memory services not found.");
  dos_print_line(std::to_string(largest_kb) + " kb extended memory detected.");

  // Not tested here: a failed allocation leaves handle 0, and the intro's first copy into the
  // block then fails.
  intro_xms_handle = svga_xms_alloc(intro_block_kb);

  if (svga_mouse_detect() != 0) dos_print_line("Microsoft Mouse detected.");
}
