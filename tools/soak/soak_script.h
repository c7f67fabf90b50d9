// The soak script: hours of random keys, pointer moves and clicks over the whole browser, as a
// headless input script made from a seed, so that a run that fails can be made again exactly.
//
// The script skips the intro, warms up (within the first minute: every kind of input once, both
// bar arrows, a picture link, an article link and both songs, so that everything the reader
// allocates has been allocated once), then draws inputs at random until its time is up, with a
// checkpoint about once a minute, and ends through the quit dialog (F1, Esc, "y").
// Its inputs reach every part of the browser: the section keys, F1, the music keys, the scroll
// keys tapped and held, Enter, Esc, the section menu, the list rows, the bar's arrows (clicked
// and held) and track (clicked and dragged), the music buttons, link words (clicked where the
// tour's glyph knowledge finds them, and by chance among many clicks on the article area), right
// clicks, held buttons dragged about, and other keys the reader does not answer.
//
// Three rules keep a random run from ending before its time:
// - "y" is only typed at the end, and "n" only as an answer. Every input that can bring up the
//   quit dialog (Esc, a right click or hold, both buttons let go left first) is followed by an
//   answer that closes it: "n", "N", or a click or hold on No. Between the two come only inputs
//   that cannot bring it up.
// - The left button never goes down, and never moves while down, near the Yes button. This is
//   the rule that makes a random run safe: whatever happens, a dialog that is up is never
//   answered Yes by chance; at worst it stays up until the next answer.
// - A song switch keeps the reader busy for about a second while the music fades; keys typed
//   meanwhile queue up, but a mouse button is read together with the next key. So an input
//   that can bring up the dialog, its answer and the clicked links wait until a possible switch
//   is over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tour.h"

namespace soak {

struct ScriptOptions {
  std::uint64_t seed = 1;
  // Virtual time of the whole run up to the final "y", intro and warm-up included.
  std::int64_t duration_ms = 4LL * 3600 * 1000;
};

// A checkpoint: about once a minute the script opens an article afresh from its section, puts
// the pointer at (320, 40) and takes a shot. Whatever came before, the screen must then be the
// one that a clean run shows for that article (the now-playing box aside, whose song varies):
// the reference script's shot of it.
struct Checkpoint {
  std::string shot;  // file name in the shots folder
  int section = 0, article = 0;
};
std::string reference_shot(int section, int article);

struct Script {
  std::string text;
  std::int64_t quit_ms = 0;  // when the final "y" is typed
  std::int64_t end_ms = 0;   // the script's last moment (a wait after the "y")
  std::vector<Checkpoint> checkpoints;
};

Script make_script(const tour::Issue& issue, const tour::LinkFace& face,
                   const ScriptOptions& options);

// The clean run: the intro skipped, every article opened once as a checkpoint opens it and shot
// (reference_shot), then the quit dialog.
Script make_reference_script(const tour::Issue& issue, const tour::LinkFace& face);

// The quit dialog's Yes button, with a margin: no left press of the soak lands here.
bool near_yes_button(int x, int y);

}  // namespace soak
