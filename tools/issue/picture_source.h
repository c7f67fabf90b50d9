// A picture file of an issue's pictures/ and the archive entry made of it: a PCX picture as the
// reader's graphics kit reads it (version 5, run-length encoded, 8 bits, a 256-colour palette at
// its end).
//
// A PCX file that the kit reads is taken as it is. A PNG file (any of its colour types, 16-bit
// and interlaced ones included; transparent pixels on black) is written as such a PCX picture:
// with its own palette when it has one, with its colours when it has at most 256, and otherwise
// reduced to 256 colours (a warning says so).
//
// What the reader can show: a linked picture is at most 320x200 (the 320x200 mode shows it
// centred). The pictures the reader takes by name replace the drawn ones and have its sizes:
// the interface picture and the logo 640x480, the sprite sheet and the two faces of the article
// font at least as large as the parts cut from them; the interface's, the sprites' and the
// faces' colour numbers mean something to the reader (255 the article area, 16..47 the faces'
// ink, 0 a pointer's transparent pixels), so those must come with their own palette.
#pragma once

#include <cstdint>
#include <vector>

#include "issue_folder.h"
#include "source_text.h"

namespace issue {

// The entry of a PNG or PCX picture of the folder; false (with the findings saying why) when
// there is none.
bool make_picture_entry(const Issue& issue, const PictureFile& picture, Findings& findings,
                        std::vector<std::uint8_t>& entry);

}  // namespace issue
