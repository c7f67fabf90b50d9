// Where a run begins: host options taken off the command line, refused with a usage hint when
// bad, the program's end turned into the exit status, and the run time's failures reported on
// standard error once the host is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/hosts/launcher/host_options.h"
#include "platform/hosts/launcher/run.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"

namespace {

using testing_support::file_text;
using testing_support::make_scratch_directory;

// Runs platform_run inside the test process with tiny programs and checks what comes back: exit
// status, standard output and standard error. run() builds the argument list, captures both
// streams and returns an Outcome. Since platform_run takes a plain function pointer, which can
// carry no captures, the programs leave what they saw in namespace-level variables through
// record(). Tests that look at runs set it to 0 first, so that an earlier test's count cannot leak
// in.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs platform_run in this process with the arguments after the program name, in a folder
// that holds the shipped issue (the run checks it before the program starts).
Outcome run(std::vector<std::string> arguments, void (*program)()) {
  const std::string here = make_scratch_directory("run-here");
  testing_support::copy_issue(here);
  // A named object, so that it lives until run returns; a temporary would be gone before
  // platform_run is called.
  const testing_support::InDirectory in_here(here);
  std::vector<char*> argv;
  // A string of its own rather than a literal, because argv holds char* and a literal is const.
  std::string name = "quintral";
  argv.push_back(name.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  // Like main's argv, the list ends in a null pointer that the count leaves out: for "--help"
  // there are three entries and the count passed below is 2.
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  // gtest allows one capture of each stream at a time, so both must be fetched again before the
  // next call of run.
  testing::internal::CaptureStderr();
  const int status = platform_run(static_cast<int>(argv.size() - 1), argv.data(), program);
  Outcome o{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return o;
}

// What the tiny programs saw.
int runs = 0;
// These keep the values of the last program that called record(), so they mean something only
// after a run that reached its program.
std::vector<std::string> seen_words;
bool seen_headless = false;
std::string seen_audio_out, seen_shots;

// Called first in the programs that use it, so the values are taken while the host is up and are
// kept even when the program then leaves by an exception.
void record() {
  ++runs;
  seen_words = machine::command_words();
  seen_headless = machine::headless_run();
  seen_audio_out = machine::audio_out_path();
  seen_shots = machine::shots_directory();
}
void returns() { record(); }
void ends_with_5() {
  record();
  throw machine::ProgramEnd{5};
}
// Unlike ProgramEnd this carries a text and no status: the run is expected to print the text and
// end with 3.
void fails_in_run_time() {
  record();
  throw machine::RunTimeFailure("cannot open foo.txt: gone");
}
void throws_std() {
  record();
  throw std::runtime_error("out of luck");
}
// The loop has no exit and no break handler is installed, so control can leave only through
// idle().
void polls_forever() {
  record();
  for (;;) machine::idle();
}
// The printed line counts as the program's own message, so the run is expected to add nothing on
// standard error.
void says_why_and_ends_with_1() {
  record();
  dos_print_line("Pic header load error.");
  throw machine::ProgramEnd{1};
}
// A picture that is not there, and the program's end with an empty line.
void fails_without_a_word() {
  record();
  std::int16_t width = 0, height = 0, colours = 0;
  PaletteText palette{};
  // The result is not looked at; the failed lookup itself is what the run has to remember. The
  // empty line printed next does not count as a message, so the run reports this failure with
  // status 1.
  svga_pcx_info("missing.pcx", width, height, colours, palette);
  dos_print_line("");
  throw machine::ProgramEnd{1};
}
// Returns normally, yet the reported failure alone must turn the status into 3.
void reports_a_failure_and_returns() {
  record();
  machine::report_failure("cannot write the picture x.png: No space left on device");
}
void end_with_9() { throw machine::ProgramEnd{9}; }
void installs_break_handler_and_polls() {
  record();
  dos_set_break_handler(end_with_9);
  for (;;) machine::idle();
}

// Host options and words are mixed on purpose. A value may follow as the next argument (--shots)
// or after an equals sign (--audio-out=). The "--" itself is dropped and what follows it is a word
// even with dashes, which leaves setup, NOSOUND and --not-an-option in their order.
TEST(PlatformRun, HostOptionsAreTakenOffAndTheRestIsTheProgramsCommandLine) {
  const std::string dir = make_scratch_directory("run-words");
  runs = 0;
  const auto o =
      run({"--headless", "setup", "--shots", dir, "NOSOUND", "--audio-out=" + dir + "/m.wav",
           "--machine", "mouse=0", "--", "--not-an-option"},
          returns);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen_words, (std::vector<std::string>{"setup", "NOSOUND", "--not-an-option"}));
  EXPECT_TRUE(seen_headless);
  EXPECT_EQ(seen_shots, dir);
  EXPECT_EQ(seen_audio_out, dir + "/m.wav");
  EXPECT_EQ(machine::profile().mouse, 0);
  // The program plays nothing, but the file asked for must still be there.
  EXPECT_TRUE(std::filesystem::exists(dir + "/m.wav"));
}

TEST(PlatformRun, HelpAndVersionAnswerWithoutRunningTheProgram) {
  runs = 0;
  for (const char* version : {"--version", "-V"}) {
    const auto o = run({version, "--headless"}, returns);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "quintral " QUINTRAL_VERSION "\n") << version;
    EXPECT_EQ(o.err, "");
  }
  const auto help = run({"--help"}, returns);
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this is a "begins with" test.
  EXPECT_EQ(help.out.rfind("Usage: quintral [host options] [words]\n", 0), 0u);
  for (const char* option :
       {"--issue", "--headless", "--script", "--shots", "--audio-out", "--machine", "--trace",
        "--scale", "--fullscreen", "--help", "-h", "-?", "--version", "-V"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The short names, as programs commonly take them; without a window or music.
  for (const char* short_help : {"-h", "-?"}) {
    const auto o = run({short_help}, returns);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, help.out) << short_help;
  }
  // Has to stand before the next run, which does reach the program and raises the count.
  EXPECT_EQ(runs, 0);
  // After -- they are the program's words.
  const auto words = run({"--headless", "--", "-h", "-V"}, returns);
  EXPECT_EQ(words.status, 0);
  EXPECT_EQ(seen_words, (std::vector<std::string>{"-h", "-V"}));
}

// Standard error is compared whole: the prefix, one line naming the fault, then the hint.
TEST(PlatformRun, ABadOptionIsOneLineAndAHintWithStatus2) {
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  };
  // A line break inside an option is shown as the four characters \x0A, which keeps the report on
  // one line. 0 and 9 lie just outside the range 1..8, and "2x" shows that the whole value must be
  // a number. The last two cases leave --headless out because its absence is the fault.
  const Case cases[] = {
      {{"--headless", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--headless", "--frob\nnicate"}, "unknown option '--frob\\x0Anicate'"},
      {{"--headless", "--script"}, "option '--script' needs a value"},
      {{"--headless", "--shots="}, "option '--shots' needs a value"},
      {{"--headless=yes"}, "option '--headless' takes no value"},
      {{"--scale", "0"}, "option '--scale' needs a whole number 1..8, not '0'"},
      {{"--scale", "9"}, "option '--scale' needs a whole number 1..8, not '9'"},
      {{"--scale", "2x"}, "option '--scale' needs a whole number 1..8, not '2x'"},
      {{"--headless", "--machine", "chipset=banana"},
       "machine setting 'chipset=banana' needs a number in 0..255"},
      {{"--headless", "--machine", "colour=1"}, "unknown machine setting 'colour'"},
      {{"--script", "tour.txt"}, "option '--script' needs --headless"},
      {{"--audio-out", "m.wav"}, "option '--audio-out' needs --headless"},
  };
  runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto o = run(c.arguments, returns);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("quintral: ") + c.line + "\nTry 'quintral --help'.\n");
  }
  EXPECT_EQ(runs, 0);
}

TEST(PlatformRun, ABadScriptStopsTheRunBeforeItBegins) {
  const std::string dir = make_scratch_directory("run-bad-script");
  std::ofstream(dir + "/tour.txt") << "wait 10\njump 3\n";
  runs = 0;
  auto o = run({"--headless", "--script", dir + "/tour.txt"}, returns);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "quintral: " + dir + "/tour.txt:2: unknown command 'jump'\n");
  o = run({"--headless", "--script", dir + "/none.txt"}, returns);
  EXPECT_EQ(o.status, 2);
  // Only the beginning is compared; the text after the path is left open.
  EXPECT_EQ(o.err.rfind("quintral: cannot read the script " + dir + "/none.txt", 0), 0u) << o.err;
  EXPECT_EQ(runs, 0);
}

TEST(PlatformRun, TheEndOfTheProgramGivesTheExitStatus) {
  struct Case {
    void (*program)();
    int status;
    const char* err;
  };
  // A ProgramEnd keeps its own status, while failures reported or thrown as other exceptions give
  // 3. Standard error stays empty for a clean return and for a program that has printed its own
  // reason.
  const Case cases[] = {
      {returns, 0, ""},
      // A failure that the program ends on without a word of its own says what failed.
      {ends_with_5, 5, "quintral: the run ended with status 5 and no message\n"},
      {says_why_and_ends_with_1, 1, ""},
      {fails_without_a_word, 1, "quintral: cannot read the picture missing.pcx: file not found\n"},
      {reports_a_failure_and_returns, 3,
       "quintral: cannot write the picture x.png: No space left on device\n"},
      {fails_in_run_time, 3, "quintral: cannot open foo.txt: gone\n"},
      {throws_std, 3, "quintral: out of luck\n"},
      {polls_forever, 3,
       "quintral: the program did not end within 30 minutes after its window was closed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const auto o = run({"--headless"}, c.program);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
}

// The close in the script calls end_with_9, whose ProgramEnd leaves through the polling loop.
// Nothing was printed, so the line about a missing message is expected too.
TEST(PlatformRun, TheScriptsCloseRunsTheBreakHandlerAndTheTraceIsWritten) {
  const std::string dir = make_scratch_directory("run-close");
  std::ofstream(dir + "/tour.txt") << "wait 100\nclose\n";
  const auto o = run({"--headless", "--script", dir + "/tour.txt", "--trace", dir + "/trace.txt"},
                     installs_break_handler_and_polls);
  EXPECT_EQ(o.status, 9);
  EXPECT_EQ(o.err, "quintral: the run ended with status 9 and no message\n");
  EXPECT_DOUBLE_EQ(machine::now(), 0.0);  // the host is gone
  std::ifstream trace(dir + "/trace.txt");
  std::string first;
  // Only the first line is compared: the handler is installed before the first idle(), so its
  // entry carries time 0.000.
  std::getline(trace, first);
  EXPECT_EQ(first, "0.000 dos_set_break_handler 1");
}

// Draws every key it reads and the time it read it at, until the window is closed.
void end_with_0() { throw machine::ProgramEnd{0}; }
void draws_keys() {
  dos_set_break_handler(end_with_0);
  machine::set_video_mode(machine::VideoMode::vga320x200);
  // A continue still runs the step of the loop, so empty reads move the column as well. The place
  // of a key therefore also records how many reads came before it.
  for (int x = 0;; x = (x + 1) % 320) {
    const std::string key = dos_read_key();
    // back() on an empty string is undefined, so this check must come first.
    if (key.empty()) continue;
    machine::display().pixels[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(key.back());
    // 320 + x is the same column one row down. It holds the milliseconds modulo 256: at 0.5 s that
    // is 500 % 256 = 244.
    machine::display().pixels[static_cast<std::size_t>(320 + x)] =
        static_cast<std::uint8_t>(static_cast<long>(machine::now() * 1000.0) % 256);
    machine::display().changed = true;
  }
}

TEST(PlatformRun, AHeadlessRunIsTheSameEveryTime) {
  const std::string dir = make_scratch_directory("run-same");
  std::ofstream(dir + "/tour.txt") << "wait 40\nkey a\nwait 17\nkeydown Down\nwait 900\n"
                                      "keyup Down\nwait 100\nshot s.png\n";
  std::string first_shot, first_trace;
  for (int run_number = 0; run_number < 2; ++run_number) {
    // Each run writes to its own places, such as 0/s.png and 0.trace, so the second cannot be
    // compared with files the first left behind.
    const std::string shots = dir + "/" + std::to_string(run_number);
    const auto o = run({"--headless", "--script", dir + "/tour.txt", "--shots", shots, "--trace",
                        shots + ".trace"},
                       draws_keys);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string shot = file_text(shots + "/s.png");
    const std::string trace = file_text(shots + ".trace");
    // Two empty texts would be equal, so emptiness has to fail before the comparison.
    ASSERT_FALSE(shot.empty());
    ASSERT_FALSE(trace.empty());
    if (run_number == 0) {
      first_shot = shot;
      first_trace = trace;
    } else {
      EXPECT_EQ(shot, first_shot);
      EXPECT_EQ(trace, first_trace);
    }
  }
}

using testing_support::ScopedEnvironment;

// The line names what failed: the X display that cannot be reached, the video driver asked for
// that SDL does not have.
TEST(PlatformRun, WithoutADisplayTheWindowHostSaysSoInOneLineWithStatus3) {
  struct Case {
    const char* driver;
    const char* display;
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, nullptr, "no display found: DISPLAY and WAYLAND_DISPLAY are not set"},
      {"no-such-driver", nullptr,
       "the no-such-driver video driver cannot start (no-such-driver not available); "
       "SDL_VIDEODRIVER=x11 "
       "chooses another"},
      {nullptr, ":4242", "the X display :4242 (DISPLAY) cannot be reached"},
      {"x11", ":4242", "the X display :4242 (DISPLAY) cannot be reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver != nullptr ? c.driver : c.display != nullptr ? c.display : "nothing");
    // Made anew for each case and before the run, which reads these variables when it looks for a
    // display.
    ScopedEnvironment environment;
    environment.set("SDL_VIDEODRIVER", c.driver);
    environment.set("DISPLAY", c.display);
    environment.set("WAYLAND_DISPLAY", nullptr);
    // Wayland clients look for their socket in this folder, so a desktop session on the testing
    // machine cannot be picked up.
    environment.set("XDG_RUNTIME_DIR", "/nonexistent");
    runs = 0;
    // Without --headless the run has to open a window, and it must fail before the program is
    // called.
    const auto o = run({}, returns);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(o.err,
              std::string("quintral: cannot open a window: ") + c.reason + "; try --headless\n");
  }
}

}  // namespace
