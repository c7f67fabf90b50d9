// Where a run begins: the host options, the host, the machine, and the program's flow.
#include "platform/hosts/run.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/host_options.h"
#include "platform/hosts/input_script.h"
#include "platform/hosts/make_host.h"
#include "platform/machine.h"

namespace machine {
namespace {

// Parses the command line, builds the host, runs the program's function on the machine and turns
// the way it ended into an exit status. The parser throws on a bad option, and platform_run
// answers that with status 2 before any host exists. The values held here are filled in once
// parsing has succeeded, and the accessors below hand them to the rest of the platform. Failures
// from making the host onwards give status 3, while a program that ends itself supplies its own
// status.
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

constexpr const char* version_line = "quintral 0.1.0";

constexpr const char* usage_text =
    "Usage: quintral [host options] [words]\n"
    "The reader of Quintral issue 2. The words are the program's own command line:\n"
    "SETUP runs the sound set-up, NOSOUND turns the music off.\n"
    "\n"
    "Host options:\n"
    "  --headless            no window and no audio device: input from a script,\n"
    "                        virtual time, pictures to files\n"
    "  --script FILE         the headless input script\n"
    "  --shots DIR           where shots and the F12 key write pictures (default: .)\n"
    "  --audio-out FILE.wav  headless: write the music, mixed in virtual time\n"
    "  --machine K=V,...     change the machine: chipset, vram, xms, xms-handles,\n"
    "                        farmem, mouse, mode640, mode320, xms-fail-alloc,\n"
    "                        xms-fail-copy, xms-fail-free\n"
    "  --trace FILE          write one line per platform call\n"
    "  --scale N             window: scale factor 1..8 (default: 2 when it fits)\n"
    "  --fullscreen          window: start in full screen (Alt+Enter switches)\n"
    "  --help                show this help and end\n"
    "  --version             show the version and end\n"
    "  --                    the words after it are all the program's\n";

// A bad host option: what is wrong.
struct BadOption {
  std::string what;
};

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string script;
  bool have_script = false;
  std::string shots = ".";
  std::string audio_out;
  std::string trace;
  // 0 means that no scale was given; the parser accepts only 1 to 8, so the two cannot be
  // confused.
  int scale = 0;
  bool fullscreen = false;
  machine::Profile profile;
  std::vector<std::string> words;
};

// Splits the command line into host options and the program's words.
Options parse_options(int argc, char** argv) {
  Options o;
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    // A null argument becomes an empty word, since a string_view must not be built from a null
    // pointer.
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    // Only a leading double dash marks a host option, so SETUP or -x goes to the program, and
    // options may still follow such words.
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
    // The split is at the first equals sign, so --machine=xms=0 gives the name --machine and the
    // value xms=0.
    if (const auto equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      have_value = true;
    }
    auto take_value = [&]() -> std::string {
      if (!have_value) {
        if (i + 1 >= argc || argv[i + 1] == nullptr)
          throw BadOption{"option '" + name + "' needs a value"};
        // Moving i on consumes the next argument, so the loop does not read the value again as a
        // word or an option. It is taken whatever it looks like, even with leading dashes.
        value = argv[++i];
      }
      // Catches both forms of an empty value, --shots= and a separate empty argument.
      if (value.empty()) throw BadOption{"option '" + name + "' needs a value"};
      return value;
    };
    auto no_value = [&]() {
      if (have_value) throw BadOption{"option '" + name + "' takes no value"};
    };
    if (name == "--headless") {
      no_value();
      o.headless = true;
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
    } else if (name == "--scale") {
      const std::string n = take_value();
      // Exactly one character is allowed, so 10 and 08 are refused, and the digit's distance from
      // '0' is the number.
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
  // These two checks wait until the whole line is read, so --headless may come after the options
  // that need it.
  if (!o.headless && o.have_script) throw BadOption{"option '--script' needs --headless"};
  if (!o.headless && !o.audio_out.empty()) throw BadOption{"option '--audio-out' needs --headless"};
  return o;
}

void flush_output() {
  // Output may sit in either the C++ stream or the C one, so both are flushed.
  std::cout.flush();
  std::fflush(stdout);
}

// A line of the run time on standard error, after everything the program printed.
void report(const std::string& what) {
  flush_output();
  std::fprintf(stderr, "quintral: %s\n", what.c_str());
  std::fflush(stderr);
}

}  // namespace

int platform_run(int argc, char** argv, void (*program)()) {
  Options options;
  machine::InputScript script;
  try {
    options = parse_options(argc, argv);
    // Help and version do not read the script, so an unreadable one cannot stop them.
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
  // Help is tested first and wins when both it and --version are given.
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

  // Set before make_host, so that code asking the accessors from there on gets this run's values
  // and not the defaults.
  machine::chosen.headless = options.headless;
  machine::chosen.audio_out = options.audio_out;
  machine::chosen.shots_dir = options.shots;

  // Declared outside the try block so that the host outlives the handlers and is destroyed only in
  // the teardown below.
  std::unique_ptr<machine::Host> host;
  int status = 0;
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
    // This return skips the teardown: no host has been installed and no trace opened yet. The
    // reason comes back in error, not as an exception.
    if (host == nullptr) {
      report(error);
      return 3;
    }
    machine::set_host(host.get());
    machine::reset(options.profile, options.words);
    if (!options.trace.empty()) machine::open_trace(options.trace);
    program();
  } catch (const machine::ProgramEnd& end) {
    status = end.status;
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
  // Reached after a normal return and after every handler above. The machine lets go of its host
  // pointer before the host is destroyed, so it never points at a dead object.
  machine::close_trace();
  machine::set_host(nullptr);
  host.reset();
  flush_output();
  // Reported last, once the host is gone and the program's own output has been flushed.
  if (!failure.empty()) report(failure);
  return status;
}
