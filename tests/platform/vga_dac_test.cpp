// The colour registers written through their ports: index, three components, auto-increment.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "platform/machine.h"
#include "platform/vga_ports.h"
#include "support/virtual_host.h"

namespace {

std::array<int, 3> colour(int index) {
  const auto& c = machine::display().colours;
  const auto at = static_cast<std::size_t>(3 * index);
  return {c[at], c[at + 1], c[at + 2]};
}

// Each value is a port write of its own, so three of them make one colour, and a shorter list
// leaves a colour half written.
void write_data(std::initializer_list<int> values) {
  for (int v : values) port_out(dac_data_port, static_cast<std::uint8_t>(v));
}

TEST(VgaDac, ColoursFollowTheIndexAndMoveOnAfterBlue) {
  testing_support::MachineFixture fixture;
  machine::set_video_mode(machine::VideoMode::vga640x480);
  // The index is set once for six values: the first three fill colour 117 and the next three go to
  // 118.
  port_out(dac_write_index_port, 117);
  write_data({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(colour(117), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(colour(118), (std::array<int, 3>{4, 5, 6}));

  // Values keep 6 bits; the index wraps from 255 to 0.
  port_out(dac_write_index_port, 255);
  // Only the low six bits count, so 0x40 becomes 0 and is not limited to 63.
  write_data({0xFF, 0x40, 0x7F, 10, 20, 30});
  EXPECT_EQ(colour(255), (std::array<int, 3>{63, 0, 63}));
  EXPECT_EQ(colour(0), (std::array<int, 3>{10, 20, 30}));
}

TEST(VgaDac, AColourChangesOnlyWhenItsBlueArrives) {
  testing_support::MachineFixture fixture;
  machine::set_video_mode(machine::VideoMode::vga640x480);
  const auto before = colour(40);
  const auto next = colour(41);
  // Red and green are held back until blue comes. If they survived the new index below, colour 40
  // would end as 9, 9, 7.
  port_out(dac_write_index_port, 40);
  port_out(dac_data_port, 9);
  port_out(dac_data_port, 9);
  EXPECT_EQ(colour(40), before);
  // A new index starts again at red: the two values above are dropped.
  port_out(dac_write_index_port, 40);
  write_data({7, 8, 9});
  EXPECT_EQ(colour(40), (std::array<int, 3>{7, 8, 9}));
  EXPECT_EQ(colour(41), next);
}

TEST(VgaDac, OtherPortsAreIgnoredAndResetStartsAtColourZero) {
  testing_support::MachineFixture fixture;
  machine::set_video_mode(machine::VideoMode::vga640x480);
  const auto colours = machine::display().colours;
  port_out(0x3C7, 5);
  port_out(0x3DA, 5);
  port_out(0, 5);
  EXPECT_EQ(machine::display().colours, colours);
  // Leaves colour 50 with only its red written. The reset must drop both the index and that red,
  // or the next three values would not land on colour 0.
  port_out(dac_write_index_port, 50);
  port_out(dac_data_port, 1);
  machine::reset_dac();
  write_data({11, 12, 13});
  EXPECT_EQ(colour(0), (std::array<int, 3>{11, 12, 13}));
  // Component 150 is the red of colour 50.
  EXPECT_EQ(machine::display().colours[150], colours[150]);
}

}  // namespace
