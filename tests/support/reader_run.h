// A run of the whole reader for the browser's end-to-end tests: a scratch folder holding a copy
// of the shipped issue (entries changed or added), an input script that first cuts the intro
// short, the trace of every platform call, the pictures it took and the files it left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/trace.h"
#include "tour.h"

namespace testing_support {

// The intro is cut short as every scripted reading does it (tour::skip_intro_script); the
// browser's first page (section 1, article 1, faded in) is up by browser_ready_ms.
constexpr long browser_ready_ms = tour::first_page_ready_ms;
// Leaves the browser from its first page as a reader would: Esc shows section 1's list, Esc there
// opens the quit dialog, "y" answers it.
// (Defined here, so that a file's own constants built from it are made after it.)
inline const std::string quit_from_first_page = "key Esc\nwait 300\nkey Esc\nwait 300\nkey y\n";

struct ReaderSetup {
  // The script after the intro is cut short and the first page is up (browser_ready_ms).
  std::string script;
  bool sound = false;                // with sound: ULTRASND chooses the first card
  std::string machine;               // --machine settings, when not empty
  std::vector<std::string> options;  // further host options ("--open", "3/2")
  // Each shipped entry's bytes pass through change (by stored name); extra entries are added.
  std::function<void(const std::string& name, archive_tools::Bytes& data)> change;
  std::vector<archive_tools::Entry> extra;
  // The user's own files, put beside the issue in the folder the reader is started in.
  std::vector<archive_tools::Entry> beside;
  bool skip = true;  // false: the script runs from the start, intro and all
};

struct ReaderRun {
  ProgramResult result;
  std::vector<TraceCall> calls;
  std::string work;   // the folder the reader was started in, which holds the issue
  std::string tmp;    // its TMPDIR, where it makes its private folder
  std::string shots;  // where its pictures went

  // The last line of the text screen, "<nothing>" when there was none.
  std::string last_line() const;
  // The files the reader left behind: in its folder besides the archive, and in its TMPDIR
  // (as paths relative to the two), sorted.
  std::vector<std::string> files_left() const;
  // The working files the program itself did not delete (which the run's end then removed).
  std::vector<std::string> left_by_program() const { return working_files_not_deleted(calls); }
  // The files beside the issue (the user's, and the issue itself) that are no longer the very
  // files they were, with the same bytes: sorted names.
  std::vector<std::string> users_files_changed() const;

  struct KeptFile {
    std::string name;
    archive_tools::Bytes bytes;
    unsigned long inode = 0;
  };
  std::vector<KeptFile> kept;  // as they were before the run
  std::string shot(const std::string& name) const { return shots + "/" + name; }
};

ReaderRun run_reader(const std::string& name, const ReaderSetup& setup);

}  // namespace testing_support
