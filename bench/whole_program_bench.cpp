// The reader's whole-program figures, each measured in this one run and printed beside its goal
// as a ratio:
//   - the window host's processor use while the program waits for input, in a virtual X server:
//     the benchmarks' own waiting scene (window_scene.cpp), the reader holding a line of its
//     intro, and the reader waiting for input after its intro (measured as soon as the reader
//     has something there that waits), without and with music;
//   - the time from a key to the frame that shows its effect (the scene, keys sent through the
//     X server's test extension, the window's pixels read back until they change);
//   - a headless tour against its virtual duration, and its peak resident memory;
//   - the window host's anonymous memory at its peak over a whole run of the reader.
//
// quintral_whole_bench [--tour FILE] [--words "WORD ..."] [--runs N]
//   --tour FILE   the headless tour's input script (default: bench/tours/intro.txt)
//   --words ...   the program's command-line words for the tour (default: none)
//   --runs N      timed headless runs, the fastest counts (default: 5)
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
  int w = 6;
  for (const Figure& f : figures) w = std::max(w, static_cast<int>(f.name.size()));
  std::printf("\n%-*s %12s %12s %8s\n", w, "figure", "measured", "goal", "ratio");
  for (const Figure& f : figures) {
    const std::string goal = (f.higher_is_better ? ">= " : "< ") + number(f.goal) + " " + f.unit;
    if (!f.value) {
      std::printf("%-*s %12s %12s %8s  not measured: %s\n", w, f.name.c_str(), "-", goal.c_str(), "-",
                  f.note.c_str());
      continue;
    }
    const double ratio = *f.value / f.goal;
    const bool meets = f.higher_is_better ? ratio >= 1.0 : ratio < 1.0;
    std::printf("%-*s %12s %12s %8s  %s%s%s\n", w, f.name.c_str(), (number(*f.value) + " " + f.unit).c_str(),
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
  // The fastest run: what the program costs when nothing else on the machine gets in its way.
  const double wall = *std::min_element(walls.begin(), walls.end());
  speed.value = virtual_seconds / wall;
  speed.note = number(virtual_seconds) + " s of virtual time in " + number(wall * 1000) +
               " ms (fastest of " + std::to_string(runs) + "), " + fs::path(tour).filename().string();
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
  // Asks the window to close, as its close button does.
  void close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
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
bool line_held(XClient& client, Window w) {
  const auto band = client.pixels(w, 150 * scale, 225 * scale, 340 * scale, 24 * scale);
  for (std::uint32_t p : band) {
    const std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r == g && g == b && r != 0 && r != 0xFF) return true;
  }
  return false;
}

// The reader in the window: its processor use while it holds the intro's first line and while
// it waits for input after the intro (once there is something that waits), and its anonymous
// memory at the peak of the whole run.
void reader_figures(const Paths& paths, const VirtualX& x, XClient& client, bool music,
                    std::vector<Figure>& figures) {
  const std::string kind = music ? "music playing" : "NOSOUND";
  Figure held{"window: the reader holding an intro line (" + kind + ")", {}, "% core", 1.0, false, {}};
  Figure waiting{"window: the reader waiting after its intro (" + kind + ")", {}, "% core", 1.0, false, {}};
  Figure anon{"window: the reader's anonymous memory (" + kind + ")", {}, "MB", 40, false, {}};
  auto done = [&] { figures.insert(figures.end(), {held, waiting, anon}); };
  const std::string dir = issue_folder(paths, music ? "reader-music" : "reader-quiet");
  std::vector<std::string> args{paths.reader, "--scale", std::to_string(scale)};
  if (!music) args.push_back("NOSOUND");
  Background reader(args, dir, window_settings(x), dir + "/out.txt", dir + "/err.txt");
  long peak_kb = 0;
  // Waits, looking at the memory every 10 ms, until the reader ends or the time is up.
  auto sampling_sleep = [&](double seconds) {
    const auto from = Clock::now();
    do {
      peak_kb = std::max(peak_kb, testing_support::process_status_kb(reader.pid(), "RssAnon"));
      sleep_for(0.01);
    } while (seconds_since(from) < seconds && reader.running());
  };
  auto finish = [&] {
    const int status = reader.wait(30);
    if (status != 0) anon.note = "the run ended with status " + std::to_string(status);
    if (peak_kb > 0) anon.value = static_cast<double>(peak_kb) / 1024.0;
    else anon.note = "could not be read";
    done();
  };

  const Window w = client.wait_for_window(reader, 20);
  if (w == 0) {
    held.note = waiting.note = "the window did not appear (see " + dir + "/err.txt)";
    return finish();
  }
  const auto start = Clock::now();
  while (reader.running() && !line_held(client, w) && seconds_since(start) < 20) sampling_sleep(0.01);
  if (!reader.running() || !line_held(client, w)) {
    held.note = "the line was never seen held";
  } else {
    sleep_for(0.1);
    held.value = cpu_percent(reader.pid(), 0.5);
    held.note = line_held(client, w) ? "over 0.5 s of the hold" : "the hold ended before the measurement did";
  }

  // The rest of the intro is skipped: one key ends the text, one the logo. Then the reader
  // waits for input once its picture has stood still for a second and a half and is not one
  // colour (the blank screen of the shutdown, the white of the hand-over).
  client.focus(w);
  client.tap(XK_space);
  sampling_sleep(0.5);
  client.tap(XK_space);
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
    waiting.note = reader.running() ? "the picture never stood still"
                                    : "the reader ended after its intro: nothing waits for input yet";
  } else {
    const double percent = cpu_percent(reader.pid(), 3.0);
    if (!reader.running() || client.pixels(w, 0, 0, 640 * scale, 480 * scale) != last)
      waiting.note = "the picture changed while it was measured";
    else
      waiting.value = percent, waiting.note = "over 3 s, the picture unchanged";
  }
  if (!reader.running()) return finish();
  sampling_sleep(0.1);
  client.close(w);
  finish();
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
