// A soak run: the reader started headless in a folder of its own with a soak script, its trace
// read through a pipe as it runs (for the extended-memory blocks and the virtual clock), its
// VmRSS read from /proc all along, its checkpoints' shots compared with a clean run's, and the
// run judged when it is over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "soak_check.h"
#include "soak_script.h"

namespace soak {

// The reader that a soak runs, and the issue it reads.
struct Reader {
  std::string binary;   // build/quintral
  std::string archive;  // build/issue/quintra2.dat
};

struct RunSetup {
  Reader reader;
  // Made empty for the run: work/ is the reader's current folder (a copy of the archive and
  // nothing else), soak.txt the script beside it, shots/ its shots; reference/ the same for the
  // reference run.
  std::string folder;
  std::string script;
  // The checkpoints of the script, and the reference script whose shots they are compared with
  // (soak_script.h); none: no reference run.
  std::vector<Checkpoint> checkpoints;
  std::string reference_script;
  bool sound = false;  // true: ULTRASND chooses the first card; false: NOSOUND
  // The machine's extended-memory handles: the most blocks the browser holds at once, so that a
  // block that is never given back makes a later allocation fail.
  int xms_handles = 4;
  double sample_every_s = 0.005;
  // A reader whose virtual clock stands still this long in real time is killed as hung.
  double hang_after_s = 60;
  // Called about every progress_every_ms of virtual time while the run goes on.
  std::function<void(double virtual_ms, double real_s, long rss_kb, int blocks_held)> progress;
  double progress_every_ms = 600000;
};

struct RunOutcome {
  bool hung = false;    // killed after its virtual clock stood still
  bool exited = false;  // false: ended by a signal
  int status = -1;
  int signal = 0;
  std::string out, err;
  std::vector<MemorySample> memory;
  double real_s = 0;
  TraceTally tally{0};
  std::vector<std::string> files_left;  // in work/ besides the archive, and anything in tmp/
  std::size_t checkpoints = 0;
  std::vector<std::string> checkpoint_failures;  // what differed, and a failed reference run
};

// Runs the reader; throws std::runtime_error when it cannot be started.
RunOutcome run(const RunSetup& setup);

struct Plan {
  std::int64_t quit_ms = 0;  // the script's final "y"
  std::string caption;       // the reader's last line
  int most_blocks = 4;       // extended-memory blocks held at any moment
  bool judge_memory = true;  // false under a sanitizer, whose allocator keeps freed memory
};

// What the run reached, by the platform calls that show it: scroll steps, arrow presses, lists,
// quit dialogs, linked pictures, module loads and volume changes (with sound only), working files.
struct ReachedCount {
  std::string label;
  long count = 0;
  bool sound_only = false;
};
std::vector<ReachedCount> reached_counts(const RunOutcome& outcome);

// Every way in which the run failed; none when it passed.
std::vector<std::string> judge(const RunOutcome& outcome, const Plan& plan);

// The soak's account of a run: what it reached, its memory over virtual time (and whether it
// was flat, when that is judged), its figures.
std::string describe(const RunOutcome& outcome, bool sound, bool judge_memory = true);

// The commands that make a run again: the whole soak, and the script alone for a run by hand
// (build_dir holds quintral, quintral-soak and issue/).
std::string replay_commands(const std::string& build_dir, std::uint64_t seed, std::int64_t minutes,
                            bool sound);

}  // namespace soak
