// quintral-soak: long runs of random input over the shipped issue (see soak_script.h).
//
//   quintral-soak script [--seed N] [--minutes M]
//       writes the soak script of the seed to standard output
//   quintral-soak run [--seed N] [--minutes M] [--sound | --nosound] [--folder DIR] [--keep]
//       runs the reader headless with it and judges the run; exit status 0 when it passed
//
// Without --seed a seed is taken from the clock; it is printed first. A run's folder (default
// build/soak/<seed>-<sound>) holds the script and the reader's working folder; it is removed
// after a run that passed unless --keep is given.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "formats/archive_format.h"
#include "issue_texts.inc"
#include "soak_run.h"
#include "soak_script.h"
#include "tour.h"

namespace {

// Under AddressSanitizer freed memory is held back for a while, so resident memory says nothing
// of leaks there; the sanitizer's own leak check at the reader's exit does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

void usage() {
  std::fprintf(stderr,
               "usage: quintral-soak script [--seed N] [--minutes M]\n"
               "       quintral-soak run [--seed N] [--minutes M] [--sound | --nosound] [--folder "
               "DIR] [--keep]\n");
}

bool whole_number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

// The command line: "script" or "run" and their options.
struct Command {
  bool running = false;
  unsigned long long seed = 0, minutes = 240;
  bool have_seed = false, sound = true, keep = false;
  std::string folder;
};

// Reads the command line into c; false, with the usage said, when it is bad.
bool read_command(int argc, char** argv, Command& c) {
  if (argc < 2 || (std::string(argv[1]) != "script" && std::string(argv[1]) != "run")) {
    usage();
    return false;
  }
  c.running = std::string(argv[1]) == "run";
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--seed" && has_value && whole_number(argv[i + 1], c.seed)) {
      c.have_seed = true;
      ++i;
    } else if (option == "--minutes" && has_value && whole_number(argv[i + 1], c.minutes) &&
               c.minutes >= 2 && c.minutes <= 24 * 60 - 1) {
      ++i;
    } else if (c.running && option == "--sound") {
      c.sound = true;
    } else if (c.running && option == "--nosound") {
      c.sound = false;
    } else if (c.running && option == "--keep") {
      c.keep = true;
    } else if (c.running && option == "--folder" && has_value) {
      c.folder = argv[++i];
    } else {
      // The reader takes scripts of at most a day; the run's ending needs its last minute.
      std::fprintf(stderr, "quintral-soak: bad option %s (--minutes takes 2..1439)\n", argv[i]);
      usage();
      return false;
    }
  }
  if (!c.have_seed)
    c.seed = static_cast<unsigned long long>(
                 std::chrono::system_clock::now().time_since_epoch().count()) %
             1000000000ULL;
  return true;
}

// Runs the reader on the script and judges the run: the exit status.
int run_and_judge(const Command& c, const soak::Script& script, const soak::Script& reference) {
  const unsigned long long seed = c.seed, minutes = c.minutes;
  const bool sound = c.sound;
  std::printf("soak: seed %llu, %llu minutes of virtual time, %s\n", seed, minutes,
              sound ? "sound" : "NOSOUND");
  std::fflush(stdout);
  soak::RunSetup setup;
  setup.reader = {QUINTRAL_BINARY, std::string(QUINTRAL_BUILD_DIR) + "/issue/" +
                                       std::string(archive_format::issue_file_name)};
  setup.folder = !c.folder.empty() ? c.folder
                                   : std::string(QUINTRAL_BUILD_DIR) + "/soak/" +
                                         std::to_string(seed) + (sound ? "-sound" : "-nosound");
  setup.script = script.text;
  setup.checkpoints = script.checkpoints;
  setup.reference_script = reference.text;
  setup.sound = sound;
  setup.progress = [](double virtual_ms, double real_s, long rss_kb, int held) {
    std::printf("  %5.0f virtual minutes, %6.0f s real, VmRSS %6.1f MB, %d blocks held\n",
                virtual_ms / 60000, real_s, static_cast<double>(rss_kb) / 1024, held);
    std::fflush(stdout);
  };
  soak::RunOutcome outcome;
  try {
    outcome = soak::run(setup);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quintral-soak: %s\n", e.what());
    return 1;
  }
  std::cout << soak::describe(outcome, sound, !sanitized);
  soak::Plan plan{script.quit_ms, issue_caption};
  plan.judge_memory = !sanitized;
  const std::vector<std::string> failures = soak::judge(outcome, plan);
  if (failures.empty()) {
    std::cout << "soak passed\n";
    if (!c.keep) std::filesystem::remove_all(setup.folder);
    return 0;
  }
  std::cout << "SOAK FAILED (seed " << seed << "):\n";
  for (const std::string& f : failures) std::cout << "  " << f << "\n";
  std::cout << soak::replay_commands(QUINTRAL_BUILD_DIR, seed, static_cast<std::int64_t>(minutes),
                                     sound)
            << "the script and the reader's folder are kept in " << setup.folder << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  if (!read_command(argc, argv, command)) return 2;
  soak::Script script, reference;
  try {
    const tour::Issue issue =
        tour::read_issue(std::filesystem::path(QUINTRAL_SOURCE_DIR) / "content");
    const tour::LinkFace face = tour::read_link_face(std::filesystem::path(QUINTRAL_BUILD_DIR) /
                                                     "issue-stage" / "FONTN1.PCX");
    script = soak::make_script(issue, face,
                               {command.seed, static_cast<std::int64_t>(command.minutes) * 60000});
    reference = soak::make_reference_script(issue, face);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quintral-soak: %s\n", e.what());
    return 1;
  }
  if (!command.running) {
    std::cout << script.text;
    return 0;
  }
  return run_and_judge(command, script, reference);
}
