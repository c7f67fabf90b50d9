// Where a run begins: the host options, the issue and its check, the folder to work in, the
// host, the machine, and the program's flow; and where it ends, however it ends.
#include "platform/hosts/launcher/run.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/launcher/host_options.h"
#include "platform/hosts/launcher/issue_check.h"
#include "platform/hosts/launcher/issue_place.h"
#include "platform/hosts/launcher/make_host.h"
#include "platform/hosts/launcher/private_folder.h"
#include "platform/hosts/native/input_script.h"
#include "platform/hosts/observers/deep_link.h"
#include "platform/machine.h"
#include "platform/os/desktop.h"
#include "platform/os/interrupts.h"
#include "platform/os/output_file.h"
#include "platform/os/path_text.h"
#include "platform/os/process.h"

namespace {

// The lines that end a run go on the screen too (a message box), when standard error may reach
// no one: a run started from a desktop's menu. A run of the headless host never shows one.
bool errors_on_screen = false;

bool asks_for_headless(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i] != nullptr && std::string_view(argv[i]) != "--"; ++i)
    if (std::string_view(argv[i]) == "--headless") return true;
  return false;
}

// The one decision, for every platform: a run of a window's host whose standard error may reach
// no one (os/desktop.h says when) shows the lines that end it on the screen too.
bool errors_go_on_screen(int argc, char** argv) {
  return os::standard_error_unseen() && !asks_for_headless(argc, argv);
}

// The paths of the host options are where the user started the reader, also once the run
// works in a folder of its own.
void anchor_paths(machine::HostOptions& o) {
  auto anchor = [](std::string& path) {
    std::error_code error;
    if (path.empty()) return;
    const std::filesystem::path full = std::filesystem::absolute(os::path_of(path), error);
    if (!error) path = os::text_of(full);
  };
  anchor(o.shots);
  anchor(o.audio_out);
  anchor(o.trace);
}

// Ends the process by the signal that interrupted it, as it would have ended without a handler,
// so that the shell that started it sees why. On Windows the status is the one Windows gives a
// program that Ctrl+C ended.
int end_by_signal(int signal_number) {
#ifdef _WIN32
  (void)signal_number;
  return static_cast<int>(0xC000013Au);  // STATUS_CONTROL_C_EXIT
#else
  std::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  std::raise(signal_number);
  return 128 + signal_number;
#endif
}

void flush_output() { std::fflush(stdout); }

// A line of the run time on standard error, after everything the program printed: one line,
// whatever outside text it quotes.
void report(const std::string& what) {
  flush_output();
  std::fprintf(stderr, "quintral: %s\n", machine::printable(what).c_str());
  std::fflush(stderr);
}

// A line that ends the run: reported, and shown to a person without a terminal.
void report_end(const std::string& what) {
  report(what);
  if (errors_on_screen) machine::show_error_to_person("quintral: " + machine::printable(what));
}

// Where the window keeps its settings: $XDG_CONFIG_HOME/quintral/settings; empty without a home.
std::string window_settings_path() {
  const std::string config = os::config_home();
  return config.empty() ? config : config + "/quintral/settings";
}

// Where the F12 key saves pictures in a window when --shots does not say: the pictures folder's
// quintral/ (the current folder where there is no home).
std::string window_shots(const machine::HostOptions& o) {
  if (o.shots_given || o.headless) return o.shots;
  const std::string pictures = os::pictures_folder();
  return pictures.empty() ? o.shots : pictures + "/quintral";
}

// The keys that bring the reader to the place are typed for it, as a person would type them; a
// place the issue lacks is said once, as it was given, and the reader starts as usual.
void type_keys_to(const machine::Place& place, const std::string& given) {
  std::vector<std::string> keys;
  for (const std::string& name : machine::place_key_names(place, machine::issue_section_counts()))
    keys.push_back(machine::key_string_for_name(name));
  if (keys.empty()) {
    report("the issue has no place " + given + "; the reader starts at its beginning");
    return;
  }
  machine::type_for_reader(std::move(keys));
}

// The line that refuses an output the person named that is the issue (by its name, a link to it
// or another hard link of it): the trace, the music file, a shot of the script. Empty when none
// is. The issue is only read (os::ReadOnlyInput); every write is refused again where it is made.
std::string output_onto_issue(const machine::HostOptions& o, const machine::InputScript& script) {
  auto refusal = [](const std::string& what, const std::string& path) -> std::string {
    const std::string reason = path.empty() ? std::string() : os::read_only_reason(path);
    return reason.empty() ? reason : "cannot write " + what + " " + path + ": " + reason;
  };
  if (std::string line = refusal("the trace file", o.trace); !line.empty()) return line;
  if (std::string line = refusal("the audio file", o.audio_out); !line.empty()) return line;
  for (const machine::ScriptEvent& event : script.events) {
    if (event.action != machine::ScriptAction::shot) continue;
    if (std::string line = refusal("the picture", machine::shot_path(o.shots, event.text));
        !line.empty())
      return o.script + ":" + std::to_string(event.line) + ": " + line;
  }
  return {};
}

// The host options and the script, read before anything else: the exit status when the run ends
// here (a bad option or script, --help, --version), nothing when it goes on.
std::optional<int> read_command_line(int argc, char** argv, machine::HostOptions& options,
                                     machine::InputScript& script) {
  try {
    options = machine::parse_host_options(argc, argv);
    if (!options.help && !options.version && options.have_script)
      script = machine::read_input_script(options.script);
  } catch (const machine::BadOption& bad) {
    report_end(bad.what);
    std::fprintf(stderr, "Try 'quintral --help'.\n");
    return 2;
  } catch (const machine::ScriptError& bad) {
    report(bad.what());
    return 2;
  }
  if (options.help) {
    std::fputs(machine::host_options_usage().c_str(), stdout);
    flush_output();
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", machine::version_line());
    flush_output();
    return 0;
  }
  return std::nullopt;
}

// What a run needs around it, made before the host and gone after it, in this order: the signals
// caught, the issue found and only read, the folder the run works in.
struct Surroundings {
  os::InterruptSignals signals;
  machine::FoundIssue issue;
  std::optional<os::ReadOnlyInput> issue_only_read;
  std::optional<machine::PrivateFolder> private_folder;
};

// The issue, checked, and the folder the run works in: a private one, removed at the end (the
// web page's in-memory folder is its own already). The exit status when the run ends here.
std::optional<int> prepare_run(Surroundings& around, machine::HostOptions& options,
                               const machine::InputScript& script) {
  try {
    around.issue = machine::find_issue(
        options.issue, machine::installed_issue_places(machine::running_executable()));
    // No output of the run is ever the issue.
    around.issue_only_read.emplace(around.issue.fd(), "it is the issue, which is only read");
    anchor_paths(options);
    if (const std::string refused = output_onto_issue(options, script); !refused.empty()) {
      report_end(refused);
      return 2;
    }
    const std::string damage = machine::issue_damage(around.issue.fd(), around.issue.path(),
                                                     machine::words_may_play_music(options.words));
    if (!damage.empty()) {
      report_end(damage);
      return 3;
    }
#ifndef __EMSCRIPTEN__
    around.private_folder.emplace();
    machine::name_working_folder(around.private_folder->path());
#endif
  } catch (const machine::IssueError& error) {
    report_end(error.what());
    return error.status;
  } catch (const machine::RunTimeFailure& error) {
    report_end(error.what());
    return 3;
  }
  return std::nullopt;
}

// How the program's flow ended.
struct RunEnd {
  bool no_host = false;  // none could be made: said already, and nothing else was done
  int status = 0;
  int interrupted_by = 0;  // the signal that ended it without a break handler
  std::string failure;     // the run time's, to be said once the window is gone
};

// Makes the host (kept in host until the run's end is cleared away), sets the machine up in it
// and runs the program until it ends, however it ends.
RunEnd run_program(machine::HostOptions& options, machine::InputScript script, int issue_fd,
                   void (*program)(), std::unique_ptr<machine::Host>& host) {
  RunEnd end;
  try {
    machine::HostSettings settings;
    settings.headless = options.headless;
    settings.script = std::move(script);
    settings.shots = window_shots(options);
    if (!options.headless) settings.settings = window_settings_path();
    settings.audio_out = options.audio_out;
    settings.scale = options.scale;
    settings.fullscreen = options.fullscreen;
    std::string error;
    host = machine::make_host(std::move(settings), error);
    if (host == nullptr) {
      report_end(error);
      end.no_host = true;
      return end;
    }
    machine::set_host(host.get());
    machine::reset(options.profile, options.words);
    machine::use_run_issue(issue_fd);
    if (!options.trace.empty()) machine::open_trace(options.trace);
    if (options.open) type_keys_to(*options.open, options.open_text);
    program();
  } catch (const machine::ProgramEnd& program_end) {
    end.status = program_end.status;
  } catch (const machine::Interrupted& interrupt) {
    end.interrupted_by = interrupt.signal;
  } catch (const machine::RunTimeFailure& error) {
    end.status = 3;
    end.failure = error.what();
  } catch (const std::exception& error) {
    end.status = 3;
    end.failure = error.what();
  } catch (...) {
    end.status = 3;
    end.failure = "the run ended in an unknown failure";
  }
  return end;
}

// However the run ended: no trace line more, the window and the terminal put back, and nothing
// of the run left behind.
void clear_away(std::unique_ptr<machine::Host>& host, Surroundings& around) {
  machine::close_trace();
  machine::set_host(nullptr);
  host.reset();
  machine::restore_terminal_keyboard();
  machine::remove_working_files();
  machine::use_run_issue(-1);
  machine::name_working_folder({});
  if (around.private_folder) around.private_folder->leave();
  flush_output();
}

// The process's exit status for how the run ended, once its failure is said; a run a signal
// ended ends the process by that signal.
int exit_status(const RunEnd& end) {
  if (!end.failure.empty()) report_end(end.failure);
  if (end.interrupted_by != 0) return end_by_signal(end.interrupted_by);
  int status = end.status;
  // A failure the program ended on without a word of its own says what failed; the program's own
  // word, on the text screen, goes on the screen too.
  if (end.failure.empty() && status != 0 && machine::last_text_line_empty()) {
    const std::string& why = machine::failed_call_note();
    report_end(!why.empty()
                   ? why
                   : "the run ended with status " + std::to_string(status) + " and no message");
  } else if (end.failure.empty() && status != 0 && errors_on_screen) {
    machine::show_error_to_person(machine::printable(machine::last_text_line()));
  }
  if (status == 0 && machine::failures_reported()) status = 3;
  return status;
}

}  // namespace

std::string host_options_problem(int argc, char** argv) {
  try {
    machine::parse_host_options(argc, argv);
  } catch (const machine::BadOption& bad) {
    return bad.what;
  }
  return {};
}

namespace {

int run(int argc, char** argv, void (*program)()) {
  errors_on_screen = errors_go_on_screen(argc, argv);
  machine::HostOptions options;
  machine::InputScript script;
  if (const std::optional<int> status = read_command_line(argc, argv, options, script))
    return *status;
  // The set-up's text screen needs a keyboard: from the Start menu, a console of its own.
  if (machine::words_ask_for_setup(options.words)) os::use_own_console();
  // Signals are caught from here on, so that the private folder goes with the run however it
  // ends.
  Surroundings around;
  if (const std::optional<int> status = prepare_run(around, options, script)) return *status;
  machine::keep_chosen_options(options);
  std::unique_ptr<machine::Host> host;
  const RunEnd end = run_program(options, std::move(script), around.issue.fd(), program, host);
  if (end.no_host) return 3;
  clear_away(host, around);
  return exit_status(end);
}

}  // namespace

int platform_run(int argc, char** argv, void (*program)()) {
  // A program of the window subsystem (Windows) writes to the console it was started from, and
  // takes its words as UTF-8.
  os::use_parent_console();
  std::vector<std::string> words = os::command_line(argc, argv);
  std::vector<char*> word_pointers;
  for (std::string& word : words) word_pointers.push_back(word.data());
  word_pointers.push_back(nullptr);
  return run(static_cast<int>(words.size()), word_pointers.data(), program);
}
