// The trace of a run (--trace): one line for every operation of the platform the program calls,
// with its virtual time and arguments, which the call-trace tests compare. Every operation calls
// trace(); only the platform's own files include it.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/machine/clock.h"

namespace machine {

// When a trace file is open, every operation of the platform writes one line:
// "<virtual ms> <name> <arguments...>", each handed to the file system as it is made, so that
// a run that crashes leaves its trace up to the crash. The file is made as every output is
// (os/output_file.h, Publish::at_once): a link at its path is replaced, never followed, and a
// device or a descriptor (/dev/stderr) is written in place. open_trace throws RunTimeFailure when the
// file cannot be made; a line that cannot be written (a full disk) closes the trace and throws
// RunTimeFailure naming the file, which ends the run.
void open_trace(const std::string& path);
void close_trace();
bool tracing();
void write_trace_line(std::string line);

inline void trace_argument(std::ostringstream& out, std::string_view text) {
  out << " \"";
  for (unsigned char c : text) {
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out << escaped;
    } else {
      out << c;
    }
  }
  out << '"';
}
inline void trace_argument(std::ostringstream& out, const std::string& text) {
  trace_argument(out, std::string_view(text));
}
inline void trace_argument(std::ostringstream& out, const char* text) {
  trace_argument(out, std::string_view(text));
}
template <typename T>
void trace_argument(std::ostringstream& out, const T& value) {
  out << ' ' << +value;
}

template <typename... Args>
void trace(const char* name, const Args&... args) {
  if (!tracing()) return;
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(3);
  out << now() * 1000.0 << ' ' << name;
  (trace_argument(out, args), ...);
  write_trace_line(out.str());
}

}  // namespace machine
