// The static edition's pictures and music: a picture of the issue as a PNG file, and a music
// module rendered by libxmp, as the reader's sound engine plays it, into an Ogg Vorbis file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcx_reader.h"

namespace edition {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit palette PNG of the picture, its colours as the picture stores them.
Bytes picture_png(const pcx::Picture& picture);

struct RenderedMusic {
  Bytes ogg;               // Ogg Vorbis, stereo, 44100 Hz
  double seconds = 0.0;    // how long it plays
  bool cut_short = false;  // the song had not ended by longest_render_seconds
};

// Renders a module once through its song: libxmp plays it from its first position, at the
// engine's volume and mixing, until the song comes back to a place it has played (or ends).
// A song that runs on without end (a damaged module) is cut at longest_render_seconds.
inline constexpr double longest_render_seconds = 30 * 60;
bool render_music(const Bytes& module, const std::string& title, RenderedMusic& music,
                  std::string& error);

}  // namespace edition
