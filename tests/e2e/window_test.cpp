// The reader in a real window, driven for real: the real program in the window host under a
// virtual X server of the test's own with a window manager on it (openbox), real key and mouse
// events sent to its window (xdotool), the window's pictures read back and compared with the
// headless host's shots of the same steps, scaled as the window scales them (present.h).
// Without a virtual X server or the window manager the tests say so and are skipped. And what
// the desktop sees of the reader besides: a signal heard at once while the music plays, an error
// in a message box when the reader was started from the desktop's menu.
//
// A run is a table of steps. Each step's input is written in the input-script language: the
// headless run reads it as its script, and in the window every line is sent as real events.
// A step may also do what only a window has (the window manager resizes or maximises it, the
// host's Alt+Enter): the headless run does nothing for it, and the window's picture is then
// compared with the same shot scaled to the window's new size. A step that compares waits, in
// the headless run, wait_ms of virtual time and takes a shot; in the window it waits until the
// window shows that shot (the window runs in real time, so the comparison is also what keeps the
// two in step). Compare only steady pictures: a held line, a page waiting for input, not a fade.
#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/screen_layout.h"
#include "issue_texts.inc"
#include "platform/hosts/output/present.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"
#include "support/trace.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Background;
using testing_support::file_text;
using testing_support::TraceCall;
using testing_support::VirtualX;
using testing_support::WindowManager;
using testing_support::XClient;
using WindowId = XClient::WindowId;
using Clock = std::chrono::steady_clock;

constexpr int scale = 2;                // the window opens with --scale 2: 1280x960
constexpr double frame_timeout = 20.0;  // seconds a window may take to show a step's picture
constexpr double retrace_ms = 1000.0 / 60.0;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Step {
  const char* what;   // what the reader does and sees
  const char* input;  // input-script lines ("key Space", "click left 100 200", "wait 500", ...)
  int wait_ms;        // headless: virtual time from the input to the shot
  bool compare;       // the window must come to show the headless shot of this step
  const char* window = "";  // the window's own: "resize W H", "maximise", "fullscreen"
};

// --- Pictures
// -------------------------------------------------------------------------------------

struct Rgb {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

Rgb read_rgb(const std::string& path) {
  Rgb out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return out;
  }
  out.ok = true;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    out.pixels.push_back(
        static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
  return out;
}

bool write_rgb(const std::string& path, const Rgb& picture) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t p : picture.pixels)
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// The headless picture as a window of that size shows it: in the 4:3 area, black around it,
// scaled by the host's own scaling.
Rgb as_window_shows(const Rgb& shot, int width, int height) {
  Rgb out;
  out.ok = true;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const machine::PictureArea area = machine::picture_area(width, height);
  std::vector<std::uint32_t> source(shot.pixels.size());
  std::transform(shot.pixels.begin(), shot.pixels.end(), source.begin(),
                 [](std::uint32_t p) { return p | 0xFF000000u; });
  machine::scale_sharp_bilinear(source.data(), shot.width, shot.height,
                                out.pixels.data() + static_cast<std::ptrdiff_t>(area.y) * width +
                                    area.x,
                                area.width, area.height, width);
  for (std::uint32_t& p : out.pixels) p &= 0xFFFFFFu;
  return out;
}

// Pixels that differ; every pixel when the sizes differ.
long differences(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height;
  long n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// --- The window's side
// ----------------------------------------------------------------------------

// The X key name of a key name of the input scripts.
std::string x_key(const std::string& name) {
  static const std::pair<const char*, const char*> names[] = {{"Esc", "Escape"},
                                                              {"Enter", "Return"},
                                                              {"Space", "space"},
                                                              {"Tab", "Tab"},
                                                              {"Backspace", "BackSpace"},
                                                              {"PgUp", "Prior"},
                                                              {"PgDn", "Next"},
                                                              {"Ins", "Insert"},
                                                              {"Del", "Delete"},
                                                              {"+", "plus"},
                                                              {"-", "minus"},
                                                              {"*", "asterisk"},
                                                              {"/", "slash"},
                                                              {".", "period"},
                                                              {",", "comma"},
                                                              {" ", "space"}};
  for (const auto& [script, x] : names)
    if (name == script) return x;
  return name;  // letters, digits, Up, Down, Left, Right, Home, End, F1..F12
}

class Window {
 public:
  Window(const VirtualX& x, XClient& client, WindowId id) : x_(x), client_(client), id_(id) {}

  // xdotool with these arguments; false (with a failure) when it fails.
  bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = testing_support::run_command(argv, x_.client_environment(), 10);
    EXPECT_EQ(result.status, 0) << "xdotool failed: " << result.err;
    return result.status == 0;
  }

  // The window pixel that shows pixel (x, y) of the 640x480 screen: the centre of its share of
  // the picture area.
  std::vector<std::string> at(int x, int y) {
    const XClient::Area inside = client_.area(id_);
    const machine::PictureArea area = machine::picture_area(inside.width, inside.height);
    return {"--window", std::to_string(id_),
            std::to_string(area.x + (2 * x + 1) * area.width / (2 * 640)),
            std::to_string(area.y + (2 * y + 1) * area.height / (2 * 480))};
  }

  // One line of an input script, as real events.
  void send(const std::string& line) {
    std::istringstream in(line);
    std::string command, a, b, c;
    in >> command >> a >> b >> c;
    auto button = [](const std::string& name) { return name == "right" ? "3" : "1"; };
    if (command.empty() || command[0] == '#') return;
    if (command == "wait") {
      sleep_for(std::stoi(a) / 1000.0);
    } else if (command == "key") {
      xdotool({"key", "--delay", "30", x_key(a)});
    } else if (command == "keydown" || command == "keyup") {
      xdotool({command, x_key(a)});
    } else if (command == "move") {
      pointer_ = {std::stoi(a), std::stoi(b)};
      auto args = at(pointer_[0], pointer_[1]);
      args.insert(args.begin(), "mousemove");
      xdotool(args);
    } else if (command == "press" || command == "release") {
      xdotool({command == "press" ? "mousedown" : "mouseup", button(a)});
    } else if (command == "click") {
      if (!b.empty()) send("move " + b + " " + c);
      // Held a little, as a finger does, so that a poll of the buttons sees it down.
      xdotool({"mousedown", button(a)});
      sleep_for(0.06);
      xdotool({"mouseup", button(a)});
    } else if (command == "wheel") {
      // X gives a wheel's notches as clicks of buttons 4 (away) and 5 (toward the person).
      xdotool({"click", "--repeat", b.empty() ? "1" : b, "--delay", "50", a == "up" ? "4" : "5"});
    } else if (command == "close") {
      // The close button at the right end of the window manager's title bar.
      const XClient::Area inside = client_.area(id_);
      xdotool({"mousemove", std::to_string(inside.x + inside.width - 8),
               std::to_string(inside.y - 10), "click", "1"});
    } else {
      ADD_FAILURE() << "the window test cannot send '" << line << "'";
    }
  }

  // What only a window has, done as a person does it; then the pointer back where the script
  // has it (the headless run's pointer never left it).
  void window_action(const std::string& action) {
    std::istringstream in(action);
    std::string command, a, b;
    in >> command >> a >> b;
    if (command.empty()) return;
    const XClient::Area before = client_.area(id_);
    if (command == "resize") {
      xdotool({"windowsize", std::to_string(id_), a, b});
    } else if (command == "maximise") {
      xdotool({"mousemove", std::to_string(before.x + before.width / 2),
               std::to_string(before.y - 10), "click", "--repeat", "2", "--delay", "80", "1"});
    } else if (command == "fullscreen") {
      xdotool({"key", "alt+Return"});
    } else {
      ADD_FAILURE() << "the window test cannot do '" << action << "'";
      return;
    }
    // The window manager may place the window more than once (leaving full screen puts back a
    // maximised window in two steps): the pointer goes back once the window has settled.
    const auto start = Clock::now();
    XClient::Area last = before;
    auto settled_since = Clock::now();
    bool changed = false;
    while (seconds_since(start) < 5.0) {
      const XClient::Area now = client_.area(id_);
      if (now.x != last.x || now.y != last.y || now.width != last.width ||
          now.height != last.height) {
        last = now;
        settled_since = Clock::now();
        changed = true;
      } else if (changed && seconds_since(settled_since) >= 0.3) {
        break;
      }
      sleep_for(0.02);
    }
    put_pointer_back();
  }

  // The pointer where the script has it, in the window as it is now.
  void put_pointer_back() {
    send("move " + std::to_string(pointer_[0]) + " " + std::to_string(pointer_[1]));
  }

  // The window's picture now; not ok when it cannot be read (the window went away).
  Rgb grab() {
    Rgb out;
    const XClient::Area inside = client_.area(id_);
    out.pixels = client_.pixels(id_, 0, 0, inside.width, inside.height);
    out.ok = !out.pixels.empty();
    out.width = inside.width;
    out.height = inside.height;
    return out;
  }

 private:
  const VirtualX& x_;
  XClient& client_;
  WindowId id_;
  std::array<int, 2> pointer_{320, 240};
};

// --- A run of the steps
// ---------------------------------------------------------------------------

struct Desktop {
  VirtualX x;
  std::unique_ptr<WindowManager> manager;
  std::unique_ptr<XClient> client;
  std::string why_not;  // why the real window cannot be tried here, empty when it can
  Desktop() {
    if (!x.ok()) {
      why_not = "no virtual X server could start (" + x.why() + ")";
      return;
    }
    manager = std::make_unique<WindowManager>(x);
    if (!manager->ok()) {
      why_not = "the window manager could not start (" + manager->why() + ")";
      return;
    }
    client = std::make_unique<XClient>(x.display());
    if (!client->ok()) why_not = "cannot connect to " + x.display();
  }
};

struct RunOptions {
  std::vector<std::string> args;  // host options and words, the same for both runs
  std::string layout;             // the keyboard layout of the X server (setxkbmap), empty: US
  std::function<void(XClient&, WindowId)> on_window;  // looked at once the window is there
};

// Runs the steps headless and in the window with the same arguments, compares the pictures the
// steps name and checks that both runs end with status 0 and the same standard output, the
// issue's caption its last line (every run ends as a quit ends), leaving no working file.
void run_steps(const std::vector<Step>& steps, const RunOptions& options) {
  Desktop desktop;
  if (!desktop.why_not.empty())
    GTEST_SKIP() << desktop.why_not << ": the real window was not tried";
  if (!testing_support::on_path("xdotool")) {
    ADD_FAILURE() << "xdotool is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  const VirtualX& x = desktop.x;
  if (!options.layout.empty()) {
    const auto set =
        testing_support::run_command({"setxkbmap", "-display", x.display(), options.layout});
    ASSERT_EQ(set.status, 0) << "setxkbmap " << options.layout << ": " << set.err;
  }

  // Headless: the steps as one script, a shot for each step that compares.
  const std::string headless = testing_support::make_scratch_directory("window-steps-headless");
  testing_support::copy_issue(headless);
  std::string script;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script += std::string(steps[i].input) + "\n";
    if (steps[i].wait_ms > 0) script += "wait " + std::to_string(steps[i].wait_ms) + "\n";
    if (steps[i].compare) script += "shot step" + std::to_string(i + 1) + ".png\n";
  }
  script += "wait 120000\n";
  std::vector<std::string> args{"--headless", "--script",
                                testing_support::write_script("window-steps", script)};
  args.insert(args.end(), options.args.begin(), options.args.end());
  const auto expected = testing_support::run_program(args, headless);
  EXPECT_EQ(expected.status, 0) << expected.err;

  // The window. Its run's output and the pictures read back lie beside its folder, so that the
  // folder keeps only what the reader left there.
  const std::string dir = testing_support::make_scratch_directory("window-steps-window");
  const std::string files = testing_support::make_scratch_directory("window-steps-files");
  testing_support::copy_issue(dir);
  std::vector<std::string> argv{QUINTRAL_BINARY, "--scale", std::to_string(scale)};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  Background program(argv, dir, x.reader_environment(), files + "/out.txt", files + "/err.txt");
  XClient& client = *desktop.client;
  const WindowId id = client.wait_for_window(program, 30);
  if (id == 0) {
    ADD_FAILURE() << "the window never appeared; standard error: " << file_text(files + "/err.txt");
    return;
  }
  Window window(x, client, id);
  window.xdotool({"windowactivate", "--sync", std::to_string(id)});
  if (options.on_window) options.on_window(client, id);

  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.what);
    std::istringstream input(step.input);
    for (std::string line; std::getline(input, line);) window.send(line);
    window.window_action(step.window);
    if (!step.compare) continue;
    const std::string name = "step" + std::to_string(i + 1);
    const Rgb shot = read_rgb(headless + "/" + name + ".png");
    ASSERT_TRUE(shot.ok) << "the headless run took no shot " << name;
    // The window runs in real time: its picture is read back until it shows the step's. The
    // closest picture seen is kept for a failure's report.
    Rgb closest, want;
    long wrong = -1;
    long polls = 0;
    const auto start = Clock::now();
    while (seconds_since(start) < frame_timeout) {
      const Rgb grabbed = window.grab();
      if (grabbed.ok) {
        const Rgb expected_here = as_window_shows(shot, grabbed.width, grabbed.height);
        const long n = differences(grabbed, expected_here);
        if (wrong < 0 || n < wrong) {
          wrong = n;
          closest = grabbed;
          want = expected_here;
        }
        if (n == 0) break;
      }
      if (!program.running()) break;
      // A window placed once more after the pointer went back moves the pointer in the picture.
      if (*step.window != '\0' && ++polls % 25 == 0) window.put_pointer_back();
      sleep_for(0.02);
    }
    if (wrong != 0) {
      if (closest.ok) {
        write_rgb(files + "/" + name + "-window.png", closest);
        write_rgb(files + "/" + name + "-expected.png", want);
      }
      ADD_FAILURE() << "the window never showed the headless picture of this step: "
                    << (wrong < 0 ? "its picture could not be read"
                                  : std::to_string(wrong) + " pixels differ in the closest picture")
                    << " (" << files << "/" << name << "-window.png, against " << name
                    << "-expected.png)";
      return;
    }
  }

  const int status = program.wait(60);
  EXPECT_EQ(status, 0) << "standard error: " << file_text(files + "/err.txt");
  const std::string out = file_text(files + "/out.txt");
  EXPECT_EQ(out, expected.out);
  // No working file is left behind.
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
  if (testing::Test::HasFailure()) return;
  const auto lines = testing_support::split_lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), issue_caption);
}

// --- The runs
// --------------------------------------------------------------------------------------

// The whole reader as a person reads it, without sound so that the intro's holds last two
// seconds by the clock. The places are pixels of the 640x480 screen: the section menu's bands are
// 17 rows high from the top at x 481..639; the list of the second section's three rows starts at
// y 255, its first row marked; after a page and two steps down (v = 310) text line 31 of the
// metaball article, whose words "the field" link a picture, has its top at y 285, and the
// underline of the link face (the glyphs' bottom row, y 299) maps to that line; the bottom bar's
// track is x 69..569 at y 471..478. Each compared picture is steady, the reader waiting for
// input; the pointer is moved first, so that it stands at the same place in both runs. The
// window is then made smaller, maximised, put in full screen and back, and closed with the
// close button of its title bar.
const std::vector<Step> reader_steps = {
    {"the intro's first line is held", "", 1500, true},
    {"two keys end the intro: the first article", "key Space\nwait 300\nkey Space\nmove 600 300",
     4000, true},
    {"the second section chosen with the mouse: its list of three", "click left 560 25", 1000,
     true},
    {"its first article opened from the list", "click left 100 267", 1500, true},
    {"the article scrolled with the keys", "key PgDn\nkey Down\nkey Down", 1000, true},
    {"a picture link opened: 320x200 at 4:3, its rows even", "click left 135 299", 2000, true},
    {"a key closes the picture: the page as it was", "key Space", 1500, true},
    {"the wheel scrolls three steps a notch", "wheel down 2", 1000, true},
    {"the article scrolled with the bar", "click left 300 474", 1000, true},
    {"the window made smaller: the picture fills it at 4:3", "", 500, true, "resize 900 600"},
    {"maximised by a double click on its title", "", 500, true, "maximise"},
    {"Alt+Enter: full screen, the picture the whole height", "", 500, true, "fullscreen"},
    {"Alt+Enter again: the window as it was", "", 500, true, "fullscreen"},
    {"Esc goes back to the list", "key Esc", 1000, true},
    {"Esc in the list asks whether to quit", "key Esc", 1000, true},
    {"the close button ends the reader as a quit does", "close", 0, false},
};

TEST(RealWindow, AReaderReadsTheIssueResizesTheWindowAndClosesIt) {
  RunOptions options;
  options.args = {"NOSOUND"};
  // The icon on the window is the 64x64 icon that is installed for the desktop.
  options.on_window = [](XClient& client, WindowId id) {
    const Rgb installed =
        read_rgb(std::string(QUINTRAL_BUILD_DIR) + "/packaging/icons/64x64/quintral.png");
    ASSERT_TRUE(installed.ok) << "the build made no 64x64 icon";
    const std::vector<unsigned long> icon = client.icon(id);
    ASSERT_EQ(icon.size(), 2u + 64 * 64) << "_NET_WM_ICON is not one 64x64 picture";
    EXPECT_EQ(icon[0], 64u);
    EXPECT_EQ(icon[1], 64u);
    long wrong = 0;
    for (std::size_t i = 0; i < installed.pixels.size(); ++i)
      wrong += icon[2 + i] != (0xFF000000u | installed.pixels[i]);
    EXPECT_EQ(wrong, 0) << "pixels of the window's icon differ from the installed icon";
  };
  run_steps(reader_steps, options);
}

TEST(RealWindow, OnAGermanKeyboardTheKeyThatTypesYAnswersTheQuitQuestion) {
  // On the German layout y and z swap places: xdotool presses the key that types y there, the
  // one where the US layout has z.
  // The first article is reached as a deep link reaches it, by the reader's own typed keys, so
  // that no key of the test has to land in a given moment of the intro.
  const std::vector<Step> steps = {
      {"the first article, opened once the intro is over", "move 600 300", 9000, true},
      {"Esc: the list of the first section", "key Esc", 1000, true},
      {"Esc: the quit question", "key Esc", 1000, true},
      {"y: the end", "key y", 0, false},
  };
  RunOptions options;
  options.args = {"--open", "1/1", "NOSOUND"};
  options.layout = "de";
  run_steps(steps, options);
}

TEST(RealWindow, OpenAtAnArticleShowsWhatTheHeadlessReaderShowsThere) {
  const std::vector<Step> steps = {
      {"article 2 of section 3, opened once the intro is over", "move 600 300", 9000, true},
      {"Esc, Esc and y: the end", "key Esc\nwait 500\nkey Esc\nwait 500\nkey y", 0, false},
  };
  RunOptions options;
  options.args = {"--open", "3/2", "NOSOUND"};
  run_steps(steps, options);
}

// --- Input is never late
// -----------------------------------------------------------------------------

bool is_poll(const TraceCall& line) {
  return line.name == "dos_read_key" || line.name == "svga_mouse_status";
}

// The first platform call, other than the input polls themselves, after each stretch of at
// least gap_ms in which the reader only polled: the moments it acted on something new.
std::vector<TraceCall> reactions_after_idle(const std::vector<TraceCall>& trace, double gap_ms) {
  std::vector<TraceCall> reactions;
  double last_act = -1e9;
  for (const TraceCall& line : trace) {
    if (is_poll(line)) continue;
    if (line.ms - last_act >= gap_ms) reactions.push_back(line);
    last_act = line.ms;
  }
  return reactions;
}

// The steps down of the article (the bar's arrow held), at their times.
std::vector<double> step_times(const std::vector<TraceCall>& trace) {
  std::vector<double> at;
  for (const TraceCall& line : trace)
    if (line.text == "svga_scroll_up 0 131 639 460 5 255") at.push_back(line.ms);
  return at;
}

// Steps a second: (steps - 1) over the time from the first to the last, in the reader's clock.
double step_rate(const std::vector<TraceCall>& trace) {
  const std::vector<double> at = step_times(trace);
  if (at.size() < 2) return 0.0;
  return static_cast<double>(at.size() - 1) / (at.back() - at.front()) * 1000.0;
}

// The longest time a poll took between the first step and the last (its sleep, and the showing
// of a changed picture that a poll does first): from the poll to the call after it.
double longest_sleep_while_stepping(const std::vector<TraceCall>& trace) {
  const std::vector<double> at = step_times(trace);
  double longest = 0.0;
  for (std::size_t i = 0; i + 1 < trace.size(); ++i)
    if (!at.empty() && trace[i].ms >= at.front() && trace[i].ms < at.back() && is_poll(trace[i]))
      longest = std::max(longest, trace[i + 1].ms - trace[i].ms);
  return longest;
}

// Without music nothing but input wakes the waiting reader. An instant click (pressed and let
// go at once: made while the reader is stopped, so that it finds both events together) after
// the reader has waited a while is acted on within a retrace of its coming, whichever of the
// reader's two polls (keyboard, mouse) was sleeping when it came: the waits before the clicks
// differ by a second, so that both are met. The time is the reader's own, from its trace, taken
// from the pointer's move before each click, which the reader acts on at once: the click's act,
// less the move's, against the time from the move to the click here. And while the bar's down
// arrow is held the reader does not sleep until more input comes, so that it steps at the pace
// of the headless reader (as far as the machine keeps up; make bench measures the pace).
TEST(RealWindow, AClickAfterAWaitIsActedOnAtOnceAndAHeldArrowStepsAtTheReadersPace) {
  Desktop desktop;
  if (!desktop.why_not.empty())
    GTEST_SKIP() << desktop.why_not << ": the real window was not tried";
  const VirtualX& x = desktop.x;
  XClient& client = *desktop.client;

  // The pace of the arrow held in the headless reader.
  const std::string headless = testing_support::make_scratch_directory("window-late-headless");
  testing_support::copy_issue(headless);
  const std::string hold_script = testing_support::write_script(
      "window-late",
      "wait 9000\nmove 615 474\nwait 500\npress left\nwait 2000\nrelease left\nwait 500\n"
      "key Esc\nwait 500\nkey Esc\nwait 500\nkey y\n");
  const auto expected =
      testing_support::run_program({"--headless", "--script", hold_script, "--open", "3/2",
                                    "--trace", headless + "/trace.txt", "NOSOUND"},
                                   headless);
  ASSERT_EQ(expected.status, 0) << expected.err;
  const double headless_rate = step_rate(testing_support::read_trace(headless + "/trace.txt"));
  ASSERT_GT(headless_rate, 0.0);

  const std::string dir = testing_support::make_scratch_directory("window-late-window");
  const std::string files = testing_support::make_scratch_directory("window-late-files");
  testing_support::copy_issue(dir);
  Background program({QUINTRAL_BINARY, "--scale", std::to_string(scale), "--open", "3/2", "--trace",
                      files + "/trace.txt", "NOSOUND"},
                     dir, x.reader_environment(), files + "/out.txt", files + "/err.txt");
  const WindowId id = client.wait_for_window(program, 30);
  ASSERT_NE(id, 0u) << "the window never appeared; standard error: "
                    << file_text(files + "/err.txt");
  // The article's page, standing still for a second: the reader waits for input.
  const auto area = [&] {
    return client.pixels(id, article_area_left * scale, article_area_top * scale,
                         (article_area_right - article_area_left + 1) * scale,
                         (article_area_bottom - article_area_top + 1) * scale);
  };
  std::vector<std::uint32_t> last;
  int still = 0;
  const auto start = Clock::now();
  while (program.running() && still < 10 && seconds_since(start) < 30) {
    sleep_for(0.1);
    const auto now = area();
    still = !now.empty() && now == last && seconds_since(start) > 3 ? still + 1 : 0;
    last = now;
  }
  ASSERT_EQ(still, 10) << "the article never stood still";
  sleep_for(1.0);

  // The window's picture area is the whole window at --scale 2: window pixel = 2 x screen pixel.
  std::vector<double> sent;  // this side's times of each move and click, in ms
  const auto sent_at = [&] { sent.push_back(seconds_since(start) * 1000.0); };
  for (const auto& [track_x, wait] :
       {std::pair{150, 1.5}, std::pair{350, 2.5}, std::pair{250, 3.5}}) {
    client.move(id, track_x * scale, 474 * scale);
    sent_at();
    sleep_for(wait);
    // Stopped meanwhile, the reader finds the press and the release waiting together.
    program.stop();
    client.instant_click(1);
    sleep_for(0.05);
    program.go_on();
    sent_at();
    sleep_for(2.5);
  }
  client.move(id, 615 * scale, 474 * scale);
  sleep_for(1.5);
  client.button(1, true);
  sleep_for(2.0);
  client.button(1, false);
  sleep_for(1.5);
  client.close(id);
  ASSERT_EQ(program.wait(30), 0) << "standard error: " << file_text(files + "/err.txt");

  const std::vector<TraceCall> trace = testing_support::read_trace(files + "/trace.txt");
  // From the end: the shutdown, the arrow pressed, the pointer on the arrow, then the three
  // clicks, each after its move.
  const std::vector<TraceCall> acts = reactions_after_idle(trace, 1000.0);
  ASSERT_GE(acts.size(), 9u);
  const std::size_t first = acts.size() - 9;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("click " + std::to_string(k + 1));
    const TraceCall& moved = acts[first + 2 * static_cast<std::size_t>(k)];
    const TraceCall& clicked = acts[first + 2 * static_cast<std::size_t>(k) + 1];
    EXPECT_EQ(moved.name, "svga_mouse_hide") << "the pointer's move was not the act expected";
    const double late = (clicked.ms - moved.ms) - (sent[2 * static_cast<std::size_t>(k) + 1] -
                                                   sent[2 * static_cast<std::size_t>(k)]);
    EXPECT_LT(late, retrace_ms) << "the click was acted on " << late << " ms after it came";
  }
  // Held, the arrow never lets the reader sleep until more input comes (a second, at most): a
  // poll takes the time to the next retrace and the showing of a step, a few retraces in a slow
  // build on a busy machine. Its pace is then the program's own, as the headless reader's, less
  // what such a machine costs each step.
  const double rate = step_rate(trace);
  EXPECT_LT(longest_sleep_while_stepping(trace), 9 * retrace_ms);
  EXPECT_GT(rate, headless_rate / 3) << "the arrow held stepped " << rate
                                     << " times a second, the headless reader " << headless_rate;
  EXPECT_LT(rate, headless_rate * 1.1) << "the arrow held stepped " << rate
                                       << " times a second, the headless reader " << headless_rate;
}

// --- Signals and errors --------------------------------------------------------------------------

struct EndingSignal {
  const char* name;
  int signal;
};
void PrintTo(const EndingSignal& c, std::ostream* out) { *out << c.name; }

// How many times the text stands in the file.
std::size_t count_in(const std::string& path, const std::string& text) {
  const std::string all = file_text(path);
  std::size_t n = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

class RealWindowSignal : public ::testing::TestWithParam<EndingSignal> {};

// The reader waits for input in an article while its music plays (SDL's dummy audio driver pulls
// it in real time, as a sound card would): a signal of a logout, a service manager's stop or
// Ctrl+C takes the window off the screen at once, and the run ends through its shutdown as a quit
// would. The rows of the music wake the window's wait many times a second; the signal must be
// heard there as well, not at the next input. The limit is a hang's, not a measure of the time
// (make bench measures it beside its goal).
TEST_P(RealWindowSignal, WhileTheMusicPlaysTheSignalTakesTheWindowAwayAtOnceAndEndsTheRun) {
  const EndingSignal& c = GetParam();
  Desktop desktop;
  if (!desktop.why_not.empty())
    GTEST_SKIP() << desktop.why_not << ": the real window was not tried";
  XClient& client = *desktop.client;
  const std::string dir =
      testing_support::make_scratch_directory(std::string("window-signal-") + c.name);
  const std::string files =
      testing_support::make_scratch_directory(std::string("window-signal-files-") + c.name);
  testing_support::copy_issue(dir);
  std::vector<std::string> environment = desktop.x.reader_environment();
  environment.push_back("BLASTER=T6");
  const std::string trace = files + "/trace.txt";
  Background program({QUINTRAL_BINARY, "--open", "1/1", "--trace", trace}, dir, environment,
                     files + "/out.txt", files + "/err.txt");
  const WindowId id = client.wait_for_window(program, 30);
  ASSERT_NE(id, 0u) << "the window never appeared; standard error: "
                    << file_text(files + "/err.txt");
  // Past the intro and its song, the interface drawn, the article opened and the reader's song
  // playing.
  const auto start = Clock::now();
  while (program.running() && count_in(trace, "\"quin2ms1.pcx\"") == 0 && seconds_since(start) < 60)
    sleep_for(0.1);
  ASSERT_GT(count_in(trace, "\"quin2ms1.pcx\""), 0u) << "the interface was never drawn";
  sleep_for(2.0);
  ASSERT_EQ(count_in(trace, " snd_start_music\n"), 2u) << "the reader's song was not started";
  ASSERT_EQ(count_in(trace, " snd_stop_music\n"), 1u) << "the reader's song was stopped";

  ASSERT_EQ(::kill(program.pid(), c.signal), 0);
  const auto sent = Clock::now();
  while (client.find_window() != 0 && seconds_since(sent) < 10) sleep_for(0.005);
  const double gone = seconds_since(sent);
  EXPECT_EQ(client.find_window(), 0u) << "the window stayed on the screen after the signal";
  const int status = program.wait(60);
  EXPECT_EQ(status, 0) << "standard error: " << file_text(files + "/err.txt");
  EXPECT_EQ(file_text(files + "/err.txt"), "");
  EXPECT_TRUE(file_text(files + "/out.txt").ends_with(std::string(issue_caption) + "\n"));
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
  std::printf(
      "[ measured ] the window left the screen %.0f ms after the signal, the run ended %.0f ms "
      "after it\n",
      gone * 1000.0, seconds_since(sent) * 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Signals, RealWindowSignal,
                         ::testing::Values(EndingSignal{"term", SIGTERM},
                                           EndingSignal{"ctrl_c", SIGINT},
                                           EndingSignal{"hangup", SIGHUP}),
                         [](const ::testing::TestParamInfo<EndingSignal>& p) {
                           return std::string(p.param.name);
                         });

// Started as the desktop entry starts it (its Exec line found on the PATH, from the home folder,
// standard error a file no one reads), a reader whose issue is damaged says so in a message box
// as well as on standard error, and ends once the person has closed it, with its status. The
// headless host shows none.
TEST(RealWindow, StartedFromTheDesktopEntryAnErrorIsShownInAMessageBox) {
  Desktop desktop;
  if (!desktop.why_not.empty())
    GTEST_SKIP() << desktop.why_not << ": the real window was not tried";
  XClient& client = *desktop.client;
  const std::string entry =
      file_text(std::string(QUINTRAL_BUILD_DIR) + "/packaging/quintral.desktop");
  const std::size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << entry;
  const std::string command = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  ASSERT_EQ(command, "quintral") << "the test runs the entry's command as one word";

  const std::string home = testing_support::make_scratch_directory("window-error-box");
  const std::string files = testing_support::make_scratch_directory("window-error-box-files");
  std::ofstream(home + "/quintra2.dat");  // empty: damaged
  // The command is looked for on the PATH, where the build's reader comes first.
  const char* path = std::getenv("PATH");
  testing_support::ScopedEnvironment on_path;
  on_path.set("PATH",
              std::string(QUINTRAL_BUILD_DIR) + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  std::vector<std::string> environment = desktop.x.reader_environment();
  environment.insert(environment.end(), {"SDL_VIDEODRIVER=", "HOME=" + home});
  const std::string line = "quintral: quintra2.dat: too short to hold a directory (0 bytes)\n";
  {
    Background program({command}, home, environment, files + "/out.txt", files + "/err.txt");
    const WindowId box = client.wait_for_window(program, 30);
    ASSERT_NE(box, 0u) << "no message box; standard error: " << file_text(files + "/err.txt");
    EXPECT_EQ(file_text(files + "/err.txt"), line);
    sleep_for(0.3);
    EXPECT_TRUE(program.running()) << "the reader did not wait for the box to be read";
    client.close(box);
    EXPECT_EQ(program.wait(30), 3);
  }
  std::vector<std::string> headless = {command, "--headless"};
  Background program(headless, home, environment, files + "/out.txt", files + "/err.txt");
  EXPECT_EQ(program.wait(30), 3) << "the headless run waited (for a message box?)";
  EXPECT_EQ(file_text(files + "/err.txt"), line);
  EXPECT_EQ(client.find_window(), 0u);
}

// A Wayland-only desktop (a headless Weston, no X display): SDL's Wayland driver crashes as it
// starts on some compositors (Debian's SDL 2.26 on this one). The reader starts it apart first:
// whatever SDL does, no segmentation fault reaches the person; where the driver cannot serve,
// one line names it and how to choose another.
TEST(RealWindow, OnAWaylandOnlyDesktopTheVideoDriversCrashIsOneLineNeverTheReaders) {
  if (!testing_support::on_path("weston"))
    GTEST_SKIP() << "weston is not installed: a Wayland desktop was not tried";
  // The session's runtime folder, short enough for the socket's address (108 bytes at most).
  struct Runtime {
    std::string path = (fs::temp_directory_path() / "quintral-wayland-XXXXXX").string();
    Runtime() {
      if (::mkdtemp(path.data()) == nullptr) path.clear();
    }
    ~Runtime() {
      std::error_code ignored;
      if (!path.empty()) fs::remove_all(path, ignored);
    }
  } made;
  ASSERT_FALSE(made.path.empty()) << "no runtime folder";
  const std::string& runtime = made.path;
  const std::string dir = testing_support::make_scratch_directory("window-wayland");
  const std::string files = testing_support::make_scratch_directory("window-wayland-files");
  testing_support::copy_issue(dir);
  Background weston(
      {"weston", "--backend=headless-backend.so", "--socket=wayland-quintral", "--idle-time=0"},
      runtime, {"XDG_RUNTIME_DIR=" + runtime, "DISPLAY=", "WAYLAND_DISPLAY="},
      files + "/weston-out.txt", files + "/weston-err.txt");
  const auto start = Clock::now();
  while (weston.running() && !fs::exists(runtime + "/wayland-quintral") &&
         seconds_since(start) < 20)
    sleep_for(0.05);
  if (!fs::exists(runtime + "/wayland-quintral"))
    GTEST_SKIP() << "weston could not start (" << file_text(files + "/weston-err.txt")
                 << "): a Wayland desktop was not tried";
  testing_support::Launch launch;
  launch.arguments = {"NOSOUND"};
  launch.directory = dir;
  launch.environment = {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-quintral",
                        "DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"};
  testing_support::RunningProgram reader(launch);
  // Where SDL serves, the reader reads on in its window until the test ends it.
  const testing_support::ProgramResult result = reader.finish(10);
  EXPECT_EQ(result.signal, result.killed ? SIGKILL : 0)
      << "the reader ended by a signal: " << result.err;
  if (result.killed) return;
  EXPECT_EQ(result.status, 3);
  const std::string line = "quintral: cannot open a window: the wayland video driver ";
  EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with("; SDL_VIDEODRIVER=x11 chooses another; try --headless\n"))
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
