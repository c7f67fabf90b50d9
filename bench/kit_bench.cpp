// The kit's hot paths, each timed beside a plain memcpy of the bytes it writes, in the shape it
// writes them (a block's rows go to rows of the screen, a memcpy a row): presenting a 640x480
// frame through the colour table, scrolling the article area, putting a glyph block, decoding a
// 640x480 PCX picture, and showing and hiding the software pointer. The counter "ratio" is the
// path's time over the memcpy's; the table at the end puts each ratio beside its goal.
//
// Each timing covers a batch of operations (enough for some tens of microseconds), so that the
// two clock reads around it are a negligible part of what is measured; the memcpys are timed the
// same way, in the same iteration, so that both see the same state of the machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Each iteration runs `path` `batch` times between two clock reads, then the plain copy of the
// bytes it writes as many times between two more. The iteration's time is the batch's; the
// counters give the time of one operation ("ns", "memcpy_ns") and the ratio of the two.
template <typename Path, typename Copy>
void time_beside_copy(benchmark::State& state, std::size_t bytes, int batch, Path path, Copy copy) {
  double path_seconds = 0, copy_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) path();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      copy();
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    path_seconds += seconds(t0, t1);
    copy_seconds += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double operations = static_cast<double>(state.iterations()) * batch;
  state.counters["ratio"] = copy_seconds > 0 ? path_seconds / copy_seconds : 0;
  state.counters["ns"] = path_seconds * 1e9 / operations;
  state.counters["memcpy_ns"] = copy_seconds * 1e9 / operations;
  state.SetBytesProcessed(static_cast<std::int64_t>(operations) * static_cast<std::int64_t>(bytes));
}

// For a path that writes `bytes` bytes in one piece: one memcpy of as many.
template <typename Path>
void time_beside_memcpy(benchmark::State& state, std::size_t bytes, int batch, Path path) {
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  time_beside_copy(state, bytes, batch, path, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

// For a path that puts a Width x Height block at `x` of a 640-pixel screen row: a memcpy a row,
// from the block's rows (one after the other) into rows 640 bytes apart at the same place.
template <std::size_t Width, std::size_t Height>
struct RowCopy {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(Width * Height, 1);
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(640 * 480, 0);
  void operator()(int x, int y) {
    std::uint8_t* to =
        screen.data() + static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
    for (std::size_t row = 0; row < Height; ++row)
      std::memcpy(to + row * 640, block.data() + row * Width, Width);
    benchmark::DoNotOptimize(screen.data());
  }
};

void BM_FrameToRgb(benchmark::State& state) {
  enter_640();
  std::vector<std::uint32_t> argb(640 * 480);
  time_beside_memcpy(state, argb.size() * sizeof(std::uint32_t), 4, [&] {
    machine::frame_to_rgb(machine::display(), argb.data());
    benchmark::DoNotOptimize(argb.data());
  });
}
BENCHMARK(BM_FrameToRgb)->UseManualTime();

// The article area moves by 5 rows: 325 rows moved and 5 filled, 640 bytes each.
void BM_ScrollArticleArea(benchmark::State& state) {
  enter_640();
  time_beside_memcpy(state, 640 * (460 - 131 + 1), 64,
                     [] { svga_scroll_up(0, 131, 639, 460, 5, 255); });
}
BENCHMARK(BM_ScrollArticleArea)->UseManualTime();

// One 8x15 glyph of the fixed font, as the article text puts them, along a line.
void BM_GlyphBlockPut(benchmark::State& state) {
  enter_640();
  std::vector<std::int16_t> glyph(63);
  svga_block_get(100, 100, 107, 114, glyph.data());
  int x = 0, copy_x = 0;
  RowCopy<8, 15> copy;
  time_beside_copy(
      state, 8 * 15, 4096,
      [&] {
        svga_block_put(1, static_cast<std::int16_t>(x), 200, glyph.data());
        x = x < 624 ? x + 8 : 0;
      },
      [&] {
        copy(copy_x, 200);
        copy_x = copy_x < 624 ? copy_x + 8 : 0;
      });
}
BENCHMARK(BM_GlyphBlockPut)->UseManualTime();

// The 16x24 software pointer shown and hidden again (the pixels under it saved, drawn, put
// back), as every move of the mouse does, beside its rows copied three times.
void BM_PointerShowHide(benchmark::State& state) {
  enter_640();
  svga_mouse_detect();
  svga_mouse_enter();
  RowCopy<16, 24> copy;
  time_beside_copy(
      state, 16 * 24, 1024,
      [] {
        svga_mouse_show();
        svga_mouse_hide();
      },
      [&] {
        for (int i = 0; i < 3; ++i) copy(320, 240);
      });
  svga_mouse_exit();
}
BENCHMARK(BM_PointerShowHide)->UseManualTime();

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

// The whole call as the program makes it: the file read and decoded onto the screen.
void BM_PcxDraw640x480(benchmark::State& state) {
  enter_640();
  const std::filesystem::path original = std::filesystem::current_path();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("quintral-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  const std::vector<std::uint8_t> file = make_pcx();
  std::ofstream("BENCH.PCX", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  time_beside_memcpy(state, 640 * 480, 2, [] {
    if (svga_pcx_draw(1, 0, 0, "bench.pcx") != pcx_ok) std::abort();
  });
  state.counters["file_bytes"] = static_cast<double>(file.size());
  std::filesystem::current_path(original);
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_PcxDraw640x480)->UseManualTime();

// The console's table as usual, and each benchmark's last ratio kept for the goals.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) ratios[run.run_name.function_name] = ratio->second.value;
    }
  }
  std::map<std::string, double> ratios;
};

struct Goal {
  const char* benchmark;
  const char* figure;
  double at_most;  // 0: no goal, shown for comparison
};
constexpr Goal goals[] = {
    {"BM_GlyphBlockPut", "kit: 8x15 glyph put / memcpy", 2.0},
    {"BM_ScrollArticleArea", "kit: article area scroll / memcpy", 1.5},
    {"BM_FrameToRgb", "kit: frame presented through the colours / memcpy", 1.5},
    {"BM_PcxDraw640x480", "kit: 640x480 PCX read and decoded / memcpy", 10.0},
    {"BM_PointerShowHide", "kit: pointer shown and hidden / memcpy", 0},
};

void print_goals(const std::map<std::string, double>& ratios) {
  std::printf("\n%-52s %10s %10s\n", "figure", "measured", "goal");
  for (const Goal& g : goals) {
    const auto found = ratios.find(g.benchmark);
    if (found == ratios.end()) continue;
    char measured[32], goal[32];
    std::snprintf(measured, sizeof measured, "%.2fx", found->second);
    if (g.at_most > 0) std::snprintf(goal, sizeof goal, "<= %.1fx", g.at_most);
    else std::snprintf(goal, sizeof goal, "-");
    std::printf("%-52s %10s %10s  %s\n", g.figure, measured, goal,
                g.at_most == 0               ? ""
                : found->second <= g.at_most ? "meets"
                                             : "MISSES");
  }
  std::printf("(each the path's time over a plain memcpy of the bytes it writes, side by side)\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_goals(reporter.ratios);
  return 0;
}
