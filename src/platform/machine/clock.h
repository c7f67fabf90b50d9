// The machine's time: the clock the host keeps (real or virtual), the display's retrace, the
// waits, and the idle of a program that polls, which tells the host how long nothing can change.
// Only the platform's own files include it; the program sees the kits' waits and the DOS clock.
#pragma once

namespace machine {

// Seconds since the run began: real time in the window host, virtual time in the headless one.
double now();
// Vertical retrace: 60 Hz in 640x480, 70 Hz in 320x200 and text mode.
double retrace_period();
// The time at which the n-th retrace from now ends (n >= 1).
double retrace_end(int n);
// Lets time pass until t: input is delivered, the display is shown at each retrace.
void wait_until(double t);
// A poll found nothing new: the host sleeps until the next input event or until something the
// program waits on can change without one (next_change); the headless host moves its clock to
// the next scripted event or the next retrace. An unnamed poll counts as one whose answer may
// change at every retrace.
enum class Poll { unnamed, keyboard, mouse_status, left_releases, right_releases, clock, music };
void idle();
void idle(Poll poll);
// The earliest time at which an answer of the polls the program made lately can change without
// new input: at once when a key, mouse news or a new row of the music is already waiting, the
// next typematic repeat, the clock's next tick, the music's next row (the next retrace when the
// host is not woken by the mix), the next retrace for an unnamed poll; also
// the next retrace while a changed picture waits to be shown; now when the poll before this
// idle gave news. Infinity when only input can change anything. A kind of poll not made in the
// last few polls no longer counts, so that a loop that stopped polling the clock long ago does
// not wake the host at each tick.
double next_change();
// True while polls of that kind count for next_change (one was made in the last few polls).
bool polled_lately(Poll poll);
// The period with which the kinds of the program's last sixteen idles repeat (1 for a loop that
// polls one thing, 2 for one that polls the keyboard and the mouse in turn; at most 4), 0 when
// they do not repeat or fewer were made. While nothing can change, a loop that polls finds the
// same at every pass; the headless host skips whole passes of it.
int idle_loop_period();
// A poll handed the program news (a key, a moved mouse, a release): the program acts on it,
// and may poll something else first (the mouse after the key), so the next idle does not sleep.
void poll_gave_news(Poll poll);
// Delivers pending input without letting time pass.
void pump();
// Called by the hosts whenever time has moved: acts on a signal that arrived, runs the
// typematic repeat, shows the display when a retrace has passed since it was last shown, and
// runs the break handler when a close was asked for.
void time_moved();

}  // namespace machine
