// The headless input scripts: the input is a script file. It is read as the host options read
// it; a bad one must give one clear line naming the file and the line. A good one is then
// played by the headless host to its end, against a program that shows the pointer and takes
// every key, so that every key, place and button a script can name reaches the keyboard and
// the mouse. Shots are left out of the play: their files are the script writer's to place.
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz_machine.h"
#include "platform/dos.h"
#include "platform/hosts/native/headless_host.h"
#include "platform/hosts/native/input_script.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace {

using namespace fuzz_support;

constexpr const char* script_name = "TOUR.TXT";

void check_script(const machine::InputScript& script) {
  std::int64_t time_ms = 0;
  for (const machine::ScriptEvent& e : script.events) {
    expect(e.time_ms >= time_ms && e.time_ms <= script.end_ms, "an event out of time order");
    expect(e.line >= 1, "an event without its line");
    time_ms = e.time_ms;
    switch (e.action) {
      case machine::ScriptAction::key_down:
      case machine::ScriptAction::key_up:
        expect(!e.text.empty(), "a key without a key string");
        break;
      case machine::ScriptAction::press:
      case machine::ScriptAction::release:
        expect(e.button == 1 || e.button == 2, "a third button");
        break;
      default: break;
    }
  }
}

void play(machine::InputScript script) {
  std::erase_if(script.events, [](const machine::ScriptEvent& e) {
    return e.action == machine::ScriptAction::shot;
  });
  const double end = static_cast<double>(script.end_ms) / 1000.0;
  machine::Host& previous = machine::host();
  machine::HeadlessHost headless(std::move(script), ".");
  machine::set_host(&headless);
  run_reader([&] {
    svga_detect_chipset();
    svga_set_mode_640x480();
    svga_mouse_detect();
    svga_mouse_enter();
    svga_mouse_show();
    machine::wait_until(end);
    std::int16_t x = 0, y = 0, buttons = 0, releases = 0;
    svga_mouse_status(x, y, buttons);
    svga_mouse_release_info(1, x, y, releases, buttons);
    while (!dos_read_key().empty()) {
    }
  });
  machine::set_host(&previous);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  write_file(script_name, data, size);
  try {
    machine::InputScript script = machine::read_input_script(script_name);
    check_script(script);
    play(std::move(script));
  } catch (const machine::ScriptError& bad) {
    const std::string message = bad.what();
    check_clear_message(message, "the script's error");
    expect(message.rfind(std::string(script_name) + ":", 0) == 0,
           "the error names no line: " + message);
  }
  check_nothing_else_touched();
  return 0;
}
