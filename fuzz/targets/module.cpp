// The sound engine's module load: the input is a music module, loaded as the reader loads one
// (through a file number, from offset 0, after a driver) and, when it loads, played for a
// moment with the moves the reader makes: the volume, another order position, the row.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "platform/sound/sound_drv_format.h"

namespace {

using namespace fuzz_support;

// A driver of the engine's own format: 44100 Hz stereo, 16 bits.
std::vector<std::uint8_t> driver_image() {
  SoundDriverImage image;
  image.device = 5;
  image.name = "fuzz";
  image.length = static_cast<std::int32_t>(sound_driver_header_size);
  return encode_sound_driver_header(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  static const std::vector<std::uint8_t> driver = driver_image();
  extract_inputs({{"SOUND.DRV", driver}, {"MUSIC.GDM", {data, data + size}}});
  std::int16_t port = -1, irq = 255, dma = 255;
  expect(snd_load_driver("SOUND.DRV", 0, 45, 4096, port, irq, dma) == 1, "the driver did not load");

  const std::int16_t file = dos_free_file_number();
  dos_open(file, "music.gdm", DosOpenMode::binary_read);
  std::int16_t flags = 0;
  ModuleHeader header{};
  snd_load_gdm(dos_file_handle(file), 0, flags, header);
  dos_close(file);
  expect(flags == 0 || flags == 1, "the load status is " + std::to_string(flags));

  snd_start_output(4, 0);
  snd_start_music();
  std::vector<std::int16_t> samples(2 * 1024);
  for (int i = 0; i < 4; ++i) machine::render_audio(samples.data(), 1024);
  snd_music_volume(32);
  snd_music_order(1);
  snd_music_row();
  for (int i = 0; i < 4; ++i) machine::render_audio(samples.data(), 1024);
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  snd_free_driver();
  check_nothing_else_touched();
  return 0;
}
