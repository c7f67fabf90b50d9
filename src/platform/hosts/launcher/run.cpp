// Where a run begins: the host options, the issue and its check, the folder to work in, the
// host, the machine, and the program's flow; and where it ends, however it ends.
#include "platform/hosts/launcher/run.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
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
#include "platform/os/interrupts.h"
#include "platform/os/output_file.h"

namespace machine {
namespace {

struct ChosenOptions {
  bool headless = false;
  std::string audio_out;
  std::string shots_dir = ".";
};
ChosenOptions chosen;

}  // namespace

bool headless_run() { return chosen.headless; }
const std::string& audio_out_path() { return chosen.audio_out; }
const std::string& shots_directory() { return chosen.shots_dir; }

}  // namespace machine

namespace {

constexpr const char* version_line = "quintral " QUINTRAL_VERSION;

constexpr const char* usage_text =
    "Usage: quintral [host options] [words]\n"
    "The reader of Quintral issue 2. The words are the program's own command line:\n"
    "SETUP runs the sound set-up, NOSOUND turns the music off.\n"
    "\n"
    "Host options:\n"
    "  --issue FILE          the issue to read (default: quintra2.dat in the current\n"
    "                        folder, else the installed copy)\n"
    "  --headless            no window and no audio device: input from a script,\n"
    "                        virtual time, pictures to files\n"
    "  --script FILE         the headless input script\n"
    "  --shots DIR           where shots and the F12 key write pictures (default: .)\n"
    "  --audio-out FILE.wav  headless: write the music, mixed in virtual time\n"
    "  --machine K=V,...     change the machine: chipset, vram, xms, xms-handles,\n"
    "                        farmem, mouse, mode640, mode320, xms-fail-alloc,\n"
    "                        xms-fail-copy, xms-fail-free\n"
    "  --trace FILE          write one line per platform call\n"
    "  --open S/A            open article A of section S once the intro is over\n"
    "                        (S alone: the section; S/A/L: line L of the article)\n"
    "  --scale N             window: open at 640x480 times N, 1..8, if the desktop has\n"
    "                        room (default: about 3/4 of the desktop's height)\n"
    "  --fullscreen          window: start in full screen (Alt+Enter switches)\n"
    "  --help                show this help and end\n"
    "  --version             show the version and end\n"
    "  --                    the words after it are all the program's\n";

// A bad host option: what is wrong, one printable line.
struct BadOption {
  explicit BadOption(std::string_view message) : what(machine::printable(message)) {}
  std::string what;
};

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string issue;
  std::string script;
  bool have_script = false;
  std::string shots = ".";
  std::string audio_out;
  std::string trace;
  int scale = 0;
  bool fullscreen = false;
  std::optional<machine::Place> open;
  std::string open_text;  // the place as given, for the line that says the issue lacks it
  machine::Profile profile;
  std::vector<std::string> words;
};

// Splits the command line into host options and the program's words.
Options parse_options(int argc, char** argv) {
  Options o;
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    if (only_words || arg.substr(0, 2) != "--") {
      o.words.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_words = true;
      continue;
    }
    std::string name(arg);
    std::string value;
    bool have_value = false;
    if (const auto equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      have_value = true;
    }
    auto take_value = [&]() -> std::string {
      if (!have_value) {
        if (i + 1 >= argc || argv[i + 1] == nullptr)
          throw BadOption{"option '" + name + "' needs a value"};
        value = argv[++i];
      }
      if (value.empty()) throw BadOption{"option '" + name + "' needs a value"};
      return value;
    };
    auto no_value = [&]() {
      if (have_value) throw BadOption{"option '" + name + "' takes no value"};
    };
    if (name == "--headless") {
      no_value();
      o.headless = true;
    } else if (name == "--issue") {
      o.issue = take_value();
    } else if (name == "--script") {
      o.script = take_value();
      o.have_script = true;
    } else if (name == "--shots") {
      o.shots = take_value();
    } else if (name == "--audio-out") {
      o.audio_out = take_value();
    } else if (name == "--machine") {
      const std::string settings = take_value();
      try {
        machine::apply_profile_settings(o.profile, settings);
      } catch (const std::invalid_argument& bad) {
        throw BadOption{bad.what()};
      }
    } else if (name == "--trace") {
      o.trace = take_value();
    } else if (name == "--open") {
      const std::string place = take_value();
      o.open = machine::parse_place(place);
      o.open_text = place;
      if (!o.open)
        throw BadOption{"option '--open' needs a place S, S/A or S/A/L, not '" + place + "'"};
    } else if (name == "--scale") {
      const std::string n = take_value();
      if (n.size() != 1 || n[0] < '1' || n[0] > '8')
        throw BadOption{"option '--scale' needs a whole number 1..8, not '" + n + "'"};
      o.scale = n[0] - '0';
    } else if (name == "--fullscreen") {
      no_value();
      o.fullscreen = true;
    } else if (name == "--help") {
      no_value();
      o.help = true;
    } else if (name == "--version") {
      no_value();
      o.version = true;
    } else {
      throw BadOption{"unknown option '" + name + "'"};
    }
  }
  if (!o.headless && o.have_script) throw BadOption{"option '--script' needs --headless"};
  if (!o.headless && !o.audio_out.empty()) throw BadOption{"option '--audio-out' needs --headless"};
  return o;
}

// The paths of the host options are where the user started the reader, also once the run
// works in a folder of its own.
void anchor_paths(Options& o) {
  auto anchor = [](std::string& path) {
    std::error_code error;
    if (path.empty()) return;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) path = full.string();
  };
  anchor(o.shots);
  anchor(o.audio_out);
  anchor(o.trace);
}

// Ends the process by the signal that interrupted it, as it would have ended without a handler,
// so that the shell that started it sees why.
int end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  std::raise(signal_number);
  return 128 + signal_number;
}

void flush_output() {
  std::cout.flush();
  std::fflush(stdout);
}

// A line of the run time on standard error, after everything the program printed: one line,
// whatever outside text it quotes.
void report(const std::string& what) {
  flush_output();
  std::fprintf(stderr, "quintral: %s\n", machine::printable(what).c_str());
  std::fflush(stderr);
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
std::string output_onto_issue(const Options& o, const machine::InputScript& script) {
  auto refusal = [](const std::string& what, const std::string& path) -> std::string {
    const std::string reason = path.empty() ? std::string() : os::read_only_reason(path);
    return reason.empty() ? reason : "cannot write " + what + " " + path + ": " + reason;
  };
  if (std::string line = refusal("the trace file", o.trace); !line.empty()) return line;
  if (std::string line = refusal("the audio file", o.audio_out); !line.empty()) return line;
  for (const machine::ScriptEvent& event : script.events) {
    if (event.action != machine::ScriptAction::shot) continue;
    if (std::string line = refusal("the picture", machine::shot_path(o.shots, event.text)); !line.empty())
      return o.script + ":" + std::to_string(event.line) + ": " + line;
  }
  return {};
}

}  // namespace

std::string host_options_problem(int argc, char** argv) {
  try {
    parse_options(argc, argv);
  } catch (const BadOption& bad) {
    return bad.what;
  }
  return {};
}

int platform_run(int argc, char** argv, void (*program)()) {
  Options options;
  machine::InputScript script;
  try {
    options = parse_options(argc, argv);
    if (!options.help && !options.version && options.have_script)
      script = machine::read_input_script(options.script);
  } catch (const BadOption& bad) {
    report(bad.what);
    std::fprintf(stderr, "Try 'quintral --help'.\n");
    return 2;
  } catch (const machine::ScriptError& bad) {
    report(bad.what());
    return 2;
  }
  if (options.help) {
    std::fputs(usage_text, stdout);
    flush_output();
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", version_line);
    flush_output();
    return 0;
  }

  // The issue, checked, and the folder the run works in: a private one, removed at the end
  // (the web page's in-memory folder is its own already). Signals are caught from here on, so
  // that the private folder goes with the run however it ends.
  os::InterruptSignals signals;
  machine::FoundIssue issue;
  std::optional<os::ReadOnlyInput> issue_only_read;
  std::optional<machine::PrivateFolder> private_folder;
  try {
    issue = machine::find_issue(options.issue, machine::installed_issue_places(machine::running_executable()));
    // No output of the run is ever the issue.
    issue_only_read.emplace(issue.fd(), "it is the issue, which is only read");
    anchor_paths(options);
    if (const std::string refused = output_onto_issue(options, script); !refused.empty()) {
      report(refused);
      return 2;
    }
    const std::string damage =
        machine::issue_damage(issue.fd(), issue.path(), machine::words_may_play_music(options.words));
    if (!damage.empty()) {
      report(damage);
      return 3;
    }
#ifndef __EMSCRIPTEN__
    private_folder.emplace();
    machine::name_working_folder(private_folder->path());
#endif
  } catch (const machine::IssueError& error) {
    report(error.what());
    return error.status;
  } catch (const machine::RunTimeFailure& error) {
    report(error.what());
    return 3;
  }

  machine::chosen.headless = options.headless;
  machine::chosen.audio_out = options.audio_out;
  machine::chosen.shots_dir = options.shots;

  std::unique_ptr<machine::Host> host;
  int status = 0;
  int interrupted_by = 0;
  std::string failure;
  try {
    machine::HostSettings settings;
    settings.headless = options.headless;
    settings.script = std::move(script);
    settings.shots = options.shots;
    settings.audio_out = options.audio_out;
    settings.scale = options.scale;
    settings.fullscreen = options.fullscreen;
    std::string error;
    host = machine::make_host(std::move(settings), error);
    if (host == nullptr) {
      report(error);
      return 3;
    }
    machine::set_host(host.get());
    machine::reset(options.profile, options.words);
    machine::use_run_issue(issue.fd());
    if (!options.trace.empty()) machine::open_trace(options.trace);
    if (options.open) type_keys_to(*options.open, options.open_text);
    program();
  } catch (const machine::ProgramEnd& end) {
    status = end.status;
  } catch (const machine::Interrupted& interrupt) {
    interrupted_by = interrupt.signal;
  } catch (const machine::RunTimeFailure& error) {
    status = 3;
    failure = error.what();
  } catch (const std::exception& error) {
    status = 3;
    failure = error.what();
  } catch (...) {
    status = 3;
    failure = "the run ended in an unknown failure";
  }
  // However the run ended: no trace line more, the window and the terminal put back, and
  // nothing of the run left behind.
  machine::close_trace();
  machine::set_host(nullptr);
  host.reset();
  machine::restore_terminal_keyboard();
  machine::remove_working_files();
  machine::use_run_issue(-1);
  machine::name_working_folder({});
  if (private_folder) private_folder->leave();
  flush_output();
  if (!failure.empty()) report(failure);
  if (interrupted_by != 0) return end_by_signal(interrupted_by);
  // A failure the program ended on without a word of its own says what failed.
  if (failure.empty() && status != 0 && machine::last_text_line_empty()) {
    const std::string& why = machine::failed_call_note();
    report(!why.empty() ? why : "the run ended with status " + std::to_string(status) + " and no message");
  }
  if (status == 0 && machine::failures_reported()) status = 3;
  return status;
}
