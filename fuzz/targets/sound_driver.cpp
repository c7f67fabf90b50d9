// The sound engine's driver images: the input is SOUND.DRV, loaded at the offset of every
// device the program knows (as the sound set-up passes them), each time with detection asked
// for, and the device then started and run for a moment, as the reader does before its music.
#include <cstdint>
#include <string>
#include <vector>

#include "common/state.h"
#include "fuzz_machine.h"
#include "platform/machine.h"
#include "platform/snd.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  extract_inputs({{"SOUND.DRV", {data, data + size}}});
  for (std::size_t card = 1; card < driver_offsets.size(); ++card) {
    std::int16_t port = -1, irq = 255, dma = 255;
    const std::int16_t loaded =
        snd_load_driver("SOUND.DRV", driver_offsets[card], 45, 4096, port, irq, dma);
    expect(loaded == 0 || loaded == 1, "snd_load_driver answered " + std::to_string(loaded));
    const std::int32_t rate = snd_start_output(4, 0);
    expect(loaded == 1 ? rate >= 4000 : rate == 0, "a mixing rate of " + std::to_string(rate));
    std::vector<std::int16_t> samples(2 * 256);
    machine::render_audio(samples.data(), 256);
    snd_start_music();
    snd_music_row();
    snd_stop_music();
    snd_stop_output();
    snd_free_driver();
  }
  check_nothing_else_touched();
  return 0;
}
