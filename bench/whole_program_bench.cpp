// The reader's whole-program figures, each measured in this one run and printed beside its goal
// as a ratio:
//   - the window host's processor use while the program waits for input, in a virtual X server:
//     the benchmarks' own waiting scene (window_scene.cpp) and the reader holding a line of its
//     intro, without and with music;
//   - the time from a key to the frame that shows its effect (the scene, keys sent through the
//     X server's test extension, the window's pixels read back until they change);
//   - a headless tour against its virtual duration, and its peak resident memory;
//   - the window host's anonymous memory at its peak over a whole run of the reader.
//
// quintral_whole_bench [--tour FILE] [--words "WORD ..."] [--runs N]
//   --tour FILE   the headless tour's input script (default: bench/tours/intro.txt)
//   --words ...   the program's command-line words for the tour (default: none)
//   --runs N      timed headless runs, the median counts (default: 5)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr double retrace_ms = 1000.0 / 60.0;  // 640x480 refreshes at 60 Hz
constexpr int scale = 2;                      // every window run uses --scale 2

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
void sleep_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// --- The table ----------------------------------------------------------------------------------

struct Figure {
  std::string name;
  std::optional<double> value;  // empty: not measured (note says why)
  std::string unit;
  double goal = 0;
  bool higher_is_better = false;
  std::string note;
};

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
  return text;
}

void print_table(const std::vector<Figure>& figures) {
  std::printf("\n%-52s %12s %12s %8s  %s\n", "figure", "measured", "goal", "ratio", "");
  for (const Figure& f : figures) {
    const std::string goal = (f.higher_is_better ? ">= " : "< ") + number(f.goal) + " " + f.unit;
    if (!f.value) {
      std::printf("%-52s %12s %12s %8s  not measured: %s\n", f.name.c_str(), "-", goal.c_str(), "-",
                  f.note.c_str());
      continue;
    }
    const double ratio = *f.value / f.goal;
    const bool meets = f.higher_is_better ? ratio >= 1.0 : ratio < 1.0;
    std::printf("%-52s %12s %12s %8s  %s%s%s\n", f.name.c_str(), (number(*f.value) + " " + f.unit).c_str(),
                goal.c_str(), number(ratio).c_str(), meets ? "meets" : "MISSES",
                f.note.empty() ? "" : ": ", f.note.c_str());
  }
  std::printf("(ratio = measured / goal)\n");
}

// --- Runs of the reader ---------------------------------------------------------------------------

struct Paths {
  std::string reader = QUINTRAL_BINARY;
  std::string scene = QUINTRAL_SCENE;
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

void headless_figures(const Paths& paths, const std::string& tour, const std::vector<std::string>& words,
                      int runs, std::vector<Figure>& figures) {
  Figure speed{"headless tour: virtual time / real time", {}, "x", 500, true, {}};
  Figure memory{"headless tour: peak resident memory", {}, "MB", 24, false, {}};
  const std::string dir = issue_folder(paths, "headless");
  std::vector<std::string> args{paths.reader, "--headless", "--script", tour};
  // One traced run tells the tour's virtual length; the timed runs write no trace.
  std::vector<std::string> traced = args;
  traced.insert(traced.end(), {"--trace", dir + "/trace.txt"});
  traced.insert(traced.end(), words.begin(), words.end());
  {
    Background run(traced, dir, {"ULTRASND=", "BLASTER="}, dir + "/out.txt", dir + "/err.txt");
    if (run.wait(600) != 0) {
      speed.note = memory.note = "the traced run failed (see " + dir + "/err.txt)";
      figures.push_back(speed);
      figures.push_back(memory);
      return;
    }
  }
  const double virtual_seconds = last_trace_time(dir + "/trace.txt");
  fs::remove(dir + "/trace.txt");
  args.insert(args.end(), words.begin(), words.end());
  std::vector<double> walls;
  long peak_kb = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    Background run(args, dir, {"ULTRASND=", "BLASTER="}, dir + "/out.txt", dir + "/err.txt");
    const int status = run.wait(600);
    walls.push_back(seconds_since(start));
    peak_kb = std::max(peak_kb, run.usage().ru_maxrss);
    if (status != 0) {
      speed.note = memory.note = "a timed run failed (see " + dir + "/err.txt)";
      figures.push_back(speed);
      figures.push_back(memory);
      return;
    }
  }
  std::sort(walls.begin(), walls.end());
  const double wall = walls[walls.size() / 2];
  speed.value = virtual_seconds / wall;
  speed.note = number(virtual_seconds) + " s of virtual time in " + number(wall * 1000) + " ms, " +
               fs::path(tour).filename().string();
  memory.value = static_cast<double>(peak_kb) / 1024.0;
  figures.push_back(speed);
  figures.push_back(memory);
}

// --- The X server's side --------------------------------------------------------------------------

// A client of the virtual X server: finds the reader's window, reads its pixels back and types
// on the keyboard through the test extension (real key events, as a person's).
class XClient {
 public:
  explicit XClient(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    // A window that goes away while it is read (the run ended) is not a failure of this client.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  }
  ~XClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // The viewable window called "Quintral", or 0.
  Window find_window() {
    return search(DefaultRootWindow(display_));
  }
  Window wait_for_window(Background& process, double seconds) {
    const auto start = Clock::now();
    while (seconds_since(start) < seconds && process.running()) {
      if (const Window w = find_window()) return w;
      sleep_for(0.01);
    }
    return 0;
  }

  // The window's pixels in the rectangle as 0xRRGGBB; empty when it cannot be read.
  std::vector<std::uint32_t> pixels(Window w, int x, int y, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(display_, w, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.reserve(static_cast<std::size_t>(width * height));
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, j) & 0xFFFFFF));
    XDestroyImage(image);
    return out;
  }

  void focus(Window w) {
    XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
    XFlush(display_);
  }
  void tap(KeySym sym) {
    key(sym, true);
    sleep_for(0.03);
    key(sym, false);
  }

 private:
  Window search(Window w) {
    char* name = nullptr;
    if (XFetchName(display_, w, &name) != 0 && name != nullptr) {
      const bool match = std::string(name) == "Quintral";
      XFree(name);
      XWindowAttributes a{};
      if (match && XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable) return w;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = search(children[i]);
    if (children != nullptr) XFree(children);
    return found;
  }

  ::Display* display_;
};

// The processor use of a process over a stretch of real time, in % of one core.
double cpu_percent(pid_t pid, double seconds) {
  const double before = testing_support::process_cpu_seconds(pid);
  const auto start = Clock::now();
  sleep_for(seconds);
  const double after = testing_support::process_cpu_seconds(pid);
  return (after - before) / seconds_since(start) * 100.0;
}

std::vector<std::string> window_settings(const VirtualX& x) {
  std::vector<std::string> s = x.client_environment();
  // The audio is pulled by a device thread in real time, as from a sound card.
  s.insert(s.end(), {"SDL_AUDIODRIVER=dummy", "ULTRASND=", "BLASTER="});
  return s;
}

// The scene: processor use while it waits, and the key-to-frame latency.
void scene_figures(const Paths& paths, const VirtualX& x, XClient& client, std::vector<Figure>& figures) {
  Figure waiting{"window: waiting for keys and mouse (scene)", {}, "% core", 1.0, false, {}};
  Figure median{"window: key to frame, median (scene)", {}, "ms", retrace_ms, false, {}};
  Figure worst{"window: key to frame, worst of 40 (scene)", {}, "ms", retrace_ms, false, {}};
  auto give_up = [&](const std::string& why) {
    waiting.note = median.note = worst.note = why;
    figures.insert(figures.end(), {waiting, median, worst});
  };
  const std::string dir = issue_folder(paths, "scene");
  Background scene({paths.scene, "--scale", std::to_string(scale)}, dir, window_settings(x),
                   dir + "/out.txt", dir + "/err.txt");
  const Window w = client.wait_for_window(scene, 20);
  if (w == 0) return give_up("the scene's window did not appear (see " + dir + "/err.txt)");
  sleep_for(1.0);
  waiting.value = cpu_percent(scene.pid(), 5.0);
  waiting.note = "over 5 s, " + number(static_cast<double>(testing_support::process_status_kb(scene.pid(), "RssAnon")) / 1024) +
                 " MB anonymous";

  // The square at the top left changes colour with each key; its pixel is read back until it does.
  client.focus(w);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> pause(0.02, 0.12);
  std::vector<double> times;
  for (int i = 0; i < 40; ++i) {
    const auto before = client.pixels(w, 10 * scale, 10 * scale, 1, 1);
    if (before.empty()) break;
    client.key(XK_space, true);
    const auto pressed = Clock::now();
    for (;;) {
      const auto now = client.pixels(w, 10 * scale, 10 * scale, 1, 1);
      if (now.empty() || now != before) break;
      if (seconds_since(pressed) > 1.0) break;
    }
    times.push_back(seconds_since(pressed) * 1000.0);
    client.key(XK_space, false);
    sleep_for(pause(random));
  }
  client.tap(XK_q);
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
bool line_held(XClient& client, Window w) {
  const auto band = client.pixels(w, 150 * scale, 225 * scale, 340 * scale, 24 * scale);
  for (std::uint32_t p : band) {
    const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r == g && g == b && r != 0 && r != 0xFF) return true;
  }
  return false;
}

// The reader in the window: its processor use while it holds the intro's first line, and its
// anonymous memory at the peak of the whole run.
void reader_figures(const Paths& paths, const VirtualX& x, XClient& client, bool music,
                    std::vector<Figure>& figures) {
  const std::string kind = music ? "music playing" : "NOSOUND";
  Figure held{"window: the reader holding an intro line (" + kind + ")", {}, "% core", 1.0, false, {}};
  Figure anon{"window: the reader's anonymous memory (" + kind + ")", {}, "MB", 40, false, {}};
  const std::string dir = issue_folder(paths, music ? "reader-music" : "reader-quiet");
  std::vector<std::string> args{paths.reader, "--scale", std::to_string(scale)};
  if (!music) args.push_back("NOSOUND");
  Background reader(args, dir, window_settings(x), dir + "/out.txt", dir + "/err.txt");
  long peak_kb = 0;
  auto sample = [&] {
    peak_kb = std::max(peak_kb, testing_support::process_status_kb(reader.pid(), "RssAnon"));
  };
  const auto start = Clock::now();
  Window w = 0;
  bool measured = false;
  while (reader.running() && seconds_since(start) < 120) {
    sample();
    if (w == 0) w = client.find_window();
    if (w != 0 && !measured && line_held(client, w)) {
      measured = true;
      sleep_for(0.1);
      held.value = cpu_percent(reader.pid(), 0.5);
      sample();
      if (!line_held(client, w)) held.note = "the hold ended before the measurement did";
      else held.note = "over 0.5 s of the hold";
      // The rest of the intro is skipped: one key ends the text, one the logo.
      client.focus(w);
      client.tap(XK_space);
      sleep_for(0.5);
      client.tap(XK_space);
    }
    sleep_for(0.01);
  }
  const int status = reader.wait(30);
  if (!measured) held.note = "the line was never seen held";
  if (status != 0) anon.note = "the run ended with status " + std::to_string(status);
  if (peak_kb > 0) anon.value = static_cast<double>(peak_kb) / 1024.0;
  else anon.note = "could not be read";
  figures.insert(figures.end(), {held, anon});
}

}  // namespace

int main(int argc, char** argv) {
  Paths paths;
  std::string tour = std::string(QUINTRAL_SOURCE_DIR) + "/bench/tours/intro.txt";
  std::vector<std::string> words;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tour" && i + 1 < argc) tour = fs::absolute(argv[++i]).string();
    else if (arg == "--words" && i + 1 < argc) words = split_words(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: %s [--tour FILE] [--words \"WORD ...\"] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  if (!fs::exists(tour)) {
    std::fprintf(stderr, "no tour script %s\n", tour.c_str());
    return 2;
  }

  std::vector<Figure> figures;
  std::printf("The headless tour (%s)...\n", tour.c_str());
  std::fflush(stdout);
  headless_figures(paths, tour, words, runs, figures);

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
      reader_figures(paths, x, client, false, figures);
      reader_figures(paths, x, client, true, figures);
    }
  }
  print_table(figures);
  return 0;
}
