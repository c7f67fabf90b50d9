// The reader's whole-program figures, each measured in this one run and printed beside its goal
// as a ratio:
//   - the window host's processor use while the program waits for input, in a virtual X server:
//     the benchmarks' own waiting scene (window_scene.cpp), the reader holding a line of its
//     intro, and the reader waiting for input after its intro (measured as soon as the reader
//     has something there that waits), without and with music;
//   - the time from a key to the frame that shows its effect (the scene, keys sent through the
//     X server's test extension, the window's pixels read back until they change);
//   - in the reader, without and with music: an instant click (press and release at once, found
//     together by the reader) on the bottom bar's track after 25 s of waiting, to the frame that
//     shows the jump; and the bar's down arrow held for 5 s, in steps a second (the steps counted
//     in the run's trace), which should be the same with and without music;
//   - in the reader, without and with music: a close asked for as the close button asks, to the
//     window gone from the screen, and to the end of the run (the music's fade, the shutdown);
//     and with music, a SIGTERM while it waits in an article, the same two times;
//   - a headless tour against its virtual duration, without pictures and with them written (each
//     a multiple of real time), and the one without pictures' peak resident memory and system
//     calls (strace -c -f);
//   - the window host's anonymous memory at its peak over a whole run of the reader;
//   - the window's processor time a frame while the picture scrolls, full screen at 1440x1080;
//   - the plain pages (quintral-dat edition) made again with the music kept from before.
//
// quintral_whole_bench [--tour FILE] [--picture-tour FILE] [--words "WORD ..."] [--runs N]
//   --tour FILE   the headless tour's input script (default: bench/tours/intro.txt)
//   --picture-tour FILE  a tour that takes pictures, run with them written (default: none)
//   --words ...   the program's command-line words for the tour (default: none)
//   --runs N      timed headless runs, the fastest counts (default: 5)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::Background;
using testing_support::VirtualX;
using testing_support::XClient;
using WindowId = XClient::WindowId;

constexpr double retrace_ms = 1000.0 / 60.0;  // 640x480 refreshes at 60 Hz
constexpr int scale = 2;                      // every window run uses --scale 2

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// --- The table ----------------------------------------------------------------------------------

struct Figure {
  std::string name;
  std::optional<double> value;  // empty: not measured (note says why)
  std::string unit;
  double goal = 0;  // 0: no goal of its own (a figure that another one compares)
  bool higher_is_better = false;
  std::string note;
};

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
  return text;
}

void print_table(const std::vector<Figure>& figures) {
  int w = 6;
  for (const Figure& f : figures) w = std::max(w, static_cast<int>(f.name.size()));
  std::printf("\n%-*s %12s %12s %8s\n", w, "figure", "measured", "goal", "ratio");
  for (const Figure& f : figures) {
    const std::string goal =
        f.goal == 0 ? std::string("-")
                    : (f.higher_is_better ? ">= " : "< ") + number(f.goal) + " " + f.unit;
    if (!f.value) {
      std::printf("%-*s %12s %12s %8s  not measured: %s\n", w, f.name.c_str(), "-", goal.c_str(),
                  "-", f.note.c_str());
      continue;
    }
    if (f.goal == 0) {
      std::printf("%-*s %12s %12s %8s  %s\n", w, f.name.c_str(),
                  (number(*f.value) + " " + f.unit).c_str(), "-", "-", f.note.c_str());
      continue;
    }
    const double ratio = *f.value / f.goal;
    const bool meets = f.higher_is_better ? ratio >= 1.0 : ratio < 1.0;
    std::printf("%-*s %12s %12s %8s  %s%s%s\n", w, f.name.c_str(),
                (number(*f.value) + " " + f.unit).c_str(), goal.c_str(), number(ratio).c_str(),
                meets ? "meets" : "MISSES", f.note.empty() ? "" : ": ", f.note.c_str());
  }
  std::printf("(ratio = measured / goal)\n");
}

// --- Runs of the reader
// ---------------------------------------------------------------------------

struct Paths {
  std::string reader = QUINTRAL_BINARY;
  std::string scene = QUINTRAL_SCENE;
  std::string dat = QUINTRAL_DAT;
  std::string issue = std::string(QUINTRAL_BUILD_DIR) + "/issue/quintra2.dat";
  std::string scratch = std::string(QUINTRAL_BUILD_DIR) + "/bench-scratch";
};

// A fresh folder with the shipped issue in it.
std::string issue_folder(const Paths& paths, const std::string& name) {
  const fs::path dir = fs::path(paths.scratch) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(paths.issue, dir / "quintra2.dat");
  return dir.string();
}

std::vector<std::string> split_words(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The virtual time of the run's last platform call, from its trace ("<ms> <name> ..."), in s.
double last_trace_time(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return std::strtod(last.c_str(), nullptr) / 1000.0;
}

// The system calls of one run of the reader, from strace -c -f: the "total" line's count.
std::optional<long> system_calls(const std::vector<std::string>& args, const std::string& dir,
                                 std::string& why) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) {
    why = "strace is not installed";
    return std::nullopt;
  }
  std::vector<std::string> traced{"strace", "-c", "-f", "-o", dir + "/calls.txt"};
  traced.insert(traced.end(), args.begin(), args.end());
  Background run(traced, dir, {"ULTRASND=", "BLASTER="}, dir + "/out.txt", dir + "/err.txt");
  if (run.wait(600) != 0) {
    why = "the run under strace failed (see " + dir + "/err.txt)";
    return std::nullopt;
  }
  std::ifstream in(dir + "/calls.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // "100.00  seconds  usecs/call  calls  [errors]  total"
    if (w.size() >= 5 && w.back() == "total") return std::atol(w[3].c_str());
  }
  why = "strace gave no total";
  return std::nullopt;
}

// A headless tour against its virtual duration (the fastest of the runs), with its pictures
// written to a folder or without; without pictures, its peak memory and its system calls too.
void headless_figures(const Paths& paths, const std::string& tour, bool pictures,
                      const std::vector<std::string>& words, int runs,
                      std::vector<Figure>& figures) {
  const std::string kind = pictures ? "with its pictures" : "without pictures";
  Figure speed{"headless tour " + kind + ": virtual time / real time",
               {},
               "x",
               pictures ? 1000.0 : 3000.0,
               true,
               {}};
  Figure memory{"headless tour: peak resident memory", {}, "MB", 24, false, {}};
  Figure calls{"headless tour: system calls", {}, "", 20000, false, {}};
  const auto give = [&](const std::string& note) {
    speed.note = memory.note = calls.note = note;
    figures.push_back(speed);
    if (!pictures) figures.insert(figures.end(), {memory, calls});
  };
  const std::string dir = issue_folder(paths, pictures ? "headless-pictures" : "headless");
  std::vector<std::string> args{paths.reader, "--headless", "--script", tour};
  if (pictures) args.insert(args.end(), {"--shots", dir + "/shots"});
  args.insert(args.end(), words.begin(), words.end());
  // One traced run tells the tour's virtual length; the timed runs write no trace.
  std::vector<std::string> traced = args;
  traced.insert(traced.end(), {"--trace", dir + "/trace.txt"});
  {
    Background run(traced, dir, {"ULTRASND=", "BLASTER="}, dir + "/out.txt", dir + "/err.txt");
    if (run.wait(600) != 0) return give("the traced run failed (see " + dir + "/err.txt)");
  }
  const double virtual_seconds = last_trace_time(dir + "/trace.txt");
  fs::remove(dir + "/trace.txt");
  std::vector<double> walls;
  long peak_kb = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(dir + "/shots");
    const auto start = Clock::now();
    Background run(args, dir, {"ULTRASND=", "BLASTER="}, dir + "/out.txt", dir + "/err.txt");
    const int status = run.wait(600);
    walls.push_back(seconds_since(start));
    peak_kb = std::max(peak_kb, run.usage().ru_maxrss);
    if (status != 0) return give("a timed run failed (see " + dir + "/err.txt)");
  }
  // The fastest run: what the program costs when nothing else on the machine gets in its way.
  const double wall = *std::min_element(walls.begin(), walls.end());
  speed.value = virtual_seconds / wall;
  speed.note = number(virtual_seconds) + " s of virtual time in " + number(wall * 1000) +
               " ms (fastest of " + std::to_string(runs) + "), " +
               fs::path(tour).filename().string();
  figures.push_back(speed);
  if (pictures) return;
  memory.value = static_cast<double>(peak_kb) / 1024.0;
  std::string why;
  if (const std::optional<long> count = system_calls(args, dir, why))
    calls.value = static_cast<double>(*count);
  else calls.note = why;
  figures.insert(figures.end(), {memory, calls});
}

// --- The X server's side
// --------------------------------------------------------------------------

// The processor use of a process over a stretch of real time, in % of one core.
double cpu_percent(pid_t pid, double seconds) {
  const double before = testing_support::process_cpu_seconds(pid);
  const auto start = Clock::now();
  sleep_for(seconds);
  const double after = testing_support::process_cpu_seconds(pid);
  return (after - before) / seconds_since(start) * 100.0;
}

// The scene: processor use while it waits, and the key-to-frame latency.
void scene_figures(const Paths& paths, const VirtualX& x, XClient& client,
                   std::vector<Figure>& figures) {
  Figure waiting{"window: waiting for keys and mouse (scene)", {}, "% core", 1.0, false, {}};
  Figure median{"window: key to frame, median (scene)", {}, "ms", retrace_ms, false, {}};
  Figure worst{"window: key to frame, worst of 40 (scene)", {}, "ms", retrace_ms, false, {}};
  auto give_up = [&](const std::string& why) {
    waiting.note = median.note = worst.note = why;
    figures.insert(figures.end(), {waiting, median, worst});
  };
  const std::string dir = issue_folder(paths, "scene");
  Background scene({paths.scene, "--scale", std::to_string(scale)}, dir, x.reader_environment(),
                   dir + "/out.txt", dir + "/err.txt");
  const WindowId w = client.wait_for_window(scene, 20);
  if (w == 0) return give_up("the scene's window did not appear (see " + dir + "/err.txt)");
  sleep_for(1.0);
  waiting.value = cpu_percent(scene.pid(), 5.0);
  waiting.note =
      "over 5 s, " +
      number(static_cast<double>(testing_support::process_status_kb(scene.pid(), "RssAnon")) /
             1024) +
      " MB anonymous";

  // The square at the top left changes colour with each key; its pixel is read back until it does.
  client.focus(w);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> pause(0.02, 0.12);
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) {
    const auto before = client.pixels(w, 10 * scale, 10 * scale, 1, 1);
    if (before.empty()) break;
    client.key("space", true);
    const auto pressed = Clock::now();
    for (;;) {
      const auto now = client.pixels(w, 10 * scale, 10 * scale, 1, 1);
      if (now.empty() || now != before) break;
      if (seconds_since(pressed) > 1.0) break;
    }
    times.push_back(seconds_since(pressed) * 1000.0);
    client.key("space", false);
    sleep_for(pause(random));
  }
  // Closed as a person closes it (the reader's runs end the same way).
  client.close(w);
  if (scene.wait(20) != 0) waiting.note += "; the scene did not end cleanly";
  if (times.size() < 40) {
    median.note = worst.note = "the window could not be read back";
  } else {
    std::sort(times.begin(), times.end());
    median.value = times[times.size() / 2];
    worst.value = times.back();
  }
  figures.insert(figures.end(), {waiting, median, worst});
}

// In the first line of the intro, held: some pixel of the line shows a grey of the text's ramp
// (equal components, neither black nor white). Fading in, the text is never grey; fading out,
// only at its first step.
bool line_held(XClient& client, WindowId w) {
  const auto band = client.pixels(w, 150 * scale, 225 * scale, 340 * scale, 24 * scale);
  for (std::uint32_t p : band) {
    const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r == g && g == b && r != 0 && r != 0xFF) return true;
  }
  return false;
}

// The steps down of an article (the area's pixels moved up by five) in a run's trace.
int step_downs(const std::string& trace) {
  std::ifstream in(trace);
  const std::string step = " svga_scroll_up 0 131 639 460 5 255";
  int count = 0;
  for (std::string line; std::getline(in, line);)
    count += line.size() > step.size() &&
             line.compare(line.size() - step.size(), step.size(), step) == 0;
  return count;
}

// A close of the reader's window w (close() asks for it, as the close button or a signal does):
// the time to the window gone from the screen, and to the end of the run (what comes after the
// window: the music's fade, with music, and the shutdown).
void close_figures(XClient& client, Background& reader, const std::function<void()>& close,
                   bool music, Figure& gone, Figure& ended) {
  const WindowId w = client.find_window();
  if (w == 0 || !reader.running()) {
    gone.note = ended.note = "the window was not there to close";
    return;
  }
  close();
  const auto asked = Clock::now();
  while (client.find_window() != 0 && seconds_since(asked) < 10.0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (client.find_window() == 0) gone.value = seconds_since(asked) * 1000.0;
  else gone.note = "the window was still there after 10 s";
  const int status = reader.wait(60);
  if (status == 0)
    ended.value = seconds_since(asked) * 1000.0,
    ended.note = music ? "the music's fade and the shutdown" : "the shutdown";
  else ended.note = "the run ended with status " + std::to_string(status);
}

// The reader with music waiting in an article (opened as --open opens it, past the intro): a
// SIGTERM, as a logout or a service manager's stop sends it.
void signal_figures(const Paths& paths, const VirtualX& x, XClient& client,
                    std::vector<Figure>& figures) {
  Figure gone{"window: SIGTERM, to the window gone (music playing)", {}, "ms", 100, false, {}};
  Figure ended{"window: SIGTERM, to the end of the run (music playing)", {}, "ms", 0, false, {}};
  const std::string dir = issue_folder(paths, "reader-signal");
  std::vector<std::string> environment = x.reader_environment();
  environment.push_back("BLASTER=T6");
  Background reader({paths.reader, "--scale", std::to_string(scale), "--open", "1/1", "--trace",
                     dir + "/trace.txt"},
                    dir, environment, dir + "/out.txt", dir + "/err.txt");
  if (client.wait_for_window(reader, 20) == 0) {
    gone.note = ended.note = "the window did not appear (see " + dir + "/err.txt)";
  } else {
    // The interface drawn once the intro is over; the article opened after it.
    const auto start = Clock::now();
    auto drawn = [&] {
      std::ifstream in(dir + "/trace.txt");
      for (std::string line; std::getline(in, line);)
        if (line.find("\"quin2ms1.pcx\"") != std::string::npos) return true;
      return false;
    };
    while (reader.running() && !drawn() && seconds_since(start) < 60) sleep_for(0.1);
    sleep_for(2.0);
    close_figures(
        client, reader, [&] { ::kill(reader.pid(), SIGTERM); }, true, gone, ended);
  }
  figures.insert(figures.end(), {gone, ended});
}

// The reader in the window: its processor use while it holds the intro's first line and while
// it waits for input after the intro (once there is something that waits), and its anonymous
// memory at the peak of the whole run.
void reader_figures(const Paths& paths, const VirtualX& x, XClient& client, bool music,
                    std::vector<Figure>& figures, Figure& arrow_rate) {
  const std::string kind = music ? "music playing" : "NOSOUND";
  Figure held{
      "window: the reader holding an intro line (" + kind + ")", {}, "% core", 1.0, false, {}};
  Figure waiting{
      "window: the reader waiting after its intro (" + kind + ")", {}, "% core", 1.0, false, {}};
  Figure anon{"window: the reader's anonymous memory (" + kind + ")", {}, "MB", 40, false, {}};
  Figure click{"window: an instant click after 25 s idle, to its frame (" + kind + ")",
               {},
               "ms",
               retrace_ms,
               false,
               {}};
  Figure arrow{"window: the bar's down arrow held 5 s (" + kind + ")", {}, "steps/s", 0, true, {}};
  Figure closed{"window: a close, to the window gone (" + kind + ")", {}, "ms", 100, false, {}};
  Figure ended{"window: a close, to the end of the run (" + kind + ")", {}, "ms", 0, false, {}};
  auto done = [&] {
    figures.insert(figures.end(), {held, waiting, anon, click, closed, ended});
    arrow_rate = arrow;
  };
  const std::string dir = issue_folder(paths, music ? "reader-music" : "reader-quiet");
  // The trace counts the steps of the arrow held.
  std::vector<std::string> args{paths.reader, "--scale", std::to_string(scale), "--trace",
                                dir + "/trace.txt"};
  if (!music) args.push_back("NOSOUND");
  Background reader(args, dir, x.reader_environment(), dir + "/out.txt", dir + "/err.txt");
  long peak_kb = 0;
  // Waits, looking at the memory every 10 ms, until the reader ends or the time is up.
  auto sampling_sleep = [&](double seconds) {
    const auto from = Clock::now();
    do {
      peak_kb = std::max(peak_kb, testing_support::process_status_kb(reader.pid(), "RssAnon"));
      sleep_for(0.01);
    } while (seconds_since(from) < seconds && reader.running());
  };
  double held_seconds = 0;
  auto finish = [&] {
    if (reader.running()) {
      close_figures(
          client, reader, [&] { client.close(client.find_window()); }, music, closed, ended);
    } else {
      closed.note = ended.note = "not reached: the reader ended";
    }
    const int status = reader.wait(30);
    if (status != 0) anon.note = "the run ended with status " + std::to_string(status);
    if (peak_kb > 0) anon.value = static_cast<double>(peak_kb) / 1024.0;
    else anon.note = "could not be read";
    if (held_seconds > 0) {
      const int steps = step_downs(dir + "/trace.txt");
      arrow.value = steps / held_seconds;
      arrow.note = std::to_string(steps) + " steps in " + number(held_seconds) + " s";
    }
    done();
  };

  const WindowId w = client.wait_for_window(reader, 20);
  if (w == 0) {
    held.note = waiting.note = "the window did not appear (see " + dir + "/err.txt)";
    return finish();
  }
  const auto start = Clock::now();
  while (reader.running() && !line_held(client, w) && seconds_since(start) < 20)
    sampling_sleep(0.01);
  if (!reader.running() || !line_held(client, w)) {
    held.note = "the line was never seen held";
  } else {
    sleep_for(0.1);
    held.value = cpu_percent(reader.pid(), 0.5);
    held.note = line_held(client, w) ? "over 0.5 s of the hold"
                                     : "the hold ended before the measurement did";
  }

  // The rest of the intro is skipped: one key ends the text, one the logo. Then the reader
  // waits for input once its picture has stood still for a second and a half and is not one
  // colour (the blank screen of the shutdown, the white of the hand-over).
  client.focus(w);
  client.tap("space");
  sampling_sleep(0.5);
  client.tap("space");
  auto one_colour = [](const std::vector<std::uint32_t>& p) {
    return std::all_of(p.begin(), p.end(), [&](std::uint32_t c) { return c == p.front(); });
  };
  std::vector<std::uint32_t> last;
  int still = 0;
  while (reader.running() && still < 6 && seconds_since(start) < 60) {
    sampling_sleep(0.25);
    const auto now = client.pixels(w, 0, 0, 640 * scale, 480 * scale);
    still = !now.empty() && !one_colour(now) && now == last ? still + 1 : 0;
    last = now;
  }
  if (still < 6) {
    waiting.note = reader.running()
                       ? "the picture never stood still"
                       : "the reader ended after its intro: nothing waits for input yet";
  } else {
    const double percent = cpu_percent(reader.pid(), 3.0);
    if (!reader.running() || client.pixels(w, 0, 0, 640 * scale, 480 * scale) != last)
      waiting.note = "the picture changed while it was measured";
    else waiting.value = percent, waiting.note = "over 3 s, the picture unchanged";
  }
  if (!reader.running()) return finish();

  // The long article 3/2 (some 350 lines), opened with its keys: section 3, its second row.
  click.note = arrow.note = "not reached: the reader ended";
  client.tap("3");
  sampling_sleep(1.0);
  client.tap("Down");
  sampling_sleep(0.3);
  client.tap("Return");
  sampling_sleep(2.0);

  // The instant click: the pointer put on the bottom bar's track, 25 s of waiting, then a
  // press and a release at once; the article area's left edge is read back until the jump
  // shows. (The window is at its place: the picture fills it at the whole scale.)
  client.move(w, 200 * scale, 474 * scale);
  sampling_sleep(25.0);
  const auto area = [&] {
    return client.pixels(w, 4 * scale, 131 * scale, 36 * scale, 329 * scale);
  };
  const auto before = area();
  if (!reader.running() || before.empty()) return finish();
  // Stopped meanwhile, the reader finds the press and the release waiting together.
  reader.stop();
  client.instant_click(1);
  sleep_for(0.05);
  reader.go_on();
  const auto clicked = Clock::now();
  bool shown = false;
  while (!shown && seconds_since(clicked) < 5.0) {
    const auto now = area();
    shown = !now.empty() && now != before;
  }
  if (shown) click.value = seconds_since(clicked) * 1000.0, click.note.clear();
  else click.note = "the jump never showed";

  // The down arrow held: the reader steps once a pass of its loop.
  client.move(w, 615 * scale, 474 * scale);
  sampling_sleep(1.0);
  if (!reader.running()) return finish();
  client.button(1, true);
  const auto pressed = Clock::now();
  sampling_sleep(5.0);
  client.button(1, false);
  held_seconds = seconds_since(pressed);
  sampling_sleep(0.5);
  finish();
}

// The plain pages made again with the music kept from the build before (every page and picture
// made afresh, as after a changed article): the fastest of the runs, in s.
void edition_figure(const Paths& paths, int runs, std::vector<Figure>& figures) {
  Figure rebuild{"plain pages: made again, the music kept", {}, "s", 0.5, false, {}};
  const std::string dir = (fs::path(paths.scratch) / "edition").string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto make = [&](const std::string& folder) {
    Background run(
        {paths.dat, "edition", "--music-cache", dir + "/music", paths.issue, dir + "/" + folder},
        dir, {}, dir + "/out.txt", dir + "/err.txt");
    return run.wait(300) == 0;
  };
  const auto first = Clock::now();
  if (!make("first")) {
    rebuild.note = "quintral-dat edition failed (see " + dir + "/err.txt)";
    figures.push_back(rebuild);
    return;
  }
  const double first_seconds = seconds_since(first);
  double fastest = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(dir + "/again");
    const auto start = Clock::now();
    if (!make("again")) {
      rebuild.note = "quintral-dat edition failed (see " + dir + "/err.txt)";
      figures.push_back(rebuild);
      return;
    }
    const double took = seconds_since(start);
    fastest = i == 0 ? took : std::min(fastest, took);
  }
  rebuild.value = fastest;
  rebuild.note =
      "the first build, the songs rendered side by side: " + number(first_seconds) + " s";
  figures.push_back(rebuild);
}

// The window's processor time a frame while the picture scrolls, full screen at 1440x1080 (its
// picture area fills the window): the scene scrolls a row a retrace, each retrace one frame
// shown; two runs of different lengths, so that what starting and ending cost falls out.
void scrolling_figure(const Paths& paths, std::vector<Figure>& figures) {
  Figure frame{"window: a frame while scrolling, full screen 1440x1080", {}, "ms", 0.5, false, {}};
  VirtualX x(1440, 1080);
  if (!x.ok()) {
    frame.note = "no virtual X server: " + x.why();
    figures.push_back(frame);
    return;
  }
  testing_support::WindowManager manager(x);
  XClient client(x.display());
  if (!manager.ok() || !client.ok()) {
    frame.note =
        manager.ok() ? "cannot connect to " + x.display() : "no window manager: " + manager.why();
    figures.push_back(frame);
    return;
  }
  const std::string dir = issue_folder(paths, "scrolling");
  constexpr long short_run = 60, long_run = 420;
  double cpu[2] = {0, 0};
  XClient::Area area;
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> environment = x.reader_environment();
    environment.push_back("QUINTRAL_SCENE_SCROLL=" + std::to_string(i == 0 ? short_run : long_run));
    // The window keeps how it ended for the next start: these full-screen runs keep it apart, so
    // that the windows of the figures after them open as windows.
    environment.push_back("XDG_CONFIG_HOME=" + dir + "/config");
    Background scene({paths.scene, "--fullscreen"}, dir, environment, dir + "/out.txt",
                     dir + "/err.txt");
    const WindowId w = client.wait_for_window(scene, 20);
    if (w != 0) area = client.area(w);
    if (scene.wait(60) != 0 || w == 0) {
      frame.note = "the scrolling scene failed (see " + dir + "/err.txt)";
      figures.push_back(frame);
      return;
    }
    const rusage& used = scene.usage();
    cpu[i] = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
             static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  }
  frame.value = (cpu[1] - cpu[0]) / static_cast<double>(long_run - short_run) * 1000.0;
  frame.note = "processor time, " + std::to_string(long_run - short_run) + " frames; the window " +
               std::to_string(area.width) + "x" + std::to_string(area.height);
  figures.push_back(frame);
}

}  // namespace

int main(int argc, char** argv) {
  Paths paths;
  std::string tour = std::string(QUINTRAL_SOURCE_DIR) + "/bench/tours/intro.txt";
  std::string picture_tour;
  std::vector<std::string> words;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tour" && i + 1 < argc) tour = fs::absolute(argv[++i]).string();
    else if (arg == "--picture-tour" && i + 1 < argc)
      picture_tour = fs::absolute(argv[++i]).string();
    else if (arg == "--words" && i + 1 < argc) words = split_words(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: %s [--tour FILE] [--picture-tour FILE] [--words \"WORD ...\"] [--runs N]\n",
          argv[0]);
      return 2;
    }
  }
  for (const std::string& script : {tour, picture_tour}) {
    if (!script.empty() && !fs::exists(script)) {
      std::fprintf(stderr, "no tour script %s\n", script.c_str());
      return 2;
    }
  }

  // The window keeps its size, place and full screen for the next start ($XDG_CONFIG_HOME): the
  // bench's runs keep theirs in a folder of their own, fresh each time, so that the person's
  // settings do not decide how its windows open.
  const std::string config = paths.scratch + "/config";
  fs::remove_all(config);
  fs::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  std::vector<Figure> figures;
  std::printf("The headless tour (%s)...\n", tour.c_str());
  std::fflush(stdout);
  headless_figures(paths, tour, false, words, runs, figures);
  if (!picture_tour.empty()) {
    std::printf("The headless tour with its pictures (%s)...\n", picture_tour.c_str());
    std::fflush(stdout);
    headless_figures(paths, picture_tour, true, words, runs, figures);
  }

  std::printf("The plain pages...\n");
  std::fflush(stdout);
  edition_figure(paths, runs, figures);

  std::printf("The window scrolling, full screen...\n");
  std::fflush(stdout);
  scrolling_figure(paths, figures);

  std::printf("The window in a virtual X server...\n");
  std::fflush(stdout);
  VirtualX x;
  if (!x.ok()) {
    for (const char* name : {"window: waiting for keys and mouse (scene)", "window: key to frame"})
      figures.push_back({name, {}, "", 1, false, "no virtual X server: " + x.why()});
  } else {
    XClient client(x.display());
    if (!client.ok()) {
      figures.push_back({"window figures", {}, "", 1, false, "cannot connect to " + x.display()});
    } else {
      scene_figures(paths, x, client, figures);
      Figure quiet_arrow, music_arrow;
      reader_figures(paths, x, client, false, figures, quiet_arrow);
      reader_figures(paths, x, client, true, figures, music_arrow);
      signal_figures(paths, x, client, figures);
      // The held arrow's pace is the loop's own, music or not: the two rates side by side, and
      // how far apart they are.
      Figure apart{
          "window: the held arrow's rate, music against NOSOUND", {}, "% apart", 10, false, {}};
      if (quiet_arrow.value && music_arrow.value && *quiet_arrow.value > 0) {
        apart.value =
            std::abs(*music_arrow.value - *quiet_arrow.value) / *quiet_arrow.value * 100.0;
      } else {
        apart.note = "a rate was not measured";
      }
      figures.insert(figures.end(), {quiet_arrow, music_arrow, apart});
    }
  }
  print_table(figures);
  return 0;
}
