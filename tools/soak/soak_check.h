// What a soak run is judged by: the extended-memory blocks it held (followed through its trace),
// its resident memory over virtual time, and how it ended.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace soak {

// Follows the extended-memory blocks of a run through its trace lines ("<ms> <name> <args>"),
// as the machine's store hands them out: a new block takes the lowest free handle, and none is
// left when all of the profile's handles are in use. Also counts the calls by name, so that a
// run can show what it reached.
class TraceTally {
 public:
  explicit TraceTally(int handles) : held_(static_cast<std::size_t>(handles), false) {}

  void take(std::string_view line);

  int held() const;
  int most_held() const { return most_held_; }
  double most_held_at_ms() const { return most_held_at_; }
  double last_ms() const { return last_ms_; }
  // When the program ended (dos_end_program), -1 while it has not.
  double end_ms() const { return end_ms_; }
  long count(const std::string& name) const;
  // Calls of one name with given leading arguments, e.g. {"svga_block_get_xms", "224 174"}.
  long count_with(const std::string& name_and_args) const;
  // What did not match the store: a free of a handle not held, an allocation with none free.
  const std::vector<std::string>& oddities() const { return oddities_; }
  // Lines printed on the text screen while a graphics mode was set (the reader's notes of
  // something gone wrong that it goes on from), with their times.
  const std::vector<std::string>& printed_in_graphics() const { return printed_in_graphics_; }

  // Calls counted by name and arguments as well (see count_with); set before the first line.
  void also_count(const std::string& name_and_args) { with_args_[name_and_args] = 0; }

 private:
  void allocate(double ms, std::string_view what);

  std::vector<bool> held_;  // by handle - 1
  int most_held_ = 0;
  double most_held_at_ = 0;
  double last_ms_ = 0;
  double end_ms_ = -1;
  std::map<std::string, long, std::less<>> counts_;
  std::map<std::string, long, std::less<>> with_args_;
  std::vector<std::string> oddities_;
  bool graphics_ = false;
  std::vector<std::string> printed_in_graphics_;
};

// "h:mm:ss" of a virtual time in ms.
std::string clock_text(double ms);

struct MemorySample {
  double virtual_ms = 0;  // the run's virtual time when it was taken (its trace's last line)
  double real_s = 0;
  long rss_kb = 0;  // VmRSS
};

// Resident memory is flat when, after the first minute of virtual time (start-up, the intro,
// the first opening of everything), the rest of the run is cut into four equal stretches of
// virtual time and no stretch's highest VmRSS exceeds the first stretch's highest by more than
// the slack. Highest values are compared, not single samples, because memory goes up and down
// by hundreds of KB while a picture or a song is in use; a leak, however slow, raises every
// later stretch's high point above the first's. The slack, 512 KB, is more than five times the
// largest rise of the high points seen in dozens of four-hour runs (92 KB; most rise by none);
// a leak of 100 bytes an input exceeds it within an hour.
struct MemoryVerdict {
  bool flat = false;
  long first_minute_peak_kb = 0;
  std::vector<long> stretch_peaks_kb;  // four, when there were samples in each
  std::string why;                     // when not flat
};
constexpr double warm_up_ms = 60000;
constexpr long memory_slack_kb = 512;
MemoryVerdict judge_memory(const std::vector<MemorySample>& samples,
                           long slack_kb = memory_slack_kb);

// Compares a checkpoint's shot with its reference, colour by colour through each picture's own
// palette. Two places are left out: the now-playing box (212,104)-(454,120), whose song varies,
// and the strip of rows 461..468 between the article area and the bottom bar, where a line
// scrolled in by a key read together with a press on the music buttons is drawn on past the
// article area and stays (a quirk of the browser kept on purpose: the music buttons leave the
// clip window reaching down to row 479 for the key tests that follow them). Empty when they
// match; otherwise what differs.
std::string compare_shots(const std::string& shot, const std::string& reference);

}  // namespace soak
