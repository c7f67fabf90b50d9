// What the reader asks of the desktop session it runs in: whether a line on standard error can
// reach a person, the folders the session names for a program's settings and a person's
// pictures, the folder for a session's own files, and a trial run of something that may crash,
// kept apart from the run. The POSIX and XDG form, in desktop.cpp; a Windows form goes beside it.
#pragma once

#include <string>

namespace os {

// True when a line on standard error may reach no one: standard error is no terminal (the
// reader started from a desktop's menu, its output thrown away or kept in a log). The lines that
// end a run then go on the screen as well (hosts/launcher/run.cpp).
bool standard_error_unseen();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when neither is known.
std::string config_home();
// The folder of a person's pictures: XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (the
// file xdg-user-dirs keeps) when it names one, else ~/Pictures; empty without a home.
std::string pictures_folder();
// $XDG_RUNTIME_DIR when it is an absolute path; empty otherwise.
std::string runtime_folder();
// The system's own folder for temporary files (/tmp).
std::string system_temporary_folder();

// Makes the folder and those above it that are missing, each new one readable by its owner only
// (as the XDG folders are made). False with the reason when one cannot be made.
bool make_folders(const std::string& path, std::string& error);

// How a trial run apart from the run ended.
struct TrialEnd {
  bool answered = false;  // it ran to its end: answer is what it said
  std::string answer;
  std::string crash;  // otherwise how it ended ("Segmentation fault", "no answer within 10 s")
};
// Runs trial() in a process of its own, a copy of this one that does nothing else and ends when
// it returns, so that a crash in it (a library that faults as it starts) cannot take this run
// down: what it returned, or how it ended. Its standard output and error go nowhere. Waits at
// most the seconds given.
TrialEnd run_apart(std::string (*trial)(), double seconds);

}  // namespace os
