// The trace of a run (--trace): one line for every operation of the platform the program calls,
// with its virtual time and arguments, which the call-trace tests compare. Every operation calls
// trace(); only the platform's own files include it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/machine/clock.h"

namespace machine {

// When a trace file is open, every operation of the platform writes one line:
// "<virtual ms> <name> <arguments...>", each handed to the file system as it is made, so that
// a run that crashes leaves its trace up to the crash. The file is made as every output is
// (os/output_file.h, Publish::at_once): a link at its path is replaced, never followed, and a
// device or a descriptor (/dev/stderr) is written in place. open_trace throws RunTimeFailure when
// the file cannot be made; a line that cannot be written (a full disk) closes the trace and throws
// RunTimeFailure naming the file, which ends the run.
void open_trace(const std::string& path);
void close_trace();
// Whether a trace file is open: asked by every operation of the platform, so it is a plain flag
// read in place, set by open_trace and cleared by close_trace.
inline bool trace_open = false;
inline bool tracing() { return trace_open; }
void write_trace_line(std::string line);

// One argument of a trace line as the line shows it: a number (an integer, or a real with three
// decimals), or a text in double quotes, its control bytes, quotes, backslashes and bytes from
// 0x7F up written as \xNN.
struct TraceArgument {
  enum class Kind { integer, real, text };
  template <typename T>
  requires(std::is_integral_v<T> || (std::is_enum_v<T> && std::is_convertible_v<T, long long>))
      TraceArgument(T value)
      : kind(Kind::integer), integer(static_cast<long long>(value)) {}
  template <typename T>
  requires std::is_floating_point_v<T> TraceArgument(T value)
      : kind(Kind::real), real(static_cast<double>(value)) {}
  TraceArgument(std::string_view value) : kind(Kind::text), text(value) {}
  TraceArgument(const std::string& value) : kind(Kind::text), text(value) {}
  TraceArgument(const char* value) : kind(Kind::text), text(value) {}
  Kind kind;
  long long integer = 0;
  double real = 0;
  std::string_view text;
};
// Writes the line "<virtual ms> <name> <arguments...>" (the time with three decimals).
void write_trace(const char* name, std::initializer_list<TraceArgument> arguments);

// The line of an operation, kept out of the operation's own code: while no trace is open, the
// operation pays for one test of the flag.
template <typename... Args>
[[gnu::cold, gnu::noinline]] void write_trace_of(const char* name, const Args&... args) {
  write_trace(name, {TraceArgument(args)...});
}
template <typename... Args>
void trace(const char* name, const Args&... args) {
  if (tracing()) [[unlikely]]
    write_trace_of(name, args...);
}

}  // namespace machine
