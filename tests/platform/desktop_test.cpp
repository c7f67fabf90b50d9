// What the reader asks of a desktop session (os/desktop.h) and what its window keeps from one run
// to the next (hosts/native/window_settings.h): the XDG folders as the session names them, a
// trial apart that may crash, and the settings file read, refused when damaged, and written
// whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/hosts/native/window_settings.h"
#include "platform/os/desktop.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
using testing_support::ScopedEnvironment;

// The parent folders come first because an ofstream makes none. Opening truncates, so a second
// call replaces the earlier text, and binary mode keeps each byte as given. The temporary stream
// is closed at the end of the statement, so the text is in the file before the next call reads it.
void put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each row gives one user-dirs.dirs and the folder expected from it. In the third row the blanks
// around the line and the final slash go and the escaped quotes lose their backslashes, leaving My
// "Pics" under the home. A value that is refused gives the same folder as no file at all, the
// home's Pictures.
TEST(Desktop, ThePicturesFolderIsTheOneUserDirsNamesElseThePicturesOfTheHome) {
  const std::string base = testing_support::make_scratch_directory("desktop-pictures");
  struct Case {
    const char* what;
    const char* dirs;  // user-dirs.dirs, nullptr: no such file
    std::string folder;
  };
  const Case cases[] = {
      {"no file", nullptr, base + "/home/Pictures"},
      {"under the home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", base + "/home/Bilder"},
      {"as xdg-user-dirs writes it",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/My "
       "\\\"Pics\\\"/\"  \n",
       base + "/home/My \"Pics\""},
      {"absolute", "XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
      {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
       base + "/home/B"},
      {"the home itself: not used", "XDG_PICTURES_DIR=\"$HOME/\"\n", base + "/home/Pictures"},
      {"not quoted: not read", "XDG_PICTURES_DIR=$HOME/Elsewhere\n", base + "/home/Pictures"},
      {"relative: not read", "XDG_PICTURES_DIR=\"Elsewhere\"\n", base + "/home/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    environment.set("HOME", base + "/home");
    environment.set("XDG_CONFIG_HOME", base + "/config");
    // Clears the previous row's file, so that a row with no file finds none wherever it stands in
    // the table.
    fs::remove_all(base + "/config");
    if (c.dirs != nullptr) put(base + "/config/user-dirs.dirs", c.dirs);
    EXPECT_EQ(os::pictures_folder(), c.folder);
  }
  ScopedEnvironment environment;
  environment.set("HOME", base + "/home");
  environment.set("XDG_CONFIG_HOME", "relative/config");  // not absolute: the home's .config
  EXPECT_EQ(os::config_home(), base + "/home/.config");
  // XDG_CONFIG_HOME is still the relative one here, so without a home there is nothing left to
  // build a path on, and both answers are empty.
  environment.set("HOME", nullptr);
  EXPECT_EQ(os::config_home(), "");
  EXPECT_EQ(os::pictures_folder(), "");
  // A relative runtime folder is refused like a relative config folder, but no other folder takes
  // its place.
  environment.set("XDG_RUNTIME_DIR", "run/user");
  EXPECT_EQ(os::runtime_folder(), "");
}

TEST(Desktop, FoldersAreMadeForTheirOwnerOnly) {
  const std::string base = testing_support::make_scratch_directory("desktop-folders");
  std::string error;
  ASSERT_TRUE(os::make_folders(base + "/a/b/c", error)) << error;
  for (const char* folder : {"/a", "/a/b", "/a/b/c"}) {
    // The mask drops the file type bits. Each level is checked, since one call made all three and
    // a parent open to others would not show in the mode of the last.
    struct stat info {};
    ASSERT_EQ(::stat((base + folder).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(os::make_folders(base + "/a/b", error)) << "one that is there is fine";
  // A plain file stands where a folder is needed, so nothing can be made beneath it; the error is
  // the system's own text for that.
  put(base + "/file", "x");
  EXPECT_FALSE(os::make_folders(base + "/file/d", error));
  EXPECT_EQ(error, "Not a directory");
}

TEST(Desktop, ATrialApartAnswersOrSaysHowItEndedAndNeverTakesTheRunDown) {
  const os::TrialEnd answered = os::run_apart([] { return std::string("wayland"); }, 20);
  EXPECT_TRUE(answered.answered);
  EXPECT_EQ(answered.answer, "wayland");
  const os::TrialEnd crashed = os::run_apart(
      [] {
        // A handler already installed in the process, such as a sanitizer's, would catch the
        // signal and change how the trial ends. With the default action the raise ends it by the
        // signal itself, whose name is the expected text.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return std::string("never");
      },
      20);
  EXPECT_FALSE(crashed.answered);
  EXPECT_EQ(crashed.crash, "Segmentation fault");
  // The trial sleeps far longer than its limit of 0.5 seconds, so only the limit can end the wait,
  // and the message repeats that limit.
  const os::TrialEnd hung = os::run_apart(
      [] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return std::string("late");
      },
      0.5);
  EXPECT_FALSE(hung.answered);
  EXPECT_EQ(hung.crash, "no answer within 0.5 s");
}

// --- The window's settings -------------------------------------------------------------------

TEST(WindowSettings, AreReadAsTheyWereWrittenAndADamagedFileSaysWhereItIsDamaged) {
  machine::WindowSettings written;
  // fullscreen keeps its default, so the check after reading also shows that a switch left off
  // comes back off.
  written.has_size = written.has_place = true;
  written.width = 900, written.height = 700, written.x = -20, written.y = 40;
  written.maximised = true;
  machine::WindowSettings read;
  std::string wrong;
  ASSERT_TRUE(machine::parse_window_settings(machine::window_settings_text(written), read, wrong))
      << wrong;
  EXPECT_TRUE(read.has_size && read.has_place && read.maximised && !read.fullscreen);
  EXPECT_EQ(std::vector<int>({read.width, read.height, read.x, read.y}),
            std::vector<int>({900, 700, -20, 40}));

  struct Case {
    const char* text;
    const char* wrong;  // nullptr: good
  };
  const Case cases[] = {
      {"", nullptr},
      {"# nothing but a comment\r\n\nfullscreen=yes\n", nullptr},
      {"window-width=800\n", nullptr},        // a size needs both
      {"colour-of-the-day=blue\n", nullptr},  // another version's key
      {"window-width=800\nwindow-height=600", nullptr},
      {"fullscreen\n", "line 1: 'fullscreen' is not key=value"},
      {"\nwindow-width=wide\n",
       "line 2: window-width needs a whole number of pixels 160..32768, not 'wide'"},
      {"window-height=99999\n",
       "line 1: window-height needs a whole number of pixels 160..32768, not '99999'"},
      {"window-x=12px\n", "line 1: window-x needs a whole number -65536..65536, not '12px'"},
      {"maximised=1\n", "line 1: maximised needs yes or no, not '1'"},
      {"fullscreen=\x1b[2J\n", "line 1: fullscreen needs yes or no, not '\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    machine::WindowSettings s;
    std::string why;
    EXPECT_EQ(machine::parse_window_settings(c.text, s, why), c.wrong == nullptr);
    if (c.wrong != nullptr) {
      EXPECT_EQ(why, c.wrong);
    }
  }
  // A width without its height is no error, but it sets no size; the complete pair x and y and the
  // switch in the same text still count.
  machine::WindowSettings half;
  ASSERT_TRUE(machine::parse_window_settings(
      "window-width=800\nwindow-x=5\nwindow-y=6\nfullscreen=yes\n", half, wrong));
  EXPECT_FALSE(half.has_size);
  EXPECT_TRUE(half.has_place);
  EXPECT_TRUE(half.fullscreen);
}

TEST(WindowSettings, TheFileIsIgnoredWithOneLineWhenItCannotBeReadOrIsDamagedAndWrittenWhole) {
  const std::string base = testing_support::make_scratch_directory("window-settings");
  // Neither folder above the file exists yet, so the first write has to make them, and their mode
  // is checked below.
  const std::string path = base + "/config/quintral/settings";
  std::string problem;
  machine::WindowSettings read = machine::read_window_settings(path, problem);
  EXPECT_EQ(problem, "") << "no file: nothing to say";
  EXPECT_FALSE(read.has_size);

  machine::WindowSettings kept;
  kept.has_size = true;
  kept.width = 1000, kept.height = 750;
  kept.fullscreen = true;
  ASSERT_TRUE(machine::write_window_settings(path, kept, problem)) << problem;
  struct stat info {};
  ASSERT_EQ(::stat((base + "/config/quintral").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  read = machine::read_window_settings(path, problem);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(read.has_size && read.fullscreen);
  EXPECT_EQ(read.width, 1000);

  // A link at the file is replaced, never followed.
  put(base + "/elsewhere.txt", "keep me");
  // The file has to go first: create_symlink fails on a name already taken.
  fs::remove(path);
  fs::create_symlink(base + "/elsewhere.txt", path);
  ASSERT_TRUE(machine::write_window_settings(path, kept, problem)) << problem;
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(file_text(base + "/elsewhere.txt"), "keep me");

  // By now the path is a plain file again, because the write replaced the link; through a link
  // this text would land in elsewhere.txt.
  put(path, "window-width=800\nwindow-height=oops\n");
  read = machine::read_window_settings(path, problem);
  EXPECT_EQ(problem, "the settings " + path +
                         " are damaged (line 2: window-height needs a whole number of pixels "
                         "160..32768, not 'oops'); "
                         "they are not used");
  EXPECT_FALSE(read.has_size);
  fs::remove(path);
  fs::create_directory(path);
  read = machine::read_window_settings(path, problem);
  EXPECT_EQ(problem,
            "cannot read the settings " + path + ": a folder, not a file; they are not used");
  EXPECT_FALSE(machine::write_window_settings(path, kept, problem));
  // A find from the end limited to position 0 tests for a prefix; the reason after it is left
  // open.
  EXPECT_EQ(problem.rfind("cannot keep the window's settings in " + path + ": ", 0), 0u) << problem;
  // This removes a folder only while it is empty, so it also fails if the refused write left
  // anything inside.
  fs::remove(path);
  // By its content this is a single long comment, which would parse; it is refused for its size,
  // so the message gives the bytes instead of a line.
  put(path, std::string(100000, '#'));
  machine::read_window_settings(path, problem);
  EXPECT_EQ(problem, "the settings " + path + " are damaged (100000 bytes); they are not used");
}

}  // namespace
