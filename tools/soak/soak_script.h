// The soak script: hours of random keys, pointer moves and clicks over the whole browser, as a
// headless input script made from a seed, so that a run that fails can be made again exactly.
//
// The script skips the intro, warms up (every kind of input once, in the first minute), then
// draws inputs at random until its time is up, and ends through the quit dialog (F1, Esc, "y").
// Its inputs reach every part of the browser: the section keys, F1, the music keys, the scroll
// keys tapped and held, Enter, Esc, the section menu, the list rows, the bar's arrows (clicked
// and held) and track (clicked and dragged), the music buttons, link words (clicked where the
// tour's glyph knowledge finds them, and by chance among many clicks on the article area), right
// clicks, held buttons dragged about, and other keys the reader does not answer.
//
// Three rules keep a random run from ending before its time:
// - "y" is only typed at the end, and "n" only as an answer. Every input that can bring up the
//   quit dialog (Esc, a right click or hold) is followed by an answer that closes it: "n", "N",
//   or a click or hold on No. Between the two come only inputs that cannot bring it up.
// - The left button never goes down, and never moves while down, inside the Yes button, so a
//   dialog that is up cannot be answered Yes by a random click.
// - A song switch keeps the reader busy for about a second while the music fades; keys typed
//   meanwhile queue up, but a mouse button is read with the next key. So an input that can
//   bring up the dialog, and the clicked links, wait until a possible switch is over.
#pragma once

#include <cstdint>
#include <string>

#include "tour.h"

namespace soak {

struct ScriptOptions {
  std::uint64_t seed = 1;
  // Virtual time of the whole run up to the final "y", intro and warm-up included.
  std::int64_t duration_ms = 4LL * 3600 * 1000;
};

struct Script {
  std::string text;
  std::int64_t quit_ms = 0;  // when the final "y" is typed
  std::int64_t end_ms = 0;   // the script's last moment (a wait after the "y")
};

Script make_script(const tour::Issue& issue, const tour::LinkFace& face, const ScriptOptions& options);

// The quit dialog's Yes button, with a margin: no left press of the soak lands here.
bool near_yes_button(int x, int y);

}  // namespace soak
