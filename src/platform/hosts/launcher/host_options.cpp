// The host options: one table of them, read off the command line by one loop, and the help made
// from the same table.
#include "platform/hosts/launcher/host_options.h"

#include <algorithm>
#include <stdexcept>

namespace machine {
namespace {

// What an option does with its value (empty for one that takes none).
using TakeOption = void (*)(HostOptions&, const std::string& value);

// An option of the command line: its name, the name of the value it takes (empty: none), its
// help (lines after the first begun with '\n') and what it does.
struct HostOption {
  std::string_view name;
  // More than help text: whether it is empty decides if read_option takes a value or refuses one.
  std::string_view value;
  std::string_view help;
  TakeOption take;
};

// Turns the parser's exception into BadOption, so a bad setting is reported like other mistakes on
// the command line.
void take_machine(HostOptions& o, const std::string& settings) {
  try {
    apply_profile_settings(o.profile, settings);
  } catch (const std::invalid_argument& bad) {
    throw BadOption{bad.what()};
  }
}

// Keeps the text as typed beside the parsed place.
void take_open(HostOptions& o, const std::string& place) {
  o.open = parse_place(place);
  o.open_text = place;
  if (!o.open)
    throw BadOption{"option '--open' needs a place S, S/A or S/A/L, not '" + place + "'"};
}

void take_scale(HostOptions& o, const std::string& n) {
  // Exactly one character, so "10", "08" and "+2" are refused; the length is tested first, and
  // only then the digit.
  if (n.size() != 1 || n[0] < '1' || n[0] > '8')
    throw BadOption{"option '--scale' needs a whole number 1..8, not '" + n + "'"};
  o.scale = n[0] - '0';
}

// In the order of the help.
constexpr HostOption host_options[] = {
    {"--issue", "FILE",
     "the issue to read (default: quintra2.dat in the current\n"
     "folder, else the installed copy)",
     [](HostOptions& o, const std::string& v) { o.issue = v; }},
    {"--headless", "",
     "no window and no audio device: input from a script,\n"
     "virtual time, pictures to files",
     [](HostOptions& o, const std::string&) { o.headless = true; }},
    {"--script", "FILE", "the headless input script",
     [](HostOptions& o, const std::string& v) {
       o.script = v;
       o.have_script = true;
     }},
    {"--shots", "DIR",
     "where shots and the F12 key write pictures (default:\n"
     "the current folder headless, the pictures folder's\n"
     "quintral/ in a window)",
     [](HostOptions& o, const std::string& v) {
       // The default depends on the kind of run, so the flag records that a folder was named.
       o.shots = v;
       o.shots_given = true;
     }},
    {"--audio-out", "FILE.wav", "headless: write the music, mixed in virtual time",
     [](HostOptions& o, const std::string& v) { o.audio_out = v; }},
    {"--machine", "K=V,...",
     "change the machine: chipset, vram, xms, xms-handles,\n"
     "farmem, mouse, mode640, mode320, xms-fail-alloc,\n"
     "xms-fail-copy, xms-fail-free",
     take_machine},
    {"--trace", "FILE", "write one line per platform call",
     [](HostOptions& o, const std::string& v) { o.trace = v; }},
    {"--open", "S/A",
     "open article A of section S once the intro is over\n"
     "(S alone: the section; S/A/L: line L of the article)",
     take_open},
    {"--scale", "N",
     "window: open at 640x480 times N, 1..8, if the desktop has\n"
     "room (default: about 3/4 of the desktop's height)",
     take_scale},
    {"--fullscreen", "", "window: start in full screen (Alt+Enter or F11 switches)",
     [](HostOptions& o, const std::string&) { o.fullscreen = true; }},
    {"--help", "", "show this help and end (also -h, -?)",
     [](HostOptions& o, const std::string&) { o.help = true; }},
    {"--version", "", "show the version and end (also -V)",
     [](HostOptions& o, const std::string&) { o.version = true; }},
};

// The help's column where the options' help begins.
constexpr std::size_t help_column = 24;

// The short names that programs commonly take for two of them.
constexpr std::pair<std::string_view, std::string_view> short_options[] = {
    {"-h", "--help"}, {"-?", "--help"}, {"-V", "--version"}};

// Names must match in full: "--head" does not find "--headless". The pointer is into the constant
// table and stays valid.
const HostOption* find_option(std::string_view name) {
  for (const HostOption& option : host_options)
    if (option.name == name) return &option;
  return nullptr;
}

// One option word at argv[i] ("--name", "--name=value"), with its value from the next word when
// it takes one and none was given after '='; i is left at the last word used.
void read_option(HostOptions& o, int argc, char** argv, int& i, std::string_view arg) {
  std::string name(arg);
  std::string value;
  bool have_value = false;
  // Splits at the first '=' only, so "--machine=K=V" gives the name "--machine" and the value
  // "K=V". The value is copied out before the name is cut.
  if (const auto equals = name.find('='); equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
    have_value = true;
  }
  const HostOption* option = find_option(name);
  if (option == nullptr) throw BadOption{"unknown option '" + name + "'"};
  if (option->value.empty()) {
    if (have_value) throw BadOption{"option '" + name + "' takes no value"};
  } else {
    if (!have_value) {
      if (i + 1 >= argc || argv[i + 1] == nullptr)
        throw BadOption{"option '" + name + "' needs a value"};
      // Moves the caller's index too, or the loop would read the value again as a word. The next
      // word is taken whatever it looks like: "--trace --help" names a trace file "--help".
      value = argv[++i];
    }
    // Catches both "--trace=" and an empty next word, so the take functions of options with a
    // value get at least one character.
    if (value.empty()) throw BadOption{"option '" + name + "' needs a value"};
  }
  option->take(o, value);
}

// These three hold for the whole process and keep the values here until keep_chosen_options
// replaces them.
std::string chosen_audio_out;
std::string chosen_shots = ".";
bool chosen_headless = false;

}  // namespace

// Goes through the words once, left to right. "--headless SETUP --script x -- --help" sets
// headless and the script x and leaves the words SETUP and --help: after "--" nothing is read as
// an option.
HostOptions parse_host_options(int argc, char** argv) {
  HostOptions o;
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    // Short names become long ones before the test for "--"; without that they would pass as
    // program words, as other words with a single dash do.
    for (const auto& [short_name, name] : short_options)
      if (!only_words && arg == short_name) arg = name;
    if (only_words || arg.substr(0, 2) != "--") o.words.emplace_back(arg);
    else if (arg == "--") only_words = true;
    else read_option(o, argc, argv, i, arg);
  }
  // Checked after the loop, so that --script may stand before --headless.
  if (!o.headless && o.have_script) throw BadOption{"option '--script' needs --headless"};
  if (!o.headless && !o.audio_out.empty()) throw BadOption{"option '--audio-out' needs --headless"};
  return o;
}

std::string host_options_usage() {
  std::string text =
      "Usage: quintral [host options] [words]\n"
      "The reader of Quintral issue 2. The words are the program's own command line:\n"
      "SETUP runs the sound set-up, NOSOUND turns the music off.\n"
      "\n"
      "Host options:\n";
  auto line = [&text](std::string_view option, std::string_view help) {
    std::string start = "  " + std::string(option);
    // Pads to the help column, but would also cut a longer start. The longest now, "  --audio-out
    // FILE.wav", has 22 characters of the 24; a longer option needs a wider column.
    start.resize(help_column, ' ');
    for (std::size_t at = 0; at <= help.size();) {
      // Without a further '\n' find gives npos, which min turns into the end of the text. For
      // "ab\ncd" the rows are 0..2 and 3..5; then at is 6, past the size 5, and the loop ends.
      const std::size_t end = std::min(help.find('\n', at), help.size());
      text += start;
      text += help.substr(at, end - at);
      text += '\n';
      start.assign(help_column, ' ');
      at = end + 1;
    }
  };
  for (const HostOption& option : host_options) {
    std::string words(option.name);
    if (!option.value.empty()) words += " " + std::string(option.value);
    line(words, option.help);
  }
  // Written by hand because "--" is not in the table; parse_host_options handles it itself.
  line("--", "the words after it are all the program's");
  return text;
}

// The two literals are joined at compile time, so QUINTRAL_VERSION must be defined as a quoted
// string.
const char* version_line() { return "quintral " QUINTRAL_VERSION; }

// Call this before the three functions below are relied on; until then they give the starting
// values. It copies, so options need not outlive the call.
void keep_chosen_options(const HostOptions& options) {
  chosen_headless = options.headless;
  chosen_audio_out = options.audio_out;
  chosen_shots = options.shots;
}
bool headless_run() { return chosen_headless; }
// The reference is to the kept variable itself, so a later keep_chosen_options changes the text a
// caller still holds.
const std::string& audio_out_path() { return chosen_audio_out; }
const std::string& shots_directory() { return chosen_shots; }

}  // namespace machine
