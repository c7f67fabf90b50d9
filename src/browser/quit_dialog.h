// The quit dialog: "Quit?" with a Yes and a No button over the browser screen.
#pragma once

// Saves what the dialog covers, draws it and waits, modal, while the music plays on. "y", "Y"
// or a left press on Yes ends the run through the shutdown at once, the dialog still showing;
// "n", "N" or a left click on No (its release awaited) puts the browser screen back and
// returns, to the browser's redraw point. Every other key, the right button and presses
// outside the two buttons are ignored. Colour 117 of the display is the dialog's from then on.
void confirm_quit();
