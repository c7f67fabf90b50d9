// The kit's hot paths, each timed beside a plain memcpy of the bytes it writes: presenting a
// 640x480 frame through the colour table, scrolling the article area, putting a glyph block and
// decoding a 640x480 PCX picture. The counter "ratio" is the path's time over the memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/hosts/output/present.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 640x480 screen with a picture on it, no host: no time passes, nothing is shown.
void enter_640() {
  machine::reset(machine::Profile{});
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::reset_clip_window();
  auto& pixels = machine::display().pixels;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
}

// Runs `path` once an iteration, and a memcpy of `bytes` bytes beside it; reports the path's
// time and the ratio of the two.
template <typename Path>
void time_beside_memcpy(benchmark::State& state, std::size_t bytes, Path path) {
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  double path_seconds = 0, copy_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    path();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const double p = std::chrono::duration<double>(t1 - t0).count();
    path_seconds += p;
    copy_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(p);
  }
  state.counters["ratio"] = copy_seconds > 0 ? path_seconds / copy_seconds : 0;
  state.counters["memcpy_ns"] =
      benchmark::Counter(copy_seconds * 1e9 / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

void BM_FrameToRgb(benchmark::State& state) {
  enter_640();
  std::vector<std::uint32_t> argb(640 * 480);
  time_beside_memcpy(state, argb.size() * sizeof(std::uint32_t), [&] {
    machine::frame_to_rgb(machine::display(), argb.data());
    benchmark::DoNotOptimize(argb.data());
  });
}
BENCHMARK(BM_FrameToRgb)->UseManualTime();

// The article area moves by 5 rows: 325 rows moved and 5 filled, 640 bytes each.
void BM_ScrollArticleArea(benchmark::State& state) {
  enter_640();
  time_beside_memcpy(state, 640 * (460 - 131 + 1), [] { svga_scroll_up(0, 131, 639, 460, 5, 255); });
}
BENCHMARK(BM_ScrollArticleArea)->UseManualTime();

// One 8x15 glyph of the fixed font, as the article text puts them.
void BM_GlyphBlockPut(benchmark::State& state) {
  enter_640();
  std::vector<std::int16_t> glyph(63);
  svga_block_get(100, 100, 107, 114, glyph.data());
  int x = 0;
  time_beside_memcpy(state, 8 * 15, [&] {
    svga_block_put(1, static_cast<std::int16_t>(x), 200, glyph.data());
    x = (x + 8) % 632;
  });
}
BENCHMARK(BM_GlyphBlockPut)->UseManualTime();

// A 640x480 picture as PCX: bands of runs on the left, single pixels (some needing a count
// byte) on the right.
std::vector<std::uint8_t> make_pcx() {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
  file[8] = 639 & 0xFF, file[9] = 639 >> 8, file[10] = 479 & 0xFF, file[11] = 479 >> 8;
  file[65] = 1, file[66] = 640 & 0xFF, file[67] = 640 >> 8;
  for (int y = 0; y < 480; ++y) {
    std::vector<std::uint8_t> line(640);
    for (int x = 0; x < 640; ++x)
      line[static_cast<std::size_t>(x)] =
          x < 320 ? static_cast<std::uint8_t>(x / 24 + y / 8)
                  : static_cast<std::uint8_t>(((x * 31 + y * 17) * 2654435761u) >> 24);
    for (std::size_t i = 0; i < line.size();) {
      std::size_t n = 1;
      while (i + n < line.size() && line[i + n] == line[i] && n < 63) ++n;
      if (n > 1 || line[i] >= 0xC0) file.push_back(static_cast<std::uint8_t>(0xC0 | n));
      file.push_back(line[i]);
      i += n;
    }
  }
  file.push_back(12);
  file.resize(file.size() + 768, 0);
  return file;
}

void BM_PcxDraw640x480(benchmark::State& state) {
  enter_640();
  const std::filesystem::path original = std::filesystem::current_path();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("quintral-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  const std::vector<std::uint8_t> file = make_pcx();
  std::ofstream("BENCH.PCX", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  time_beside_memcpy(state, 640 * 480, [] {
    if (svga_pcx_draw(1, 0, 0, "bench.pcx") != pcx_ok) std::abort();
  });
  state.counters["file_bytes"] = static_cast<double>(file.size());
  std::filesystem::current_path(original);
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_PcxDraw640x480)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
