// Signals during a run, raised in this process while the run's handlers are installed: without a
// break handler the run ends at once; with one the first signal is a close that runs it, and a
// signal after that ends the run at once. An ignored signal stays ignored.
#include <gtest/gtest.h>

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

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
  struct sigaction ignore {
  }, saved{};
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

// A wait that watches no descriptor of the run's (SDL's) is woken by the watch, whichever thread
// the signal lands on: here one that is not the waiting one. The signal is still the run's to take.
std::atomic<int> wakes{0};
void count_wake() { wakes.fetch_add(1); }

bool wakes_reach(int count) {
  for (int i = 0; i < 500 && wakes.load() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return wakes.load() >= count;
}

TEST(Interrupts, TheWatchWakesAWaitThatWatchesNoDescriptorForEverySignalOnAnyThread) {
  const os::InterruptSignals signals;
  wakes = 0;
  {
    const os::InterruptWatch watch(count_wake);
    std::thread([] { ::pthread_kill(::pthread_self(), SIGTERM); }).join();
    EXPECT_TRUE(wakes_reach(1));
    int signal_number = 0;
    ASSERT_TRUE(os::take_interrupt(signal_number)) << "the watch took the signal from the run";
    EXPECT_EQ(signal_number, SIGTERM);
    std::raise(SIGHUP);
    EXPECT_TRUE(wakes_reach(2));
    EXPECT_TRUE(os::take_interrupt(signal_number));
  }
  // One that came before the watch began wakes it at once.
  std::raise(SIGINT);
  {
    const os::InterruptWatch watch(count_wake);
    EXPECT_TRUE(wakes_reach(3));
  }
  int signal_number = 0;
  EXPECT_TRUE(os::take_interrupt(signal_number));
  EXPECT_EQ(signal_number, SIGINT);
}

}  // namespace
