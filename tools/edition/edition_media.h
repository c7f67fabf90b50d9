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

// The icon (tools/common/logo_icon.h) cut from its title picture, as a 64x64 RGB PNG;
// empty when the picture is too small for it.
Bytes icon_png(const pcx::Picture& title);

struct RenderedMusic {
  Bytes ogg;               // Ogg Vorbis, stereo, 44100 Hz
  double seconds = 0.0;    // how long it plays, the fade at its loop included
  bool cut_short = false;  // the song had not ended by longest_render_seconds
};

// The Vorbis comments of a rendered module, each left out when empty.
struct MusicTags {
  std::string title, artist, album, date, comment;  // UTF-8
  int track_number = 0;                             // 0: none
};

// The module's song title and musician as its GDM header holds them (CP437, at 4 and 36, 32
// bytes each, NUL-padded), as UTF-8; empty for a module of another kind.
std::string gdm_title(const Bytes& module);
std::string gdm_musician(const Bytes& module);

// Renders a module once through its song: libxmp plays it from its first position, at the
// engine's volume and mixing, until the song comes back to a place it has played (or ends);
// a song that goes round fades out over loop_fade_seconds from there, as its loop begins, so
// that it neither stops dead nor starts over. A song that runs on without end (a damaged
// module) is cut at longest_render_seconds.
inline constexpr double longest_render_seconds = 30 * 60;
inline constexpr double loop_fade_seconds = 2.0;
bool render_music(const Bytes& module, const MusicTags& tags, RenderedMusic& music,
                  std::string& error);

// render_music with what it gives kept in a folder between builds (none kept when folder is
// empty): an entry for each module, named by the SHA-256 of its bytes, its tags and the
// renderer's settings, so that a module rendered before is read back instead of rendered again.
// An entry that cannot be read or is damaged (its own checksum at its end) is rendered afresh and
// replaced; a folder that cannot be made or written only goes unused.
bool render_music_kept(const Bytes& module, const MusicTags& tags, const std::string& folder,
                       RenderedMusic& music, std::string& error);

}  // namespace edition
