// The VGA's colour registers (the DAC) as the program writes them through its ports: an index
// register at 0x3C8 and a data register at 0x3C9 that takes red, green and blue in turn.
//
// As on the card, the three components of a colour are latched and the colour changes when
// its blue arrives; the index then moves on to the next colour by itself (255 wraps to 0).
// Writing the index starts a new colour at red. Components keep their low 6 bits, all the DAC
// has.
#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "platform/vga_ports.h"

namespace machine {
namespace {

std::uint8_t write_index = 0;
int component = 0;  // 0 red, 1 green, 2 blue: the next value's place
std::array<std::uint8_t, 3> latch{};

}  // namespace

// Index 0, the next value a red.
void reset_dac() {
  write_index = 0;
  component = 0;
  latch = {};
}

}  // namespace machine

void port_out(std::uint16_t port, std::uint8_t value) {
  machine::trace("port_out", port, value);
  if (port == dac_write_index_port) {
    machine::write_index = value;
    machine::component = 0;
  } else if (port == dac_data_port) {
    machine::latch[static_cast<std::size_t>(machine::component)] =
        static_cast<std::uint8_t>(value & 0x3F);
    if (++machine::component == 3) {
      machine::Display& d = machine::display();
      const std::size_t at = 3 * static_cast<std::size_t>(machine::write_index);
      for (std::size_t k = 0; k < 3; ++k) d.colours[at + k] = machine::latch[k];
      d.changed = true;
      machine::component = 0;
      ++machine::write_index;
    }
  }
}
