// make_sound_drv OUT: writes SOUND.DRV, the six driver images at their fixed offsets, each a
// header describing its device's output (layout: sound_drv_format.h) followed by zero bytes.
// The file is written whole to a temporary name and renamed, so a failure leaves nothing.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive.h"
#include "formats/printable.h"
#include "sound_drv_format.h"

namespace {

// The whole file: each device's header at its image offset, zero bytes elsewhere.
archive_tools::Bytes sound_drv_bytes() {
  archive_tools::Bytes file(static_cast<std::size_t>(sound_drv::file_size), 0);
  for (const sound_drv::Device& d : sound_drv::devices) {
    SoundDriverImage image;
    image.device = d.number;
    image.channels = d.channels;
    image.bits = d.bits;
    image.rate = d.rate;
    image.default_port = d.port;
    image.default_irq = d.irq;
    image.default_dma = d.dma;
    image.name = d.name;
    image.length = sound_drv::image_length(d.number);
    const std::vector<std::uint8_t> header = encode_sound_driver_header(image);
    std::copy(header.begin(), header.end(),
              file.begin() + sound_drv::driver_offsets[static_cast<std::size_t>(d.number)]);
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sound_drv OUT\n", stderr);
    return 2;
  }
  static_assert(sound_drv::devices.size() == sound_drv::device_count);
  std::string error;
  if (!archive_tools::write_file_atomically(argv[1], sound_drv_bytes(), error)) {
    std::fprintf(stderr, "make_sound_drv: %s\n", safe_text::printable(error).c_str());
    return 1;
  }
  return 0;
}
