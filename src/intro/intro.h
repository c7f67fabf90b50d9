// The intro sequence, between the font loading and the interface.
#pragma once

// Runs the text part and the logo part in time with the intro music (or the clock without
// sound) and hands over a white screen: song 1 playing when sound is on, the caption in
// exit_message, the intro's extended-memory block freed and the mouse entered. A picture or
// extended-memory failure ends the run through the shutdown.
void run_intro();
