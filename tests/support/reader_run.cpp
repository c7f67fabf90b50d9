/*
 * Runs the reader headless on a private copy of the issue and gathers what a test checks
 * afterwards. run_reader lays out the folders, notes the state of the files there, writes the
 * script, starts the program and reads its trace; the ReaderRun it returns holds the paths and
 * that earlier state. The methods that list or compare files look at the disk when they are
 * called, so the scratch folder must still be as the run left it.
 */
#include "support/reader_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "support/issue_copy.h"

namespace testing_support {

namespace fs = std::filesystem;

std::string ReaderRun::last_line() const {
  const auto lines = split_lines(result.out);
  return lines.empty() ? std::string("<nothing>") : lines.back();
}

namespace {

// lstat takes the inode of a link itself, not of its target. The number stays 0 when the file is
// gone, so a deleted file counts as changed.
ReaderRun::KeptFile kept_file(const std::string& dir, const std::string& name) {
  ReaderRun::KeptFile kept{name, {}, 0};
  struct stat info {};
  if (::lstat((dir + "/" + name).c_str(), &info) == 0) kept.inode = info.st_ino;
  kept.bytes = file_bytes(dir + "/" + name);
  return kept;
}

}  // namespace

std::vector<std::string> ReaderRun::users_files_changed() const {
  std::vector<std::string> changed;
  for (const KeptFile& before : kept) {
    const KeptFile now = kept_file(work, before.name);
    if (now.inode != before.inode || now.bytes != before.bytes) changed.push_back(before.name);
  }
  return changed;
}

std::vector<std::string> ReaderRun::files_left() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    const bool users =
        std::any_of(kept.begin(), kept.end(), [&](const KeptFile& k) { return k.name == name; });
    if (!users) names.push_back(name);
  }
  // The temporary folder is walked in depth and its folders are listed too: a file b left in a
  // folder a gives both "a" and "a/b".
  for (const auto& e : fs::recursive_directory_iterator(tmp))
    names.push_back(fs::relative(e.path(), tmp).string());
  std::sort(names.begin(), names.end());
  return names;
}

ReaderRun run_reader(const std::string& name, const ReaderSetup& setup) {
  const fs::path base = make_scratch_directory("reader-" + name);
  ReaderRun run;
  run.work = (base / "work").string();
  run.tmp = (base / "tmp").string();
  run.shots = (base / "shots").string();
  fs::create_directories(run.work);
  fs::create_directories(run.tmp);
  copy_issue(run.work, setup.change, setup.extra);
  for (const archive_tools::Entry& file : setup.beside)
    std::ofstream(run.work + "/" + file.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data.data()),
               static_cast<std::streamsize>(file.data.size()));
  // Taken once the issue and the user's files are in place and before the program starts: a name
  // that turns up here later counts as left behind.
  for (const auto& e : fs::directory_iterator(run.work))
    run.kept.push_back(kept_file(run.work, e.path().filename().string()));
  {
    // The block closes the stream, so the script is on disk in full before the program opens it.
    std::ofstream script(base / "script.txt");
    if (setup.skip) script << tour::skip_intro_script();
    script << setup.script;
  }
  std::vector<std::string> args{"--headless",
                                "--script",
                                (base / "script.txt").string(),
                                "--trace",
                                (base / "trace.txt").string(),
                                "--shots",
                                run.shots};
  if (!setup.machine.empty()) args.insert(args.end(), {"--machine", setup.machine});
  args.insert(args.end(), setup.options.begin(), setup.options.end());
  if (!setup.sound) args.push_back("NOSOUND");
  std::vector<std::string> environment{"TMPDIR=" + run.tmp};
  if (setup.sound) environment.push_back("ULTRASND=240,1,1,11,7");
  run.result = run_program(args, run.work, environment);
  run.calls = read_trace((base / "trace.txt").string());
  return run;
}

}  // namespace testing_support
