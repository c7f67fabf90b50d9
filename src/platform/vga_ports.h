// The VGA colour registers, written directly.
//
// Port 0x3C8 takes the index of the first colour to write; port 0x3C9 then takes red, green and
// blue (6 bits each, the DAC has no more) of that colour, after which the DAC moves on to the
// next index by itself. Writes to any other port are ignored.
#pragma once

#include <cstdint>

constexpr std::uint16_t dac_write_index_port = 0x3C8;
constexpr std::uint16_t dac_data_port = 0x3C9;

void port_out(std::uint16_t port, std::uint8_t value);
