/*
 * Turns the window's settings into key=value text and back, and moves that text between memory and
 * a file. Reading checks that something stands at the path, then the file's size, and only then
 * parses; a failure on the way gives default settings and one line in problem. Writing makes the
 * folder first, then hands the finished text to the file writer. The parser and the text builder
 * must agree on key names and on yes and no, or a saved file would not read back.
 */
#include "platform/hosts/native/window_settings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/printable.h"
#include "platform/os/desktop.h"
#include "platform/os/input_file.h"
#include "platform/os/output_file.h"
#include "platform/os/path_text.h"

namespace machine {
namespace {

// A file of settings is a few lines; one far larger is no such file.
constexpr std::int64_t largest_file = 64 * 1024;

// The messages in parse_window_settings spell these limits out as text, so a change here needs the
// same change there.
constexpr int smallest_size = 160, largest_size = 32768;
constexpr int farthest_place = 65536;

// Takes the text only when all of it is one number in low..high: "800px" stops before the end,
// "+800" and an empty text do not start a number, and one too large for int is an error. value
// changes only on success.
bool whole_number(std::string_view text, int low, int high, int& value) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc{} || end != text.data() + text.size() || n < low || n > high) return false;
  value = n;
  return true;
}

bool yes_or_no(std::string_view text, bool& value) {
  if (text != "yes" && text != "no") return false;
  value = text == "yes";
  return true;
}

std::string quoted(std::string_view text) { return "'" + safe_text::printable(text) + "'"; }

}  // namespace

// Fills a local copy and hands it over at the end, so a bad line leaves the caller's settings as
// they were. When a key is repeated, the last line wins.
bool parse_window_settings(std::string_view text, WindowSettings& settings, std::string& wrong) {
  WindowSettings read;
  bool width_given = false, height_given = false, x_given = false, y_given = false;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline has end == npos: substr above took all that was left, and the
    // empty view ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    // With CRLF line ends the value would be "yes\r" and be refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::string at = "line " + std::to_string(line_number) + ": ";
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      wrong = at + quoted(line) + " is not key=value";
      return false;
    }
    // Spaces are not trimmed: "window-width =800" has the key "window-width ", which matches no
    // branch and passes without effect.
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    bool good = true;
    std::string_view needs;
    if (key == "window-width" || key == "window-height") {
      good = whole_number(value, smallest_size, largest_size,
                          key == "window-width" ? read.width : read.height);
      (key == "window-width" ? width_given : height_given) = good;
      needs = "a whole number of pixels 160..32768";
    } else if (key == "window-x" || key == "window-y") {
      good =
          whole_number(value, -farthest_place, farthest_place, key == "window-x" ? read.x : read.y);
      (key == "window-x" ? x_given : y_given) = good;
      needs = "a whole number -65536..65536";
    } else if (key == "maximised") {
      good = yes_or_no(value, read.maximised);
      needs = "yes or no";
    } else if (key == "fullscreen") {
      good = yes_or_no(value, read.fullscreen);
      needs = "yes or no";
    }
    if (!good) {
      wrong = at + std::string(key) + " needs " + std::string(needs) + ", not " + quoted(value);
      return false;
    }
  }
  // Half a pair does not count: window-width=800 without a height leaves has_size false.
  read.has_size = width_given && height_given;
  read.has_place = x_given && y_given;
  settings = read;
  return true;
}

std::string window_settings_text(const WindowSettings& s) {
  std::string text = "# The reader's window as it was when it last ended.\n";
  // Without has_size both keys are left out, so that reading the text back gives has_size false
  // again.
  if (s.has_size)
    text += "window-width=" + std::to_string(s.width) +
            "\nwindow-height=" + std::to_string(s.height) + "\n";
  if (s.has_place)
    text += "window-x=" + std::to_string(s.x) + "\nwindow-y=" + std::to_string(s.y) + "\n";
  text += std::string("maximised=") + (s.maximised ? "yes" : "no") + "\n";
  text += std::string("fullscreen=") + (s.fullscreen ? "yes" : "no") + "\n";
  return text;
}

WindowSettings read_window_settings(const std::string& path, std::string& problem) {
  WindowSettings settings;
  std::error_code none;
  // symlink_status does not follow a link, so a link whose target is gone still counts as present
  // and goes on to open.
  if (!std::filesystem::exists(std::filesystem::symlink_status(os::path_of(path), none)))
    return settings;
  const std::string named = "the settings " + safe_text::printable(path);
  os::InputFile file;
  std::string error;
  if (!file.open(path, error)) {
    problem = "cannot read " + named + ": " + error + "; they are not used";
    return settings;
  }
  // Checked before the string is allocated, so the file's size cannot ask for unbounded memory;
  // exactly 65536 bytes still pass.
  if (file.size() > largest_file) {
    problem = named + " are damaged (" + std::to_string(file.size()) + " bytes); they are not used";
    return settings;
  }
  std::string text(static_cast<std::size_t>(file.size()), '\0');
  if (!file.read_at(0, text.data(), text.size(), error)) {
    problem = "cannot read " + named + ": " + error + "; they are not used";
    return settings;
  }
  std::string wrong;
  if (!parse_window_settings(text, settings, wrong)) {
    problem = named + " are damaged (" + wrong + "); they are not used";
    settings = WindowSettings{};
  }
  return settings;
}

bool write_window_settings(const std::string& path, const WindowSettings& settings,
                           std::string& problem) {
  std::string error;
  const std::string folder = os::text_of(os::path_of(path).parent_path());
  // A bare file name has no parent folder, so there is none to make. When the folder fails, the
  // write is not tried and error keeps the folder's reason.
  if ((!folder.empty() && !os::make_folders(folder, error)) ||
      !os::write_file(path, window_settings_text(settings), error)) {
    problem = "cannot keep the window's settings in " + safe_text::printable(path) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace machine
