// What the window remembers from one run to the next: its size and place, maximised or not, and
// full screen, in a file of key=value lines ($XDG_CONFIG_HOME/quintral/settings, which the
// launcher names). Read when the window host starts, written when it ends, through the one writer
// (os/output_file.h), so that a run that fails while it writes leaves the last file whole.
// Platform-internal.
#pragma once

#include <string>
#include <string_view>

namespace machine {

struct WindowSettings {
  bool has_size = false;  // width x height: the window's inside, as it was last in a window
  int width = 0, height = 0;
  bool has_place = false;  // x, y: the top left corner of its frame (title bar and border)
  int x = 0, y = 0;
  bool maximised = false;
  bool fullscreen = false;
};

// The settings in the text of a file: false with what is wrong ("line 3: ...") when a line is
// not key=value or a known key has a value it cannot take. Keys of other versions pass.
bool parse_window_settings(std::string_view text, WindowSettings& settings, std::string& wrong);
std::string window_settings_text(const WindowSettings& settings);

// The settings in the file: none, and nothing said, when there is no file; when it cannot be
// read or is damaged, none, with the line that says so in problem ("the settings PATH ...").
WindowSettings read_window_settings(const std::string& path, std::string& problem);
// Writes the file, its folder made when missing. False with the line that says why.
bool write_window_settings(const std::string& path, const WindowSettings& settings,
                           std::string& problem);

}  // namespace machine
