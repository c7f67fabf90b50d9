// The tour of a whole issue: an input script for the headless host that reads the issue the way
// a careful reader would, made from the issue's folder of sources (its toc.txt and articles/,
// read as the issue build reads them: tools/issue).
//
// Every article is opened from its section (the section's key, then Down and Enter in its list),
// its first page shot, scrolled to its end by PgDn and Down and shot again; then every text line
// that carries links is clicked, each from a fresh opening of its article: the pictures of the
// line are shown one after the other (each shot, each ended by a key) and an article link's
// target is shot once it is open. The tour ends through the quit dialog.
//
// A link is clicked on a pixel of its link face's glyphs, so that the reader sees a link colour
// under the pointer. The view is scrolled to 15 m + 5 pixels, m = max(0, line - 21): the line
// then lies in the article area and every row of it maps to exactly that line. An article shorter
// than a page cannot be moved; its link lines are clicked at v = 0, where only the top ten rows
// of a line map to it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/article_format.h"

namespace tour {

// The link face's 96 glyph cells (codes 32..127), 8 x 15 colour indices each, as the reader cuts
// them from the face's picture.
using GlyphCell = std::array<std::uint8_t, 8 * 15>;
using LinkFace = std::array<GlyphCell, 96>;
// Reads them from the face's picture (the issue's FONTN1.PCX). Throws std::runtime_error.
LinkFace read_link_face(const std::filesystem::path& picture);

// A link record as the reader reads it.
using Link = article_format::LinkRecord;

struct Article {
  int section = 0;
  int number = 0;
  std::string entry;               // the archive entry (and working file) name
  std::vector<std::string> lines;  // text lines, records left out
  std::vector<Link> links;         // in slot order, at most 10
};

struct Issue {
  std::vector<int> counts;        // articles of sections 1..7 (index 0 unused)
  std::vector<Article> articles;  // in section and article order
  const Article* find(int section, int number) const;
};

// Reads the table of contents and the article sources of the issue's folder. Throws
// std::runtime_error with the first error the issue build would report in them.
Issue read_issue(const std::filesystem::path& content_dir);

// How every scripted reading begins: a key at each of the intro's holds cuts it short, a Space
// every intro_skip_gap_ms, and the browser's first page (section 1, article 1, faded in) is up
// by first_page_ready_ms of virtual time.
constexpr int intro_skip_keys = 6;
constexpr int intro_skip_gap_ms = 50;
constexpr long first_page_ready_ms = 3000;
// Those script lines, the last a wait up to first_page_ready_ms.
std::string skip_intro_script();

struct Options {
  bool play_intro = false;  // false: a key at each of the intro's holds cuts it short
  bool shots = true;        // false: no shot lines (for timing runs)
};

// The tour's script.
std::string make_script(const Issue& issue, const LinkFace& face, const Options& options);

// Where a line's links are clicked: the view offset scrolled to, and the pointer's place; false
// when no pixel of the line's marked words can be clicked.
struct Click {
  int view_offset = 0;
  int x = 0, y = 0;
};
bool link_click(const Article& article, int line, const LinkFace& face, Click& click);

}  // namespace tour
