// quintral-pictures: draws one picture of the issue and writes it as a PCX file.
//   quintral-pictures FONT_DIR NAME OUTPUT.PCX [RAW_DUMP]
// NAME is the picture's stored name (e.g. QUIN2-4.PCX). The optional raw dump holds what was
// drawn, for the tests: "QRAW", width and height (16-bit little-endian), 768 palette bytes,
// then the pixels row by row.
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "../common/pcx_writer.h"
#include "formats/printable.h"
#include "pictures.h"

namespace {

using namespace pictures;

// The table is built on the first call and lives until the program ends, so the iterator main
// takes from it stays valid while the picture is drawn. Names must match exactly, case included;
// the lambdas fix the number for procedures that draw several pictures.
const std::map<std::string, std::function<Picture(const Fonts&)>>& registry() {
  static const std::map<std::string, std::function<Picture(const Fonts&)>> table = {
      {"QUIN2-4.PCX", draw_interface},
      {"QUIN2MS1.PCX", draw_sprite_sheet},
      {"FONTN0.PCX", [](const Fonts& f) { return draw_font_face(f, 0); }},
      {"FONTN1.PCX", [](const Fonts& f) { return draw_font_face(f, 1); }},
      {"QUINTRA2.PCX", draw_logo},
      {"META1.PCX", [](const Fonts& f) { return draw_meta(f, 1); }},
      {"META2.PCX", [](const Fonts& f) { return draw_meta(f, 2); }},
      {"META3.PCX", [](const Fonts& f) { return draw_meta(f, 3); }},
      {"SHADOW1.PCX", [](const Fonts& f) { return draw_shadow(f, 1); }},
      {"SHADOW2.PCX", [](const Fonts& f) { return draw_shadow(f, 2); }},
      {"SHADOW3.PCX", [](const Fonts& f) { return draw_shadow(f, 3); }},
      {"SPEC1.PCX", [](const Fonts& f) { return draw_spec(f, 1); }},
      {"SPEC2.PCX", [](const Fonts& f) { return draw_spec(f, 2); }},
      {"SPEC3.PCX", [](const Fonts& f) { return draw_spec(f, 3); }},
      {"VORTEX97.PCX", draw_vortex},
      {"SKIN1.PCX", draw_skin},
      {"REDHOOD.PCX", draw_redhood},
      {"LONDON.PCX", draw_london},
  };
  return table;
}

// The header takes 8 bytes and the palette 768, so the pixels start at offset 776. A 320 by 200
// picture has the width bytes 0x40 0x01 and comes to 64776 bytes in all. Two bytes per side hold
// no more than 65535.
std::vector<std::uint8_t> raw_dump(const Picture& p) {
  std::vector<std::uint8_t> out = {'Q', 'R', 'A', 'W'};
  out.push_back(static_cast<std::uint8_t>(p.w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(p.w >> 8));
  out.push_back(static_cast<std::uint8_t>(p.h & 0xFF));
  out.push_back(static_cast<std::uint8_t>(p.h >> 8));
  out.insert(out.end(), p.palette.begin(), p.palette.end());
  out.insert(out.end(), p.pixels.begin(), p.pixels.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: quintral-pictures FONT_DIR NAME OUTPUT.PCX [RAW_DUMP]\n");
    return 2;
  }
  const std::string name = argv[2];
  // The name is looked up before the fonts are opened, so an unknown one ends early with status 2,
  // like wrong usage, while failures in drawing or writing end with 1.
  const auto it = registry().find(name);
  if (it == registry().end()) {
    std::fprintf(stderr, "quintral-pictures: no picture named %s\n", safe_text::printable(name).c_str());
    return 2;
  }
  try {
    const Fonts fonts(argv[1]);
    const Picture picture = it->second(fonts);
    const std::string error = pcx::write_file_atomically(
        argv[3], pcx::encode_pcx(picture.w, picture.h, picture.pixels.data(), picture.palette));
    // The writer reports failure as a text and success as an empty one; throwing the text sends
    // write errors through the same handler as exceptions from the drawing.
    if (!error.empty()) throw std::runtime_error(error);
    // The dump follows the PCX, so when it fails the picture file is already in place although the
    // status is 1.
    if (argc == 5) {
      const std::string raw_error = pcx::write_file_atomically(argv[4], raw_dump(picture));
      if (!raw_error.empty()) throw std::runtime_error(raw_error);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quintral-pictures: %s\n", safe_text::printable(name + ": " + e.what()).c_str());
    return 1;
  }
  return 0;
}
