// A host for unit tests: virtual time that moves only when the code under test waits or polls,
// no window, and the last picture shown kept for inspection.
#pragma once

#include "platform/machine.h"

namespace testing_support {

class VirtualHost : public machine::Host {
 public:
  double now() override { return clock; }
  void wait_until(double t) override;
  void idle() override;  // moves the clock to the next retrace
  void pump() override {}
  void mode_changed(const machine::Display&) override { ++mode_changes; }
  void show(const machine::Display& d) override {
    shown = d;
    ++shows;
  }
  double time_of_day_at_start() override { return 36000.0; }

  double clock = 0.0;
  int mode_changes = 0;
  int shows = 0;
  machine::Display shown;
};

// Installs a fresh VirtualHost and resets the machine with the profile; uninstalls on
// destruction. Use one per test.
class MachineFixture {
 public:
  explicit MachineFixture(const machine::Profile& profile = {},
                          std::vector<std::string> command_words = {});
  ~MachineFixture();
  MachineFixture(const MachineFixture&) = delete;
  MachineFixture& operator=(const MachineFixture&) = delete;
  VirtualHost host;
};

}  // namespace testing_support
