// The Host contract: what the machine beneath the program asks of whatever gives it a clock, a
// screen, a speaker and a keyboard (the window, the headless run, the web page, a test's virtual
// host). The devices reach their host only through it: the machine's calls below, and the few
// questions a device has (is the music heard, what wakes a wait when a signal arrives). A host
// feeds input back through machine.h. Only the platform's own files include it.
#pragma once

#include <cstdint>

#include "platform/machine/display.h"

namespace machine {

// The output of the sound device in use: 16-bit signed samples, interleaved when stereo.
struct AudioFormat {
  int rate = 44100;
  int channels = 2;  // 1 mono, 2 stereo
  int bits = 16;     // 8 or 16: an 8-bit device's samples keep only their top 8 bits
};

class Host {
 public:
  virtual ~Host() = default;
  virtual double now() = 0;
  virtual void wait_until(double t) = 0;
  virtual void idle() = 0;
  virtual void pump() = 0;
  // The display changed mode (the window host opens, resizes or hides its window).
  virtual void mode_changed(const Display& display) = 0;
  // Shows the framebuffer through the colour table (black while blanked).
  virtual void show(const Display& display) = 0;
  // Seconds since midnight at now() == 0.
  virtual double time_of_day_at_start() = 0;
  // The sound engine starts its output in this format: from then on the host pulls frames
  // with render_audio, from its audio thread (window) or in step with virtual time
  // (headless), until stop_audio. A host without audio does nothing.
  virtual void start_audio(const AudioFormat& format) { (void)format; }
  virtual void stop_audio() {}
  // A host that mixes music nobody hears only when it must (the headless host without a WAV
  // file): mix_due_audio mixes what is due by now, as it would have been mixed while time moved;
  // drop_due_audio forgets what is due, never to be mixed, once the music it was for is dropped.
  virtual void mix_due_audio() {}
  virtual void drop_due_audio() {}
  // False for a host whose music nobody hears (the headless host without a WAV file): the sound
  // engine then mixes nothing, its player only moving on (advance_audio), the rows falling at
  // the frames they fall at when mixed.
  virtual bool music_heard() { return true; }
  // The signals that end a process, as this host hears them; by default the ones the run catches
  // in its process (os/interrupts.h). interrupt_pending is asked whenever time moves, so it is
  // cheap; take_interrupt hands out the signals that arrived since it last did (false: none;
  // otherwise the number of the last); interrupt_wake_fd becomes readable when one arrives, so
  // that a wait on other input (the terminal's keys) wakes at once, -1 when nothing can wake it.
  virtual bool interrupt_pending();
  virtual bool take_interrupt(int& signal_number);
  virtual int interrupt_wake_fd();
};

// The host in use; a test host is installed by tests. The machine does not own it.
Host& host();
void set_host(Host* host);

// What a device asks of the host in use; without one installed the music is heard and no signal
// wakes a wait.
bool music_heard();
int interrupt_wake_fd();

// --- The audio between the sound engine and the host ------------------------------------------

// Mixes the next frames of music into samples (frames * channels values), silence when nothing
// plays. Safe to call from a host's audio thread: the engine's state is behind one lock.
void render_audio(std::int16_t* samples, int frames);
// Moves the music on by frames as render_audio would, without their samples: for a host whose
// music nobody hears, where the engine mixes nothing and the rows still fall at the frames they
// fall at when mixed.
void advance_audio(int frames);
// The sound engine calls music_due before it looks at where the music is (its row, its order,
// its next change), so that a host that mixes music nobody hears only when it must has mixed
// what is due; and music_dropped when the music playing is dropped (stopped, started again,
// replaced, unloaded), whose mixing nobody can then tell. From the program's flow, outside the
// engine's lock.
void music_due();
void music_dropped();
// True once after a mix in which the music went on to another row. A host that mixes on an audio
// thread of its own and wakes its idle with this (set_music_row_signals(true)) spares a program
// that polls the row a wake at every retrace.
bool take_music_row_moved();
void set_music_row_signals(bool on);

}  // namespace machine
