/*
 * Runs a reader process on a script, watches it through three pipes and turns what was seen into a
 * verdict and a report. run() makes the reference run first, when there are checkpoints, then the
 * soak itself. Both go through run_once(), which lays out the folders, forks, follows the pipes to
 * their end and then reaps the process, in that order. What is learned gathers in one RunOutcome,
 * which judge(), describe() and reached_counts() read afterwards without changing it. The
 * reference run's folder lies inside the soak's, so the whole is emptied once, before either
 * starts.
 */
#include "soak_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

#include "browser/screen_layout.h"
#include "formats/archive_format.h"

#include "platform/os/output_file.h"

// POSIX leaves it to the program to declare this; environment() walks it up to its closing null
// pointer.
extern char** environ;

namespace soak {
namespace {

namespace fs = std::filesystem;

// What a run reached, by the platform calls that show it.
struct Reached {
  const char* label;
  std::string call;  // a name, or a name with its leading arguments
  bool sound_only;
};

// A call as the trace writes it: the name and the numbers after it.
std::string call(const char* name, std::initializer_list<int> numbers) {
  // The numbers {224, 174} after "svga_block_get_xms" give "svga_block_get_xms 224 174". The
  // single spaces matter: the text is matched against trace lines, and reached_counts() knows an
  // entry with arguments by its space.
  std::string text = name;
  for (const int n : numbers) text += " " + std::to_string(n);
  return text;
}

// Coordinates come from the screen layout, so these entries move with it. Their order and number
// must still be those in which the trace writes a call's leading arguments. The counts are
// reported in the order of this table.
const Reached reached[] = {
    {"steps and pages scrolled", "svga_scroll_up", false},
    {"steps and pages scrolled back", "svga_scroll_down", false},
    {"up arrow pressed", call("svga_sprite_put", {1, 0, up_pressed_x, bottom_bar_top}), false},
    {"down arrow pressed", call("svga_sprite_put", {1, 0, down_pressed_x, bottom_bar_top}), false},
    {"article lists shown",
     call("svga_fill_box", {1, article_background, article_area_left, article_area_top,
                            article_area_right, article_area_bottom}),
     false},
    {"quit dialogs",
     call("svga_block_get_xms",
          {quit_dialog_left, quit_dialog_top, quit_dialog_right, quit_dialog_bottom}),
     false},
    {"linked pictures", "svga_screen_to_xms", false},
    {"modules loaded", "snd_load_gdm", true},
    {"volume changes", "snd_music_volume", true},
    {"working files deleted", "dos_delete", false},
};

// The caller's environment with the sound card chosen, and the run's private working folder made
// in a temporary folder of its own.
std::vector<std::string> environment(bool sound, const fs::path& temporary) {
  // The caller's own values of the three variables are dropped before the run's are added, so that
  // neither a sound card nor a temporary folder of the calling shell reaches the reader, and no
  // variable is there twice.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("ULTRASND=", 0) == 0 || entry.rfind("BLASTER=", 0) == 0 ||
        entry.rfind("TMPDIR=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // Without sound no card variable is set at all, and start_reader() passes NOSOUND as well.
  if (sound) env.emplace_back("ULTRASND=240,1,1,11,7");
  env.push_back("TMPDIR=" + temporary.string());
  return env;
}

// Gives -1 when the status file cannot be opened or has no VmRSS line, as for a process that has
// ended but is not yet reaped; follow() then takes no sample.
long vm_rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Trailing line ends go first, or the last line of "a\nb\r\n" would come out empty instead of "b".
// Empty text gives an empty line.
std::string last_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

std::string megabytes(long kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kb) / 1024.0);
  return text;
}

// The folders of one run in folder: work/ the reader's current folder, with the issue; tmp/,
// where it makes its private working folder; the script beside them.
struct RunFolders {
  fs::path work, temporary, script;
};

RunFolders lay_out(const RunSetup& setup, const std::string& script, const fs::path& folder,
                   const std::string& script_name) {
  // The script and the temporary folder are made absolute because the reader changes into work/
  // before it uses them. The work path may stay relative, since the chdir itself is still made
  // from the caller's folder.
  RunFolders f{folder / "work", fs::absolute(folder / "tmp"), fs::absolute(folder / script_name)};
  fs::create_directories(f.work);
  fs::create_directories(f.temporary);
  // copy_file throws when the target exists, so the run's folder has to be empty of an earlier run
  // by now. The name given here is also the one that gather_end() leaves out of the files left
  // behind.
  fs::copy_file(setup.reader.archive, f.work / archive_format::issue_file_name);
  if (std::string why; !os::write_file(f.script.string(), script, why))
    throw std::runtime_error("cannot write " + f.script.string() + ": " + why);
  return f;
}

// The reader running: its process and the pipes of its standard output (0), standard error (1)
// and trace (2), and when it started.
struct Reader {
  // Within this unnamed namespace the type hides the header's soak::Reader, which holds paths;
  // setup.reader is still of that other type.
  pid_t pid = -1;
  int pipes[3][2] = {};
  std::chrono::steady_clock::time_point started;
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
};

// Starts the reader headless on the script, its shots in shots/; the trace goes to a pipe on
// descriptor 3, read as the run goes on.
Reader start_reader(const RunSetup& setup, const fs::path& folder, const RunFolders& f) {
  std::vector<std::string> args{
      setup.reader.binary, "--headless",
      "--script",          f.script.string(),
      "--trace",           "/dev/fd/3",
      "--shots",           fs::absolute(folder / "shots").string(),
      "--machine",         "xms-handles=" + std::to_string(setup.xms_handles)};
  if (!setup.sound) args.emplace_back("NOSOUND");
  std::vector<std::string> env = environment(setup.sound, f.temporary);
  // execve wants arrays of plain pointers closed by a null. They point into the strings of args
  // and env, so both lists must be complete before this and stay unchanged until the exec.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  Reader reader;
  // Close-on-exec keeps the original pipe ends out of the reader, leaving it just the copies on 1,
  // 2 and 3. A stray write end there would hold a pipe open after the reader had closed its own.
  for (auto& p : reader.pipes)
    if (pipe2(p, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  // Taken before the fork, so that the real time includes the process's start-up.
  reader.started = std::chrono::steady_clock::now();
  reader.pid = fork();
  if (reader.pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // The child sticks to plain system calls on strings prepared before the fork, and leaves through
  // _exit so that the parent's buffered output is not written a second time. A failed set-up shows
  // as exit status 126 and a failed exec as 127, which judge() reports like other nonzero
  // statuses.
  if (reader.pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 clears close-on-exec on the copies.
    if (null_in < 0 || dup2(null_in, 0) < 0 || dup2(reader.pipes[0][1], 1) < 0 ||
        dup2(reader.pipes[1][1], 2) < 0 || dup2(reader.pipes[2][1], 3) < 0 ||
        chdir(f.work.c_str()) != 0)
      _exit(126);
    // execve searches no PATH and comes after the chdir, so the binary's path has to be absolute
    // or hold good from work/.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent must give up its write ends: while it held one, read would never report the end of
  // that pipe and follow() would not return.
  for (auto& p : reader.pipes) close(p[1]);
  return reader;
}

// Reads what the reader wrote as it runs, until it has closed every pipe: its output and errors
// kept, the trace's lines tallied as they come; its memory sampled, the progress shown, and a
// reader whose virtual clock stands still killed.
void follow(const RunSetup& setup, const Reader& reader, RunOutcome& outcome) {
  std::string* into[2] = {&outcome.out, &outcome.err};
  bool open_pipe[3] = {true, true, true};
  std::string pending;  // a trace line not yet complete
  std::vector<char> buffer(1 << 16);
  // Zero makes the first sample due at once.
  double next_sample = 0, next_progress = setup.progress_every_ms;
  // The -1 differs from the tally's initial 0, so the first round counts as a movement and starts
  // the hang timer there.
  double clock_seen = -1, clock_moved_at = 0;  // the trace's last time, and when it last moved
  while (open_pipe[0] || open_pipe[1] || open_pipe[2]) {
    pollfd fds[3];
    nfds_t n = 0;
    int which[3];
    for (int i = 0; i < 3; ++i)
      if (open_pipe[i]) {
        fds[n] = {reader.pipes[i][0], POLLIN, 0};
        which[n++] = i;
      }
    // Waits no longer than until the next sample is due, so the hang check and the sampling go on
    // while the reader is silent. The floor of 0 is needed because poll takes a negative timeout
    // as no limit.
    const int timeout_ms = static_cast<int>(std::max(0.0, (next_sample - reader.seconds()) * 1000));
    // After an interrupted poll the revents are still the zeros set above, so nothing is read and
    // the round goes on to the clock and the sample.
    if (poll(fds, n, timeout_ms) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    for (nfds_t k = 0; k < n; ++k) {
      // Tested for any event, not for POLLIN alone: a closed pipe may report just POLLHUP, and it
      // takes a read returning 0 to mark it closed.
      if (fds[k].revents == 0) continue;
      const int i = which[k];
      // One read per pipe and round; poll reports whatever is left over again in the next round.
      const ssize_t got = read(reader.pipes[i][0], buffer.data(), buffer.size());
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        open_pipe[i] = false;
        continue;
      }
      if (i < 2) {
        into[i]->append(buffer.data(), static_cast<std::size_t>(got));
        continue;
      }
      // A read may end in the middle of a line. Complete lines are tallied and then erased, and
      // the rest waits for the next read. The erase comes last because the views passed to the
      // tally point into this string.
      pending.append(buffer.data(), static_cast<std::size_t>(got));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        outcome.tally.take(std::string_view(pending).substr(start, end - start));
      pending.erase(0, start);
    }
    // Any change of the trace's last time restarts the timer. With the default of 60 s, a reader
    // whose last time has stayed the same for longer than that in real time is taken as hung.
    if (outcome.tally.last_ms() != clock_seen) {
      clock_seen = outcome.tally.last_ms();
      clock_moved_at = reader.seconds();
    } else if (!outcome.hung && reader.seconds() - clock_moved_at > setup.hang_after_s) {
      // Its virtual clock stands still: the reader loops without waiting or polling.
      outcome.hung = true;
      // Sent once, as hung is now set. The loop is not left here: the death of the reader closes
      // its pipes, and what they still hold is read first. The pid still names this process,
      // because it is reaped later, in gather_end().
      kill(reader.pid, SIGKILL);
    }
    if (reader.seconds() >= next_sample) {
      next_sample = reader.seconds() + setup.sample_every_s;
      const long rss = vm_rss_kb(reader.pid);
      if (rss > 0) {
        // Pairs the memory with the last time seen in the trace, so several samples may share one
        // virtual time.
        outcome.memory.push_back({outcome.tally.last_ms(), reader.seconds(), rss});
        if (setup.progress && outcome.tally.last_ms() >= next_progress) {
          // Moves on by one interval per call. If the clock jumps to 1250000 with 600000 due, this
          // sample and the next both report, at the marks 600000 and 1200000, and then 1800000 is
          // due.
          next_progress += setup.progress_every_ms;
          setup.progress(outcome.tally.last_ms(), reader.seconds(), rss, outcome.tally.held());
        }
      }
    }
  }
  // A last line without its line end, as a killed reader may leave, is counted too.
  if (!pending.empty()) outcome.tally.take(pending);
}

// The reader's end: how it ended, and the files it left in its folder and its working folder.
void gather_end(Reader& reader, const fs::path& folder, const RunFolders& f, RunOutcome& outcome) {
  for (auto& p : reader.pipes) close(p[0]);
  int status = 0;
  // Retried when a signal interrupts the wait; otherwise status would be read without having been
  // filled in.
  while (waitpid(reader.pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.real_s = reader.seconds();
  outcome.exited = WIFEXITED(status);
  // Stays -1 after a signal, so it cannot be taken for a real exit status, which is 0 to 255.
  outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  for (const auto& e : fs::directory_iterator(f.work))
    if (e.path().filename() != archive_format::issue_file_name)
      outcome.files_left.push_back(e.path().filename().string());
  // The private working folder goes with the run, and every working file with it.
  for (const auto& e : fs::recursive_directory_iterator(f.temporary))
    outcome.files_left.push_back(fs::relative(e.path(), folder).string());
}

// One run of the reader in folder, with the script.
RunOutcome run_once(const RunSetup& setup, const std::string& script, const fs::path& folder,
                    const std::string& script_name) {
  const RunFolders folders = lay_out(setup, script, folder, script_name);
  Reader reader = start_reader(setup, folder, folders);
  RunOutcome outcome;
  outcome.tally = TraceTally(setup.xms_handles);
  // Has to come after the tally is replaced, which would discard the registrations, and before
  // follow() feeds it lines.
  for (const Reached& r : reached) outcome.tally.also_count(r.call);
  follow(setup, reader, outcome);
  gather_end(reader, folder, folders, outcome);
  return outcome;
}

}  // namespace

RunOutcome run(const RunSetup& setup) {
  const fs::path folder(setup.folder);
  // Clears an earlier run's shots as well, which could otherwise be compared as if this run had
  // made them.
  fs::remove_all(folder);
  std::vector<std::string> reference_failures;
  if (!setup.checkpoints.empty()) {
    // A copy of the set-up without the progress callback, so that the caller hears of the soak's
    // progress alone.
    RunSetup quiet = setup;
    quiet.progress = nullptr;
    const RunOutcome reference =
        run_once(quiet, setup.reference_script, folder / "reference", "reference.txt");
    // Text on standard error fails the reference run even with exit status 0, since its shots are
    // to serve as the measure.
    if (!reference.exited || reference.status != 0 || !reference.err.empty())
      reference_failures.push_back("the reference run failed (exit status " +
                                   std::to_string(reference.status) + "): " + reference.err);
  }
  RunOutcome outcome = run_once(setup, setup.script, folder, "soak.txt");
  outcome.checkpoint_failures = reference_failures;
  // With no good reference the shots are not compared, and the one failure of the reference run
  // stands for them all. Checkpoints of the same section and article share one reference shot.
  if (reference_failures.empty()) {
    for (const Checkpoint& c : setup.checkpoints) {
      const std::string differs = compare_shots(
          (folder / "shots" / c.shot).string(),
          (folder / "reference" / "shots" / reference_shot(c.section, c.article)).string());
      if (!differs.empty())
        outcome.checkpoint_failures.push_back(c.shot + " (section " + std::to_string(c.section) +
                                              ", article " + std::to_string(c.article) +
                                              "): " + differs);
    }
  }
  outcome.checkpoints = setup.checkpoints.size();
  return outcome;
}

std::vector<ReachedCount> reached_counts(const RunOutcome& o) {
  std::vector<ReachedCount> counts;
  for (const Reached& r : reached) {
    // The space tells the two kinds of entry apart, and with them which of the tally's two
    // counters holds the number.
    const bool with_args = r.call.find(' ') != std::string::npos;
    counts.push_back(
        {r.label, with_args ? o.tally.count_with(r.call) : o.tally.count(r.call), r.sound_only});
  }
  return counts;
}

std::vector<std::string> judge(const RunOutcome& o, const Plan& plan) {
  std::vector<std::string> failures;
  // Asked before the signal, because a hung reader was killed and would otherwise be reported as
  // ended by signal 9. The checks after this group do not exclude each other, so one run can give
  // several failures.
  if (o.hung)
    failures.push_back("the reader hung: its virtual clock stood still at " +
                       clock_text(o.tally.last_ms()) + ", and it was killed");
  else if (!o.exited)
    failures.push_back("the reader was ended by signal " + std::to_string(o.signal) + " (" +
                       strsignal(o.signal) + ")");
  else if (o.status != 0) failures.push_back("exit status " + std::to_string(o.status));
  if (!o.err.empty()) failures.push_back("standard error: " + o.err);
  if (last_line(o.out) != plan.caption)
    failures.push_back("the last line printed was \"" + last_line(o.out) + "\", not the caption");

  // The end is accepted from quit_ms up to 10 s after it: with quit_ms 3600000, from 3600000 to
  // 3610000. The script runs on for 60 s after its "y", which leaves room to tell a reader that
  // ended later from one that answered it.
  const double end = o.tally.end_ms();
  if (end < 0)
    failures.push_back("the trace shows no end of the program (last call at " +
                       clock_text(o.tally.last_ms()) + ")");
  else if (end < static_cast<double>(plan.quit_ms))
    failures.push_back("the reader ended at " + clock_text(end) +
                       ", before the script's final \"y\" at " +
                       clock_text(static_cast<double>(plan.quit_ms)));
  else if (end > static_cast<double>(plan.quit_ms) + 10000)
    failures.push_back("the reader did not end on the final \"y\" (it ended at " + clock_text(end) +
                       ")");

  if (o.tally.most_held() > plan.most_blocks)
    failures.push_back(std::to_string(o.tally.most_held()) + " extended-memory blocks held at " +
                       clock_text(o.tally.most_held_at_ms()) + " (at most " +
                       std::to_string(plan.most_blocks) + ")");
  if (o.tally.held() != 0)
    failures.push_back(std::to_string(o.tally.held()) +
                       " extended-memory blocks still held at the end");
  for (const std::string& odd : o.tally.oddities()) failures.push_back("extended memory: " + odd);
  for (const std::string& line : o.tally.printed_in_graphics())
    failures.push_back("printed " + line);
  if (!o.files_left.empty()) {
    std::string names;
    for (const std::string& f : o.files_left) names += " " + f;
    failures.push_back("working files left behind:" + names);
  }
  for (const std::string& c : o.checkpoint_failures) failures.push_back("checkpoint " + c);
  if (plan.judge_memory) {
    const MemoryVerdict memory = judge_memory(o.memory);
    if (!memory.flat) failures.push_back("resident memory: " + memory.why);
  }
  return failures;
}

// The last parameter is not named judge_memory as in the header, since that would hide the
// function of the same name called below.
std::string describe(const RunOutcome& o, bool sound, bool judge_memory_too) {
  std::ostringstream out;
  const double hours = o.tally.last_ms() / 3600000.0;
  out << "virtual time " << clock_text(o.tally.last_ms()) << " (" << (sound ? "sound" : "NOSOUND")
      << "), real time " << static_cast<long>(o.real_s) << " s";
  // Guards the division for a run whose trace never got past time 0.
  if (hours > 0)
    out << ", " << static_cast<long>(o.real_s / hours) << " s of real time per virtual hour";
  out << "\nreached:";
  for (const ReachedCount& r : reached_counts(o)) out << "\n  " << r.label << ": " << r.count;
  out << "\ncheckpoints (an article opened afresh, its screen compared with a clean run's): "
      << o.checkpoints << ", " << o.checkpoint_failures.size() << " differing";
  out << "\nextended-memory blocks held at most: " << o.tally.most_held()
      << ", at the end: " << o.tally.held();
  long peak = 0;
  for (const MemorySample& s : o.memory) peak = std::max(peak, s.rss_kb);
  out << "\nVmRSS, lowest and highest per stretch of virtual time (" << o.memory.size()
      << " samples; highest " << megabytes(peak) << "):";
  // Twelve stretches, the first minute on its own.
  const double span = (o.tally.last_ms() - warm_up_ms) / 12;
  // k = -1 stands for the first minute. A trace ending at 3660000 gives a span of 300000, so k = 0
  // covers 60000 to 360000. A run of a minute or less has no positive span and prints no
  // stretches.
  for (int k = -1; k < 12 && span > 0; ++k) {
    const double from = k < 0 ? 0 : warm_up_ms + k * span, to = k < 0 ? warm_up_ms : from + span;
    // -1 marks a stretch without samples so far. Each stretch includes its start and not its end,
    // so a sample on a boundary is counted once.
    long low = -1, high = -1;
    for (const MemorySample& s : o.memory)
      if (s.virtual_ms >= from && s.virtual_ms < to) {
        low = low < 0 ? s.rss_kb : std::min(low, s.rss_kb);
        high = std::max(high, s.rss_kb);
      }
    out << "\n  " << clock_text(from) << " - " << clock_text(to) << ": ";
    if (high < 0) out << "no samples";
    else out << megabytes(low) << " .. " << megabytes(high);
  }
  const MemoryVerdict memory = judge_memory(o.memory);
  if (!judge_memory_too) {
    out << "\nresident memory not judged (a sanitizer build keeps freed memory back)\n";
    return out.str();
  }
  out << "\nflat after the first minute: " << (memory.flat ? "yes" : "no: " + memory.why);
  // The verdict may come without peaks, when some stretch had no samples; then just its reason is
  // shown.
  if (!memory.stretch_peaks_kb.empty()) {
    out << " (highs of the four stretches:";
    for (long kb : memory.stretch_peaks_kb) out << " " << kb;
    out << " KB)";
  }
  out << "\n";
  return out.str();
}

std::string replay_commands(const std::string& build_dir, std::uint64_t seed, std::int64_t minutes,
                            bool sound) {
  // The handle count and the sound card setting in the text below are written out by hand. They
  // repeat the default of RunSetup::xms_handles and the value in environment(), and have to change
  // with them for the replay to match.
  const std::string s = std::to_string(seed), m = std::to_string(minutes), b = build_dir;
  return "the run again:    " + b + "/quintral-soak run --seed " + s + " --minutes " + m +
         (sound ? " --sound" : " --nosound") + "\nits script alone: " + b +
         "/quintral-soak script --seed " + s + " --minutes " + m +
         " > soak.txt, then in a folder that holds a copy of " + b + "/issue/" +
         std::string(archive_format::issue_file_name) + ": " +
         (sound ? "ULTRASND=240,1,1,11,7 " : "") + b +
         "/quintral --headless --script soak.txt --machine xms-handles=4" +
         (sound ? "" : " NOSOUND") + "\n";
}

}  // namespace soak
