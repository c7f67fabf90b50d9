/*
 * Moves a virtual clock forward, never back, telling the machine after each wait, and ties the
 * host's installation to a fixture's lifetime.
 */
#include "support/virtual_host.h"

namespace testing_support {

void VirtualHost::wait_until(double t) {
  if (t > clock) clock = t;
  machine::time_moved();
}

void VirtualHost::idle() { wait_until(machine::retrace_end(1)); }

MachineFixture::MachineFixture(const machine::Profile& profile,
                               std::vector<std::string> command_words) {
  machine::set_host(&host);
  machine::reset(profile, std::move(command_words));
}

MachineFixture::~MachineFixture() {
  // The reset runs while the host is still installed.
  machine::reset(machine::Profile{});
  machine::set_host(nullptr);
}

}  // namespace testing_support
