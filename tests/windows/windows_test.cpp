// The Windows build (make windows, build-windows/) run under Wine (tests/windows/wine-run.sh, the
// Wine prefix of that build) and held against the native reader: its headless pictures of the
// README's script and of the whole-issue tour byte for byte the native reader's, the user's files
// beside the issue untouched and no working folder left in Windows' temporary folder; its window
// under a virtual X server taking keys and a click and ending through the quit dialog; its zip and
// its installer unpacked or installed silently and the reader run from there.
// A small SDL2 program of the Windows build (tests/windows/probe), packaged as the reader is, tests
// the window under Wine and the packaging apart from the reader; a build without the reader
// (QUINTRAL_WINDOWS_READER=OFF) skips the reader's tests, saying so. Without a Windows build or
// Wine, everything here says why and is skipped.
// The runs share the one Wine prefix and its temporary folder, so ctest runs them one at a time
// (RESOURCE_LOCK in tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "formats/printable.h"
#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/reader_run.h"
#include "support/run_program.h"
#include "support/x_display.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
using testing_support::ProgramResult;

const std::string windows_build = QUINTRAL_WINDOWS_BUILD;
const std::string wine_run = std::string(QUINTRAL_SOURCE_DIR) + "/tests/windows/wine-run.sh";
const std::string wine_prefix = windows_build + "/wine";
// ULTRASND chooses the first card in both runs, whatever the environment says.
const std::string first_card = "ULTRASND=240,1,1,11,7";

// Why the Windows build cannot be run here; empty when it can.
std::string why_no_windows_build() {
  if (fs::exists(windows_build + "/skipped"))
    return "the Windows build was skipped: " + file_text(windows_build + "/skipped");
  if (!fs::exists(windows_build + "/CMakeCache.txt"))
    return "no Windows build in " + windows_build + " (make windows makes it)";
  if (!testing_support::on_path("wine"))
    return "Wine is not installed (scripts/install-deps.sh --windows installs it)";
  return "";
}
std::string why_no_windows_reader() {
  const std::string why = why_no_windows_build();
  if (!why.empty()) return why;
  if (!fs::exists(windows_build + "/quintral.exe"))
    return "quintral.exe is not built: the Windows build was made with QUINTRAL_WINDOWS_READER=OFF";
  return "";
}
#define SKIP_WITHOUT(why)                          \
  do {                                             \
    const std::string why_not = (why);             \
    if (!why_not.empty()) GTEST_SKIP() << why_not; \
  } while (false)

// The path as a Windows program names it: Wine's drive Z: is this machine's root.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// A program of the Windows build run under Wine in the folder, to its end (at most seconds),
// without a display: nothing of it shows on the desktop of whoever runs the tests.
ProgramResult run_windows(const std::string& exe, const std::vector<std::string>& arguments,
                          const std::string& directory,
                          const std::vector<std::string>& environment = {}, double seconds = 600,
                          const std::string& input = {}) {
  testing_support::Launch launch;
  launch.binary = wine_run;
  launch.input = input;
  launch.arguments = {wine_prefix, exe};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.directory = directory;
  launch.environment = {"DISPLAY=", "WAYLAND_DISPLAY="};
  launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
  testing_support::RunningProgram program(launch);
  return program.finish(seconds);
}

// Text written by a Windows program ends its lines with CR LF: as the native program's.
std::string unix_lines(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// The working folders of runs in Windows' temporary folder of the prefix (C:\users\NAME\Temp).
std::set<std::string> windows_temporary_names() {
  std::set<std::string> names;
  const fs::path users = fs::path(wine_prefix) / "drive_c" / "users";
  std::error_code error;
  for (const auto& user : fs::directory_iterator(users, error))
    for (const char* temp : {"Temp", "AppData/Local/Temp"})
      for (const auto& e : fs::directory_iterator(user.path() / temp, error))
        names.insert((fs::path(temp) / e.path().filename()).string());
  return names;
}

// --- The reader headless, against the native one ---------------------------------------------

struct Pair {
  ProgramResult native, windows;
  std::string native_shots, windows_shots, windows_work;
};

// The same script headless in both readers, each in a folder of its own holding the shipped
// issue; beside the Windows reader's issue, the user's files named as entries are.
const std::vector<std::pair<std::string, std::string>> users_files = {
    {"head.fnt", "the user's own head.fnt, named as the entry HEAD.FNT in other letters\r\n"},
    {"Sound.Drv", "the user's own notes\r\n"}};

Pair run_both(const std::string& name, const std::string& script,
              const std::vector<std::string>& words) {
  Pair pair;
  const std::string script_path = testing_support::write_script(name, script);
  const std::string native = testing_support::make_scratch_directory(name + "-native");
  const std::string windows = testing_support::make_scratch_directory(name + "-windows");
  pair.native_shots = testing_support::make_scratch_directory(name + "-native-shots");
  pair.windows_shots = testing_support::make_scratch_directory(name + "-windows-shots");
  pair.windows_work = windows;
  testing_support::copy_issue(native);
  testing_support::copy_issue(windows);
  for (const auto& [file, text] : users_files) {
    std::ofstream out(fs::path(windows) / file, std::ios::binary);
    out << text;
  }
  std::vector<std::string> args{"--headless", "--script", script_path, "--shots",
                                pair.native_shots};
  args.insert(args.end(), words.begin(), words.end());
  pair.native = testing_support::run_program(args, native, {first_card});
  std::vector<std::string> windows_args{"--headless", "--script", windows_path(script_path),
                                        "--shots", windows_path(pair.windows_shots)};
  windows_args.insert(windows_args.end(), words.begin(), words.end());
  pair.windows = run_windows(windows_build + "/quintral.exe", windows_args, windows, {first_card});
  return pair;
}

// Both runs ended as a quit ends, printed the same, took the same pictures byte for byte, and the
// Windows run left the user's files and Windows' temporary folder as they were.
void expect_same_runs(const Pair& pair, const std::set<std::string>& temporary_before) {
  ASSERT_EQ(pair.native.status, 0) << pair.native.err;
  EXPECT_EQ(pair.windows.status, 0) << pair.windows.err;
  EXPECT_EQ(unix_lines(pair.windows.out), pair.native.out);
  const auto lines = testing_support::split_lines(pair.native.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), issue_caption);

  const std::vector<std::string> shots = testing_support::names_in(pair.native_shots);
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(testing_support::names_in(pair.windows_shots), shots);
  std::vector<std::string> different;
  for (const std::string& shot : shots)
    if (file_text(fs::path(pair.native_shots) / shot) !=
        file_text(fs::path(pair.windows_shots) / shot))
      different.push_back(shot);
  EXPECT_EQ(different, std::vector<std::string>{})
      << "pictures that differ from the native reader's";

  std::vector<std::string> expected{"quintra2.dat"};
  for (const auto& [file, text] : users_files) {
    expected.push_back(file);
    EXPECT_EQ(file_text(fs::path(pair.windows_work) / file), text) << file << " was changed";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing_support::names_in(pair.windows_work), expected)
      << "files left beside the issue";
  EXPECT_EQ(windows_temporary_names(), temporary_before)
      << "working folders left in Windows' temporary folder";
}

TEST(WindowsReader, TheReadmeScriptShotsAreTheNativeReadersByteForByte) {
  SKIP_WITHOUT(why_no_windows_reader());
  const auto before = windows_temporary_names();
  const Pair pair =
      run_both("windows-readme",
               file_text(std::string(QUINTRAL_SOURCE_DIR) + "/tools/screenshots/script.txt"), {});
  expect_same_runs(pair, before);
}

TEST(WindowsReader, TheWholeIssueTourShotsAreTheNativeReadersByteForByte) {
  SKIP_WITHOUT(why_no_windows_reader());
  const auto before = windows_temporary_names();
  const tour::Issue issue = tour::read_issue(fs::path(QUINTRAL_SOURCE_DIR) / "content");
  const tour::LinkFace face =
      tour::read_link_face(fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "FONTN1.PCX");
  const Pair pair = run_both("windows-tour", tour::make_script(issue, face, {}), {"NOSOUND"});
  expect_same_runs(pair, before);
}

// The text-mode set-up with its keys from a pipe, as a script gives them: the same menus, the
// same end and the same status as the native reader's, whatever the keys.
TEST(WindowsReader, TheSetUpTakesItsKeysFromAPipeAsTheNativeReader) {
  SKIP_WITHOUT(why_no_windows_reader());
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {{"abort", "0"}, {"no-sound", "7"}, {"input-ends", "1\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string native =
        testing_support::make_scratch_directory(std::string("windows-setup-native-") + c.name);
    const std::string windows =
        testing_support::make_scratch_directory(std::string("windows-setup-windows-") + c.name);
    testing_support::copy_issue(native);
    testing_support::copy_issue(windows);
    const ProgramResult expected =
        testing_support::run_program({"--headless", "SETUP"}, native, {}, c.keys);
    const ProgramResult got = run_windows(windows_build + "/quintral.exe", {"--headless", "SETUP"},
                                          windows, {}, 120, c.keys);
    EXPECT_EQ(got.status, expected.status) << got.err;
    EXPECT_EQ(unix_lines(got.out), expected.out);
    EXPECT_EQ(unix_lines(got.err), expected.err);
    EXPECT_EQ(testing_support::names_in(windows), testing_support::names_in(native));
  }
}

// --- Windows' own runs: the window, the zip, the installer -------------------------------------

void pause_for(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A program of the Windows build in a window under a virtual X server with a window manager:
// the window of that name comes up, then act() gives it input; the run's status and output.
struct WindowRun {
  int status = -1;
  std::string out, err;
};
WindowRun run_in_window(const std::string& exe, const std::vector<std::string>& arguments,
                        const std::string& window_name, const std::string& directory,
                        const std::function<void(testing_support::XClient&, unsigned long)>& act) {
  WindowRun run;
  testing_support::VirtualX x(1280, 1024);
  if (!x.ok()) {
    ADD_FAILURE() << "no virtual X server could start (" << x.why() << ")";
    return run;
  }
  testing_support::WindowManager manager(x);
  if (!manager.ok()) {
    ADD_FAILURE() << "the window manager could not start (" << manager.why() << ")";
    return run;
  }
  testing_support::XClient client(x.display());
  const std::string files = testing_support::make_scratch_directory("window-run-files");
  std::vector<std::string> argv{wine_run, wine_prefix, exe};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The reader's environment in a window, but for SDL's video driver: Windows' own, which Wine
  // shows on the X server.
  std::vector<std::string> environment = x.reader_environment();
  for (std::string& setting : environment)
    if (setting.rfind("SDL_VIDEODRIVER=", 0) == 0) setting = "SDL_VIDEODRIVER=";
  testing_support::Background program(argv, directory, environment, files + "/out.txt",
                                      files + "/err.txt");
  // Wine's first window on a display takes a while.
  const unsigned long id = client.wait_for_window(program, 120, window_name);
  if (id == 0) {
    ADD_FAILURE() << "the window " << window_name
                  << " never appeared; standard error: " << file_text(files + "/err.txt");
    return run;
  }
  client.focus(id);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  act(client, id);
  run.status = program.wait(120);
  run.out = unix_lines(file_text(files + "/out.txt"));
  run.err = file_text(files + "/err.txt");
  return run;
}

// The window at --scale 1 (640x480) shows a headless shot when its pixels are the shot's colours.
// Waits at most seconds for it; whether it came.
bool window_comes_to_show(testing_support::XClient& client, unsigned long id,
                          const std::string& shot, double seconds) {
  const testing_support::ReadPng png = testing_support::read_png(shot);
  if (!png.ok || png.width != 640 || png.height != 480) {
    ADD_FAILURE() << "the headless run took no 640x480 shot " << shot;
    return false;
  }
  std::vector<std::uint32_t> want;
  for (const std::uint8_t index : png.pixels) {
    const std::size_t i = 3u * index;
    want.push_back(static_cast<std::uint32_t>(png.palette[i] << 16 | png.palette[i + 1] << 8 |
                                              png.palette[i + 2]));
  }
  const auto start = std::chrono::steady_clock::now();
  long closest = -1;
  std::vector<std::uint32_t> seen;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    seen = client.pixels(id, 0, 0, 640, 480);
    if (seen == want) return true;
    if (seen.size() == want.size()) {
      long wrong = 0;
      for (std::size_t i = 0; i < want.size(); ++i) wrong += seen[i] != want[i];
      if (closest < 0 || wrong < closest) closest = wrong;
    }
    pause_for(50);
  }
  ADD_FAILURE() << "the window never showed " << shot << ": "
                << (closest < 0 ? "its pixels could not be read"
                                : std::to_string(closest) + " pixels differ at best");
  return false;
}

TEST(WindowsReader, TheWindowTakesKeysAndAClickAndEndsThroughTheQuitDialog) {
  SKIP_WITHOUT(why_no_windows_reader());
  // The steps headless first, for the pictures the window must come to show: two keys end the
  // intro (the first page, the pointer on the section menu), a click there opens the second
  // section (its list of three), Esc in the list asks whether to quit, "y" answers.
  const std::string headless = testing_support::make_scratch_directory("windows-window-headless");
  testing_support::copy_issue(headless);
  const std::string steps =
      "move 560 25\nwait 200\nshot first.png\nclick left 560 25\nwait 1500\nshot list.png\n"
      "key Esc\nwait 1000\nshot quit.png\nkey y\n";
  const auto expected = testing_support::run_program(
      {"--headless", "--script",
       testing_support::write_script("windows-window", tour::skip_intro_script() + steps),
       "--shots", headless, "NOSOUND"},
      headless);
  ASSERT_EQ(expected.status, 0) << expected.err;

  const std::string dir = testing_support::make_scratch_directory("windows-window");
  testing_support::copy_issue(dir);
  const WindowRun run =
      run_in_window(windows_build + "/quintral.exe", {"--scale", "1", "NOSOUND"}, "Quintral", dir,
                    [&](testing_support::XClient& client, unsigned long id) {
                      client.tap("space");
                      pause_for(300);
                      client.tap("space");
                      // The pointer to the section menu once the reader reads the mouse, as in the
                      // headless run.
                      pause_for(1000);
                      client.move(id, 550, 35);
                      pause_for(100);
                      client.move(id, 560, 25);
                      ASSERT_TRUE(window_comes_to_show(client, id, headless + "/first.png", 60))
                          << "the first page never came";
                      client.instant_click(1);
                      ASSERT_TRUE(window_comes_to_show(client, id, headless + "/list.png", 30))
                          << "the click opened no list";
                      client.tap("Escape");
                      ASSERT_TRUE(window_comes_to_show(client, id, headless + "/quit.png", 30))
                          << "Esc asked nothing";
                      client.tap("y");
                    });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected.out);
  const auto lines = testing_support::split_lines(run.out);
  ASSERT_FALSE(lines.empty()) << run.err;
  EXPECT_EQ(lines.back(), issue_caption);
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
}

TEST(WindowsBuild, AWindowOfTheBuildUnderWineTakesKeysAndAClick) {
  SKIP_WITHOUT(why_no_windows_build());
  const std::string dir = testing_support::make_scratch_directory("windows-probe-window");
  const WindowRun run =
      run_in_window(windows_build + "/window_probe.exe", {"--window"}, "Quintral probe", dir,
                    [](testing_support::XClient& client, unsigned long id) {
                      client.tap("space");
                      pause_for(200);
                      client.move(id, 100, 120);
                      pause_for(200);
                      client.instant_click(1);
                      pause_for(200);
                      client.tap("Escape");
                    });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "key Space\nclick 100 120\nkey Escape\n");
}

// The zip unpacked and the program run from its folder; the installer run silently for the
// current user, the program run from where it installed it, the Start menu's entry and the
// uninstaller's listing there, then the uninstaller run silently, which takes all of it away.
// check(exe, folder) runs the installed program, from a folder of its own.
void check_zip_and_installer(
    const std::string& zip, const std::string& setup,
    const std::function<void(const std::string& exe, const std::string& folder)>& check) {
  const std::vector<std::string> files{"COPYRIGHT.txt", "README.txt", "quintra2.dat",
                                       "quintral.exe"};
  {
    SCOPED_TRACE("the zip");
    const std::string unpacked = testing_support::make_scratch_directory("windows-zip");
    const auto unzip = testing_support::run_command(
        {QUINTRAL_CMAKE, "-E", "chdir", unpacked, QUINTRAL_CMAKE, "-E", "tar", "xf", zip});
    ASSERT_EQ(unzip.status, 0) << unzip.err;
    ASSERT_EQ(testing_support::names_in(unpacked), std::vector<std::string>{"Quintral"});
    EXPECT_EQ(testing_support::names_in(fs::path(unpacked) / "Quintral"), files);
    check(windows_path(fs::path(unpacked) / "Quintral" / "quintral.exe"),
          testing_support::make_scratch_directory("windows-zip-run"));
  }
  SCOPED_TRACE("the installer");
  const fs::path users = fs::path(wine_prefix) / "drive_c" / "users";
  const auto installed_folders = [&] {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& user : fs::directory_iterator(users, error))
      if (fs::exists(user.path() / "AppData/Local/Programs/Quintral"))
        found.push_back(user.path() / "AppData/Local/Programs/Quintral");
    return found;
  };
  const auto start_menu_entries = [&] {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& user : fs::directory_iterator(users, error))
      if (fs::exists(user.path() /
                     "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quintral.lnk"))
        found.push_back(user.path() /
                        "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quintral.lnk");
    return found;
  };
  const std::string uninstall_key =
      "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quintral";
  const std::string here = testing_support::make_scratch_directory("windows-installer");
  const auto installed = run_windows(setup, {"/S"}, here);
  ASSERT_EQ(installed.status, 0) << installed.err;
  const std::vector<fs::path> folders = installed_folders();
  ASSERT_EQ(folders.size(), 1u) << "the installer put no Quintral in %LOCALAPPDATA%\\Programs";
  std::vector<std::string> with_uninstaller = files;
  with_uninstaller.push_back("uninstall.exe");
  std::sort(with_uninstaller.begin(), with_uninstaller.end());
  EXPECT_EQ(testing_support::names_in(folders[0]), with_uninstaller);
  EXPECT_EQ(start_menu_entries().size(), 1u) << "no Start-menu entry";
  const auto listed =
      run_windows("reg", {"query", uninstall_key, "/v", "QuietUninstallString"}, here);
  EXPECT_EQ(listed.status, 0) << "the uninstaller is not listed: " << listed.err;
  EXPECT_NE(listed.out.find("uninstall.exe\" /CurrentUser /S"), std::string::npos) << listed.out;
  check(windows_path(folders[0] / "quintral.exe"),
        testing_support::make_scratch_directory("windows-installed-run"));

  // _?= runs the uninstaller where it is (not from a copy in the temporary folder), to its end:
  // it cannot take itself away then.
  const auto removed = run_windows(windows_path(folders[0] / "uninstall.exe"),
                                   {"/S", "_?=" + windows_path(folders[0])}, here);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(testing_support::names_in(folders[0]), std::vector<std::string>{"uninstall.exe"});
  EXPECT_EQ(start_menu_entries().size(), 0u) << "the Start-menu entry was left";
  EXPECT_NE(run_windows("reg", {"query", uninstall_key}, here).status, 0)
      << "the uninstaller's listing was left";
  fs::remove_all(folders[0]);
}

TEST(WindowsBuild, TheStandInsZipAndInstallerInstallRunAndUninstall) {
  SKIP_WITHOUT(why_no_windows_build());
  const std::string stand_in = windows_build + "/tests/stand-in";
  check_zip_and_installer(stand_in + "/quintral-windows.zip", stand_in + "/quintral-setup.exe",
                          [](const std::string& exe, const std::string& folder) {
                            const auto run = run_windows(exe, {"--headless"}, folder);
                            EXPECT_EQ(run.status, 0) << run.err;
                            EXPECT_EQ(unix_lines(run.out).rfind("window_probe: SDL ", 0), 0u)
                                << run.out;
                          });
}

// The reader unzipped or installed finds its issue beside itself, started from another folder.
TEST(WindowsReader, TheZipAndTheInstallerGiveAReaderThatFindsItsIssue) {
  SKIP_WITHOUT(why_no_windows_reader());
  const std::string script = testing_support::write_script(
      "windows-package", tour::skip_intro_script() + testing_support::quit_from_first_page);
  check_zip_and_installer(
      windows_build + "/quintral-windows.zip", windows_build + "/quintral-setup.exe",
      [&](const std::string& exe, const std::string& folder) {
        const auto run =
            run_windows(exe, {"--headless", "--script", windows_path(script), "NOSOUND"}, folder);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto lines = testing_support::split_lines(unix_lines(run.out));
        ASSERT_FALSE(lines.empty()) << run.err;
        EXPECT_EQ(lines.back(), issue_caption);
        EXPECT_EQ(testing_support::names_in(folder), std::vector<std::string>{});
      });
}

// The reader alone in a folder named in several scripts, started from another: with no issue in
// either, it looks in the user's own place (%LOCALAPPDATA%\Quintral) and reads the issue there;
// with none there either, it says every place it looked in. Its own path and its script's, in
// those letters, reach it whole.
TEST(WindowsReader, WithoutAnIssueBesideItTheReaderReadsTheUsersOwnCopy) {
  SKIP_WITHOUT(why_no_windows_reader());
  const fs::path alone =
      fs::path(testing_support::make_scratch_directory("windows-alone")) / "Zoë Лето 日本";
  fs::create_directories(alone);
  const std::string started_in =
      testing_support::make_scratch_directory("windows-alone-started-in");
  fs::copy_file(windows_build + "/quintral.exe", alone / "quintral.exe");
  const std::string exe = (alone / "quintral.exe").string();
  const fs::path script = alone / "script.txt";
  std::ofstream(script) << tour::skip_intro_script() + testing_support::quit_from_first_page;
  const std::vector<std::string> words{"--headless", "--script", windows_path(script), "NOSOUND"};

  const ProgramResult missing = run_windows(exe, words, started_in);
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.err.find(safe_text::printable(windows_path(alone / "quintra2.dat"))),
            std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("\\AppData\\Local\\Quintral\\quintra2.dat"), std::string::npos)
      << missing.err;

  std::vector<fs::path> copies;
  std::error_code error;
  for (const auto& user :
       fs::directory_iterator(fs::path(wine_prefix) / "drive_c" / "users", error)) {
    if (user.path().filename() == "Public" || !fs::is_directory(user.path() / "AppData" / "Local"))
      continue;
    const fs::path own = user.path() / "AppData" / "Local" / "Quintral";
    fs::remove_all(own);  // the test prefix's own, left by a run of this test that was killed
    fs::create_directories(own);
    testing_support::copy_issue(own.string());
    copies.push_back(own);
  }
  ASSERT_FALSE(copies.empty()) << "no user's folder in the Wine prefix";
  const ProgramResult found = run_windows(exe, words, started_in);
  for (const fs::path& own : copies) fs::remove_all(own);
  EXPECT_EQ(found.status, 0) << found.err;
  const auto lines = testing_support::split_lines(unix_lines(found.out));
  ASSERT_FALSE(lines.empty()) << found.err;
  EXPECT_EQ(lines.back(), issue_caption);
  EXPECT_EQ(testing_support::names_in(started_in), std::vector<std::string>{});
}

}  // namespace
