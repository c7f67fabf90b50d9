// Signals during a run, raised in this process while the run's handlers are installed: without a
// break handler the run ends at once; with one the first signal is a close that runs it, and a
// signal after that ends the run at once. An ignored signal stays ignored.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/os/interrupts.h"
#include "support/virtual_host.h"

namespace {

int handler_runs = 0;
void shutdown_that_waits() {
  ++handler_runs;
  // The shutdown waits (a fade) and a second Ctrl+C arrives meanwhile.
  std::raise(SIGTERM);
  machine::wait_until(machine::now() + 0.1);
  throw machine::ProgramEnd{0};
}

TEST(Interrupts, WithoutABreakHandlerTheRunEndsWhereTimeMovesNext) {
  testing_support::MachineFixture machine;
  const os::InterruptSignals signals;
  machine::time_moved();  // nothing arrived: nothing happens
  std::raise(SIGINT);
  try {
    machine::time_moved();
    FAIL() << "the signal was not acted on";
  } catch (const machine::Interrupted& interrupt) {
    EXPECT_EQ(interrupt.signal, SIGINT);
  }
  machine::time_moved();  // handed out once
}

TEST(Interrupts, WithABreakHandlerTheFirstIsACloseAndTheSecondEndsTheRunAtOnce) {
  testing_support::MachineFixture machine;
  const os::InterruptSignals signals;
  handler_runs = 0;
  dos_set_break_handler(shutdown_that_waits);
  std::raise(SIGHUP);
  try {
    machine::wait_until(machine::now() + 1.0);
    FAIL() << "the run went on";
  } catch (const machine::Interrupted& interrupt) {
    EXPECT_EQ(interrupt.signal, SIGTERM);
  }
  EXPECT_EQ(handler_runs, 1);
  EXPECT_TRUE(machine::close_requested());
  EXPECT_TRUE(machine::ended_by_close());
}

TEST(Interrupts, ASignalIgnoredWhenTheRunBeganStaysIgnored) {
  testing_support::MachineFixture machine;
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &saved);
  {
    const os::InterruptSignals signals;
    std::raise(SIGINT);
    EXPECT_FALSE(os::interrupt_pending());
    machine::time_moved();
  }
  struct sigaction after {};
  sigaction(SIGINT, &saved, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);  // put back as it was
}

}  // namespace
