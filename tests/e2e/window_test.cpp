// The reader in a real window, driven for real: the real program in the window host under a
// virtual X server of the test's own, real key and mouse events sent to its window (xdotool),
// the window's pictures read back (ImageMagick's import) and compared with the headless host's
// shots of the same steps, scaled as the window scales them. Without a virtual X server the
// tests say so and are skipped.
//
// A run is a table of steps. Each step's input is written in the input-script language: the
// headless run reads it as its script, and in the window every line is sent as real events.
// A step that compares waits, in the headless run, wait_ms of virtual time and takes a shot; in
// the window it waits until the window shows that shot (the window runs in real time, so the
// comparison is also what keeps the two in step). Compare only steady pictures: a held line,
// a page waiting for input, not a fade.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "issue_texts.inc"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/x_display.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Background;
using testing_support::VirtualX;

constexpr int scale = 2;               // the window runs with --scale 2: 1280x960
constexpr double frame_timeout = 20.0;  // seconds a window may take to show a step's picture

struct Step {
  const char* what;   // what the reader does and sees
  const char* input;  // input-script lines ("key Space", "click left 100 200", "wait 500", ...)
  int wait_ms;        // headless: virtual time from the input to the shot
  bool compare;       // the window must come to show the headless shot of this step
};

// --- Pictures -------------------------------------------------------------------------------------

struct Rgb {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue per pixel, row by row
};

Rgb read_rgb(const std::string& path) {
  Rgb out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = PNG_FORMAT_RGB;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return out;
  }
  out.ok = true;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

bool write_rgb(const std::string& path, const Rgb& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

// The headless picture as the window shows it at its size: the 640x480 area scaled by the
// largest whole factor that fits, centred, black around it; each window pixel the source pixel
// under its centre (so 320x200 fills the area at 4:3).
Rgb as_window_shows(const Rgb& shot, int width, int height) {
  Rgb out;
  out.ok = true;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
  const int s = std::max(1, std::min(width / 640, height / 480));
  const int area_w = 640 * s, area_h = 480 * s;
  const int left = (width - area_w) / 2, top = (height - area_h) / 2;
  for (int y = std::max(0, top); y < std::min(height, top + area_h); ++y) {
    const int sy = static_cast<int>((2LL * (y - top) + 1) * shot.height / (2LL * area_h));
    for (int x = std::max(0, left); x < std::min(width, left + area_w); ++x) {
      const int sx = static_cast<int>((2LL * (x - left) + 1) * shot.width / (2LL * area_w));
      for (int c = 0; c < 3; ++c)
        out.pixels[static_cast<std::size_t>((y * width + x) * 3 + c)] =
            shot.pixels[static_cast<std::size_t>((sy * shot.width + sx) * 3 + c)];
    }
  }
  return out;
}

// Pixels that differ; every pixel when the sizes differ.
long differences(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height;
  long n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 3)
    n += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
  return n;
}

// --- The window's side ----------------------------------------------------------------------------

// The X key name of a key name of the input scripts.
std::string x_key(const std::string& name) {
  static const std::pair<const char*, const char*> names[] = {
      {"Esc", "Escape"}, {"Enter", "Return"}, {"Space", "space"}, {"Tab", "Tab"},
      {"Backspace", "BackSpace"}, {"PgUp", "Prior"}, {"PgDn", "Next"}, {"Ins", "Insert"},
      {"Del", "Delete"}, {"+", "plus"}, {"-", "minus"}, {"*", "asterisk"}, {"/", "slash"},
      {".", "period"}, {",", "comma"}, {" ", "space"}};
  for (const auto& [script, x] : names)
    if (name == script) return x;
  return name;  // letters, digits, Up, Down, Left, Right, Home, End, F1..F12
}

class Window {
 public:
  Window(const VirtualX& x, const std::string& id) : x_(x), id_(id) {}

  // xdotool with these arguments; false (with a failure) when it fails.
  bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = testing_support::run_command(argv, x_.client_environment(), 10);
    EXPECT_EQ(result.status, 0) << "xdotool failed: " << result.err;
    return result.status == 0;
  }

  // A pixel of the 640x480 screen, at the centre of the window pixels that show it.
  std::vector<std::string> at(const std::string& x, const std::string& y) {
    return {"--window", id_, std::to_string(std::stoi(x) * scale + scale / 2),
            std::to_string(std::stoi(y) * scale + scale / 2)};
  }

  // One line of an input script, as real events.
  void send(const std::string& line) {
    std::istringstream in(line);
    std::string command, a, b, c;
    in >> command >> a >> b >> c;
    auto button = [](const std::string& name) { return name == "right" ? "3" : "1"; };
    if (command.empty() || command[0] == '#') return;
    if (command == "wait") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a)));
    } else if (command == "key") {
      xdotool({"key", "--delay", "30", x_key(a)});
    } else if (command == "keydown" || command == "keyup") {
      xdotool({command, x_key(a)});
    } else if (command == "move") {
      auto args = at(a, b);
      args.insert(args.begin(), "mousemove");
      xdotool(args);
    } else if (command == "press" || command == "release") {
      xdotool({command == "press" ? "mousedown" : "mouseup", button(a)});
    } else if (command == "click") {
      if (!b.empty()) send("move " + b + " " + c);
      // Held a little, as a finger does, so that a poll of the buttons sees it down.
      xdotool({"mousedown", button(a)});
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      xdotool({"mouseup", button(a)});
    } else {
      ADD_FAILURE() << "the window test cannot send '" << line << "'";
    }
  }

  // The window's picture now; not ok when it cannot be read (the window went away).
  Rgb grab(const std::string& path) {
    const auto result = testing_support::run_command({"import", "-window", id_, "png:" + path},
                                                     x_.client_environment(), 10);
    return result.status == 0 ? read_rgb(path) : Rgb{};
  }

 private:
  const VirtualX& x_;
  std::string id_;
};

// The viewable window called Quintral, once the program has opened it; empty when it does not.
std::string wait_for_window(const VirtualX& x, Background& program) {
  const auto start = std::chrono::steady_clock::now();
  while (program.running() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    const auto found = testing_support::run_command(
        {"xdotool", "search", "--onlyvisible", "--name", "^Quintral$"}, x.client_environment(), 10);
    if (found.status == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- A run of the steps ---------------------------------------------------------------------------

// Runs the steps headless and in the window with the same words, compares the pictures the
// steps name and checks that both runs end with status 0 and the same standard output, which
// it leaves in out.
void run_steps(const std::vector<Step>& steps, const std::vector<std::string>& words, std::string& out) {
  const VirtualX x;
  if (!x.ok()) {
    GTEST_SKIP() << "no virtual X server could start (" << x.why() << "): the real window was not tried";
  }
  for (const char* tool : {"xdotool", "import"})
    if (!testing_support::on_path(tool)) {
      ADD_FAILURE() << tool << " is not installed (scripts/install-deps.sh installs it)";
      return;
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
  std::vector<std::string> args{"--headless", "--script", testing_support::write_script("window-steps", script)};
  args.insert(args.end(), words.begin(), words.end());
  const auto expected = testing_support::run_program(args, headless);
  EXPECT_EQ(expected.status, 0) << expected.err;

  // The window. Its run's output and the pictures read back lie beside its folder, so that the
  // folder keeps only what the reader left there.
  const std::string dir = testing_support::make_scratch_directory("window-steps-window");
  const std::string files = testing_support::make_scratch_directory("window-steps-files");
  testing_support::copy_issue(dir);
  std::vector<std::string> argv{QUINTRAL_BINARY, "--scale", std::to_string(scale)};
  argv.insert(argv.end(), words.begin(), words.end());
  std::vector<std::string> settings = x.client_environment();
  settings.insert(settings.end(), {"SDL_AUDIODRIVER=dummy", "ULTRASND=", "BLASTER="});
  Background program(argv, dir, settings, files + "/out.txt", files + "/err.txt");
  const std::string id = wait_for_window(x, program);
  if (id.empty()) {
    ADD_FAILURE() << "the window never appeared; standard error: " << read_text(files + "/err.txt");
    return;
  }
  Window window(x, id);
  window.xdotool({"windowfocus", "--sync", id});

  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.what);
    std::istringstream input(step.input);
    for (std::string line; std::getline(input, line);) window.send(line);
    if (!step.compare) continue;
    const std::string name = "step" + std::to_string(i + 1);
    const Rgb shot = read_rgb(headless + "/" + name + ".png");
    ASSERT_TRUE(shot.ok) << "the headless run took no shot " << name;
    // The window runs in real time: its picture is read back until it shows the step's. The
    // closest picture seen is kept for a failure's report.
    Rgb closest, want;
    long wrong = -1;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(frame_timeout)) {
      const Rgb grabbed = window.grab(files + "/grab.png");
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
    }
    if (wrong != 0) {
      if (closest.ok) {
        write_rgb(files + "/" + name + "-window.png", closest);
        write_rgb(files + "/" + name + "-expected.png", want);
      }
      ADD_FAILURE() << "the window never showed the headless picture of this step: "
                    << (wrong < 0 ? "its picture could not be read"
                                  : std::to_string(wrong) + " pixels differ in the closest picture")
                    << " (" << files << "/" << name << "-window.png, against " << name << "-expected.png)";
      return;
    }
  }

  const int status = program.wait(60);
  EXPECT_EQ(status, 0) << "standard error: " << read_text(files + "/err.txt");
  out = read_text(files + "/out.txt");
  EXPECT_EQ(out, expected.out);
  // No working file is left behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"quintra2.dat"});
}

// --- The runs --------------------------------------------------------------------------------------

// The whole reader as a person reads it, without sound so that the intro's holds last two
// seconds by the clock. The places are pixels of the 640x480 screen: the section menu's bands are
// 17 rows high from the top at x 481..639; the list of the second section's three rows starts at
// y 255, its first row marked; after a page and two steps down (v = 310) text line 31 of the
// metaball article, whose words "the field" link a picture, has its top at y 285, and the
// underline of the link face (the glyphs' bottom row, y 299) maps to that line; the bottom bar's
// track is x 69..569 at y 471..478. Each compared picture is steady, the reader waiting for
// input; the pointer is moved first, so that it stands at the same place in both runs.
const std::vector<Step> reader_steps = {
    {"the intro's first line is held", "", 1500, true},
    {"two keys end the intro: the first article", "key Space\nwait 300\nkey Space\nmove 600 300", 4000, true},
    {"the second section chosen with the mouse: its list of three", "click left 560 25", 1000, true},
    {"its first article opened from the list", "click left 100 267", 1500, true},
    {"the article scrolled with the keys", "key PgDn\nkey Down\nkey Down", 1000, true},
    {"a picture link opened", "click left 135 299", 2000, true},
    {"a key closes the picture: the page as it was", "key Space", 1500, true},
    {"the article scrolled with the bar", "click left 300 474", 1000, true},
    {"Esc goes back to the list", "key Esc", 1000, true},
    {"Esc in the list asks whether to quit", "key Esc", 1000, true},
    {"quit answered y: the end", "key y", 0, false},
};

TEST(RealWindow, AReaderReadsTheIssueAndQuits) {
  std::string out;
  run_steps(reader_steps, {"NOSOUND"}, out);
  if (IsSkipped() || HasFailure()) return;
  const auto lines = testing_support::split_lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), issue_caption);
}

}  // namespace
