// The browser's song switch: the song buttons and keys change the song playing, the now-playing
// box saying so.
#pragma once

// Fades the music out and loads and starts song current_song, showing "Loading.." and then the
// song's title in the now-playing box.
void switch_song();
