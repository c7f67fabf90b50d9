// The pictures drawn here, by their stored names.
#include <functional>
#include <map>
#include <stdexcept>

#include "formats/ascii_case.h"
#include "pictures.h"

namespace pictures {
namespace {

using Drawing = std::function<Picture(const Fonts&, const Words&)>;

// Built on the first call and shared by later lookups. Keys match exactly, case included.
const std::map<std::string, Drawing>& registry() {
  static const std::map<std::string, Drawing> table = {
      {"QUIN2-4.PCX", draw_interface},
      {"QUIN2MS1.PCX", draw_sprite_sheet},
      {"FONTN0.PCX", [](const Fonts& f, const Words&) { return draw_font_face(f, 0); }},
      {"FONTN1.PCX", [](const Fonts& f, const Words&) { return draw_font_face(f, 1); }},
      {"QUINTRA2.PCX", draw_logo},
      {"META1.PCX", [](const Fonts& f, const Words&) { return draw_meta(f, 1); }},
      {"META2.PCX", [](const Fonts& f, const Words&) { return draw_meta(f, 2); }},
      {"META3.PCX", [](const Fonts& f, const Words&) { return draw_meta(f, 3); }},
      {"SHADOW1.PCX", [](const Fonts& f, const Words&) { return draw_shadow(f, 1); }},
      {"SHADOW2.PCX", [](const Fonts& f, const Words&) { return draw_shadow(f, 2); }},
      {"SHADOW3.PCX", [](const Fonts& f, const Words&) { return draw_shadow(f, 3); }},
      {"SPEC1.PCX", [](const Fonts& f, const Words&) { return draw_spec(f, 1); }},
      {"SPEC2.PCX", [](const Fonts& f, const Words&) { return draw_spec(f, 2); }},
      {"SPEC3.PCX", [](const Fonts& f, const Words&) { return draw_spec(f, 3); }},
      {"VORTEX97.PCX", [](const Fonts& f, const Words&) { return draw_vortex(f); }},
      {"SKIN1.PCX", [](const Fonts& f, const Words&) { return draw_skin(f); }},
      {"REDHOOD.PCX", [](const Fonts& f, const Words&) { return draw_redhood(f); }},
      {"LONDON.PCX", [](const Fonts& f, const Words&) { return draw_london(f); }},
  };
  // The map yields its keys in byte order, so drawn_names() must hold the same names in that
  // order: '-' sorts before 'M', so QUIN2-4 comes before QUIN2MS1. A mismatch throws on the first
  // lookup, and again on later ones, since a static whose initialiser threw is tried anew.
  static const bool named = [] {
    std::vector<std::string> drawn;
    for (const auto& entry : table) drawn.push_back(entry.first);
    if (drawn != drawn_names())
      throw std::logic_error("drawn_names.cpp does not name the pictures drawn.cpp draws");
    return true;
  }();
  (void)named;
  return table;
}

}  // namespace

// Returns false for a name that is not in the registry and leaves picture as it was.
bool draw_picture(const std::string& name, const Fonts& f, const Words& w, Picture& picture) {
  const auto it = registry().find(name);
  if (it == registry().end()) return false;
  picture = it->second(f, w);
  return true;
}

// Layout: four letters, width and height as 16-bit little-endian numbers, the 768 palette bytes,
// then one byte per pixel. A width of 640 (0x0280) is stored as 80 02, and pixels begin at byte
// 776. Sizes above 65535 do not fit these fields.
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

// Works on bytes and keeps the length: é (C3 A9) becomes É (C3 89). Other multi-byte characters
// pass through unchanged, as does a lone C3 at the end.
std::string upper_case(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += ascii::to_upper(static_cast<char>(c));
    } else if (c == 0xC3 && i + 1 < utf8.size()) {
      // U+00E0..U+00FE, but the division sign U+00F7: the capital is 0x20 below.
      auto next = static_cast<unsigned char>(utf8[i + 1]);
      // ß (C3 9F) lies below this range; ÿ (C3 BF) is left out because its capital, U+0178, has
      // another lead byte.
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
        next = static_cast<unsigned char>(next - 0x20);
      out += static_cast<char>(c);
      out += static_cast<char>(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace pictures
