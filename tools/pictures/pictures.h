// The pictures, each drawn by its own procedure at build time, and the colours that
// several of them share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "drawn_names.h"
#include "quantize.h"

namespace pictures {

// The fonts the pictures are set in, opened from one directory of DejaVu font files.
struct Fonts {
  explicit Fonts(const std::string& dir);
  std::unique_ptr<Font> sans, sans_bold, sans_bold_oblique, sans_oblique, mono, mono_bold,
      serif_italic, serif_bold;
};

// Colours of the browser screen that the fonts, the sheet and the interface picture share.
namespace ui {
constexpr int paper_index = 255;  // article area background
constexpr int mark_index = 254;   // the marked row of an article list
constexpr int quit_button_index = 131;
constexpr int now_playing_index = 130;  // now-playing text, the "No" end of the quit dialog
constexpr int quit_panel_index = 117;   // set to red by the program while the quit dialog is up
constexpr int white_index = 15;         // pointer fill
constexpr int pointer_grey_index = 14;  // pointer shading
// The article area is dark: the proportional font draws its full ink in the brightest grey of
// the ramp (56) and fades its edges towards the darkest (8), so titles read light on dark.
inline Rgb paper() { return hex(0x10182C); }
inline Rgb mark() { return hex(0x2C4C84); }
inline Rgb quit_button() { return hex(0x3A1A2A); }  // dark, so the light "Yes"/"No" read
inline Rgb now_playing() { return hex(0xFFF0A0); }
inline Rgb quit_panel() { return Rgb{252, 120, 104}; }
inline Rgb ink0() { return hex(0xE4E0D0); }
inline Rgb ink1() { return hex(0x78D8FF); }
}  // namespace ui

// The issue's own words that its pictures show (UTF-8): the section menu's labels, the magazine's
// name and the number on the logo and the interface's header, and the line about the
// magazine under them. They come from the sources.
struct Words {
  std::array<std::string, 7> sections;
  std::string name, number, tagline;
};

// The text in capitals: ASCII letters and the Latin-1 ones (the DejaVu faces hold both cases).
std::string upper_case(const std::string& utf8);

Picture draw_interface(const Fonts& f, const Words& w);     // QUIN2-4.PCX
Picture draw_sprite_sheet(const Fonts& f, const Words& w);  // QUIN2MS1.PCX
Picture draw_font_face(const Fonts& f, int face);           // FONTN0.PCX, FONTN1.PCX
Picture draw_logo(const Fonts& f, const Words& w);          // QUINTRA2.PCX
Picture draw_meta(const Fonts& f, int n);                   // META1..3.PCX
Picture draw_shadow(const Fonts& f, int n);                 // SHADOW1..3.PCX
Picture draw_spec(const Fonts& f, int n);                   // SPEC1..3.PCX
Picture draw_vortex(const Fonts& f);                        // VORTEX97.PCX
Picture draw_skin(const Fonts& f);                          // SKIN1.PCX
Picture draw_redhood(const Fonts& f);                       // REDHOOD.PCX
Picture draw_london(const Fonts& f);                        // LONDON.PCX

// The picture of one of drawn_names() (drawn_names.h); false for a name that is not one.
bool draw_picture(const std::string& name, const Fonts& f, const Words& w, Picture& picture);

// What was drawn, for the tests: "QRAW", width and height (16-bit little-endian), 768 palette
// bytes, then the pixels row by row.
std::vector<std::uint8_t> raw_dump(const Picture& p);

// Caption strip along the bottom of a linked picture: dark band, light text.
void caption(Canvas& c, const Fonts& f, const std::string& text);

// Small deterministic generator (xorshift) for stars, windows and the like.
struct Random {
  std::uint32_t state;
  explicit Random(std::uint32_t seed) : state(seed ? seed : 1u) {}
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  double unit() { return (next() >> 8) / 16777216.0; }  // [0, 1)
};

}  // namespace pictures
