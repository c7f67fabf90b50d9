// Ctrl+C, Ctrl+\\, SIGTERM, SIGHUP and every other signal that ends a process by default sent to a
// running reader. On the text screen (the sound set-up menu waiting for a key on a terminal) the
// run ends at once by that signal, with the terminal put back and its private folder gone. With
// the window open (the window host on SDL's dummy drivers) the signal is a close: the shutdown
// runs as after an answered quit. A closed output pipe ends the run with one line; a killed run's
// folder is removed by the next start, and its trace holds every call up to the kill.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::make_scratch_directory;
using testing_support::names_in;
using testing_support::Terminal;

const std::string& report = testing_support::startup_report;

struct SignalCase {
  const char* name;
  int signal;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class OnTheTextScreen : public ::testing::TestWithParam<SignalCase> {};

TEST_P(OnTheTextScreen, TheRunEndsByTheSignalWithTheTerminalPutBackAndNothingLeft) {
  const SignalCase& c = GetParam();
  const std::string base = make_scratch_directory(std::string("signal-text-") + c.name);
  const std::string start = base + "/start", tmp = base + "/tmp";
  fs::create_directories(start);
  fs::create_directories(tmp);
  testing_support::copy_issue(base);
  Terminal terminal;
  ASSERT_GE(terminal.terminal, 0) << "no pseudo-terminal";
  ASSERT_TRUE(terminal.line_mode());

  testing_support::Launch launch;
  launch.arguments = {"--headless", "--issue", base + "/quintra2.dat", "SETUP"};
  launch.directory = start;
  launch.environment = {"TMPDIR=" + tmp};
  launch.input_fd = terminal.terminal;
  testing_support::RunningProgram reader(launch);
  ASSERT_TRUE(reader.wait_for_output("0) Abort\n", 60)) << reader.out();
  // Waiting for a key: the terminal is in raw mode, and the run works in a private folder.
  ASSERT_TRUE(reader.wait_until([&] { return !terminal.line_mode(); }, 60));
  const auto made = names_in(tmp);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].rfind("quintral-", 0), 0u) << made[0];
  struct stat info {};
  ASSERT_EQ(::stat((tmp + "/" + made[0]).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The issue is read where it is: the folder holds the working files only.
  EXPECT_TRUE(names_in(tmp + "/" + made[0]).empty());

  // Ctrl+\ ends it as it would have ended without a handler, without its core.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  reader.send(c.signal);
  const auto result = reader.finish(60);
  EXPECT_FALSE(result.killed);
  EXPECT_EQ(result.signal, c.signal);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(terminal.line_mode());
  EXPECT_TRUE(names_in(tmp).empty());
  EXPECT_TRUE(names_in(start).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, OnTheTextScreen,
    ::testing::Values(SignalCase{"ctrl_c", SIGINT}, SignalCase{"quit", SIGQUIT},
                      SignalCase{"term", SIGTERM}, SignalCase{"hangup", SIGHUP},
                      // Every other signal whose default ends the process.
                      SignalCase{"user1", SIGUSR1}, SignalCase{"user2", SIGUSR2},
                      SignalCase{"alarm", SIGALRM}, SignalCase{"virtual_alarm", SIGVTALRM},
                      SignalCase{"profile", SIGPROF}, SignalCase{"file_size", SIGXFSZ},
                      SignalCase{"cpu_time", SIGXCPU}, SignalCase{"poll", SIGPOLL},
                      SignalCase{"power", SIGPWR}, SignalCase{"real_time", SIGRTMIN + 3}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

class WithTheWindowOpen : public ::testing::TestWithParam<SignalCase> {};

// True once the file holds the text; reads on from where it stopped.
class FileWatch {
 public:
  FileWatch(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}
  bool found() {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::string piece(1 << 16, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
      const auto got = static_cast<std::size_t>(in.gcount());
      read_ += got;
      tail_ += piece.substr(0, got);
      if (tail_.find(text_) != std::string::npos) return true;
      tail_.erase(0, tail_.size() > text_.size() ? tail_.size() - text_.size() : 0);
    }
    return false;
  }

 private:
  std::string path_, text_, tail_;
  std::size_t read_ = 0;
};

TEST_P(WithTheWindowOpen, TheSignalClosesTheRunThroughTheShutdown) {
  const SignalCase& c = GetParam();
  const std::string base = make_scratch_directory(std::string("signal-window-") + c.name);
  const std::string start = base + "/start", tmp = base + "/tmp";
  fs::create_directories(start);
  fs::create_directories(tmp);
  testing_support::copy_issue(start);

  testing_support::Launch launch;
  launch.arguments = {"--trace", base + "/trace.txt"};
  launch.directory = start;
  launch.environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "BLASTER=T6",
                        "TMPDIR=" + tmp};
  testing_support::RunningProgram reader(launch);
  // The break handler is set once the graphics mode is: from then on a signal is a close.
  FileWatch handler_set(base + "/trace.txt", "dos_set_break_handler 1\n");
  ASSERT_TRUE(reader.wait_until([&] { return handler_set.found(); }, 60)) << reader.out();
  reader.send(c.signal);
  const auto result = reader.finish(120);
  EXPECT_FALSE(result.killed);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind(report, 0), 0u) << result.out;
  EXPECT_EQ(names_in(start), std::vector<std::string>{"quintra2.dat"});
  EXPECT_TRUE(names_in(tmp).empty());
  // The shutdown ran in the intro, at the signal: the interface that follows the intro was never
  // loaded.
  FileWatch shutdown_ran(base + "/trace.txt", "dos_set_break_handler 0\n");
  EXPECT_TRUE(shutdown_ran.found());
  FileWatch interface_loaded(base + "/trace.txt", "svga_pcx_draw 1 0 0 \"quin2ms1.pcx\"");
  EXPECT_FALSE(interface_loaded.found());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WithTheWindowOpen,
    ::testing::Values(SignalCase{"ctrl_c", SIGINT}, SignalCase{"quit", SIGQUIT},
                      SignalCase{"term", SIGTERM}, SignalCase{"user1", SIGUSR1},
                      SignalCase{"alarm", SIGALRM}, SignalCase{"file_size", SIGXFSZ}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

TEST(Signals, AClosedOutputPipeEndsTheRunWithOneLineAndNothingLeft) {
  const std::string base = make_scratch_directory("signal-pipe");
  const std::string start = base + "/start", tmp = base + "/tmp", keys = base + "/keys",
                    gone = base + "/gone";
  fs::create_directories(start);
  fs::create_directories(tmp);
  testing_support::copy_issue(base);
  ASSERT_EQ(::mkfifo(keys.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(gone.c_str(), 0600), 0);
  // As `quintral ... | head -1` in a shell: the reader's status and standard error come back.
  // However fast the run, the reader writes once more after the pipe has closed: it waits in the
  // set-up menu for its key, which comes only once head has read its line and the pipe's last
  // reader is gone (a menu line written after that ends the run as well); the key 7 chooses no
  // sound, and the headless host then closes the window, so the caption is written. The reader
  // opens its key pipe for reading and writing, so that the key's writer never waits for it.
  testing_support::Launch launch;
  launch.binary = "/bin/bash";
  launch.arguments = {"-c", "exec 3>&1; { " + std::string(QUINTRAL_BINARY) +
                                " --headless --issue " + base + "/quintra2.dat SETUP 0<>" + keys +
                                "; echo \"status $?\" >&3; } | { head -1; "
                                "exec 0<&-; echo >" +
                                gone + "; } & read <" + gone + "; echo 7 1<>" + keys + "; wait"};
  launch.directory = start;
  launch.environment = {"TMPDIR=" + tmp};
  const auto result = testing_support::RunningProgram(launch).finish(240);
  EXPECT_EQ(result.out, report.substr(0, report.find('\n') + 1) + "status 3\n");
  EXPECT_EQ(result.err, "quintral: cannot write to standard output: Broken pipe\n");
  EXPECT_TRUE(names_in(tmp).empty());
  EXPECT_TRUE(names_in(start).empty());
}

// A reader waiting in the set-up menu for a key from a pipe that stays open.
testing_support::Launch waiting_reader(const std::string& issue, const std::string& tmp,
                                       const std::string& trace) {
  testing_support::Launch launch;
  launch.arguments = {"--headless", "--issue", issue, "--trace", trace, "SETUP"};
  launch.directory = fs::path(tmp).parent_path().string();
  launch.environment = {"TMPDIR=" + tmp};
  launch.keep_input_open = true;
  return launch;
}

TEST(Signals,
     AKilledRunsFolderGoesAtTheNextStartALiveOnesStaysAndTheTraceHoldsEveryCallUpToTheKill) {
  const std::string base = make_scratch_directory("signal-kill");
  const std::string tmp = base + "/tmp", issue = base + "/quintra2.dat";
  fs::create_directories(tmp);
  testing_support::copy_issue(base);

  testing_support::RunningProgram alive(waiting_reader(issue, tmp, base + "/alive.txt"));
  ASSERT_TRUE(alive.wait_for_output("0) Abort\n", 60)) << alive.out();
  ASSERT_TRUE(alive.wait_until([&] { return names_in(tmp).size() == 1; }, 60));
  const std::string alive_folder = names_in(tmp)[0];
  {
    testing_support::RunningProgram killed(waiting_reader(issue, tmp, base + "/killed.txt"));
    ASSERT_TRUE(killed.wait_for_output("0) Abort\n", 60)) << killed.out();
    ASSERT_TRUE(killed.wait_until([&] { return names_in(tmp).size() == 2; }, 60));
    // The menu's last line comes before the wait for its key: the kill waits for that call too.
    ASSERT_TRUE(killed.wait_until(
        [&] {
          return testing_support::file_text(base + "/killed.txt").ends_with(" dos_read_key\n");
        },
        60));
    killed.send(SIGKILL);
    EXPECT_EQ(killed.finish(60).signal, SIGKILL);
  }
  EXPECT_EQ(names_in(tmp).size(), 2u) << "a killed run cannot remove its folder";
  const std::string text = testing_support::file_text(base + "/killed.txt");
  EXPECT_NE(text.find("dos_print_line \"0) Abort\"\n"), std::string::npos)
      << "the trace as the run went";
  const std::string last_call = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_NE(last_call.find(" dos_read_key\n"), std::string::npos)
      << "its last call, the wait for a key: " << last_call;

  const auto next = testing_support::run_program(
      {"--headless", "--issue", issue, "--script",
       testing_support::write_script("signal-kill", "wait 60000\n"), "NOSOUND"},
      base, {"TMPDIR=" + tmp});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(names_in(tmp), std::vector<std::string>{alive_folder});

  alive.send(SIGTERM);
  EXPECT_EQ(alive.finish(60).signal, SIGTERM);
  EXPECT_TRUE(names_in(tmp).empty());
}

}  // namespace
