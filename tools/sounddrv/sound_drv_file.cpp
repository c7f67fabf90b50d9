/*
 * Lays every device's encoded header over one zero-filled buffer, so whatever the headers leave
 * untouched is already the padding.
 */
#include "sound_drv_file.h"

#include <algorithm>

#include "sound_drv_format.h"

namespace sound_drv {

std::vector<std::uint8_t> sound_drv_file() {
  static_assert(devices.size() == device_count);
  std::vector<std::uint8_t> file(static_cast<std::size_t>(file_size), 0);
  for (const Device& d : devices) {
    SoundDriverImage image;
    image.device = d.number;
    image.channels = d.channels;
    image.bits = d.bits;
    image.rate = d.rate;
    image.default_port = d.port;
    image.default_irq = d.irq;
    image.default_dma = d.dma;
    image.name = d.name;
    image.length = image_length(d.number);
    const std::vector<std::uint8_t> header = encode_sound_driver_header(image);
    // The offset is looked up by device number, not by position in the list, because entry 0 is
    // unused: number 2 lands at 12278.
    std::copy(header.begin(), header.end(),
              file.begin() + driver_offsets[static_cast<std::size_t>(d.number)]);
  }
  return file;
}

}  // namespace sound_drv
