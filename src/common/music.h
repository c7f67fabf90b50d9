// The music's fade-out, which the song switch and the shutdown both make.
#pragma once

// Turns the music volume down to 0, one step per vertical retrace.
void fade_music_out();
