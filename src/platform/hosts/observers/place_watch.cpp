/*
 * Works out what the reader is looking at from the display's mode and a few fixed pixels, and from
 * that, the input and the files made, which place of the issue was reached. A section key or menu
 * press is only remembered as a choice; the next list shown turns it into a place, while an
 * article's working file gives its place at once. Both ways end in reach, and take_reached hands
 * the news on.
 */
#include "platform/hosts/observers/place_watch.h"

#include <iterator>
#include <string>

#include "issue_texts.inc"
#include "platform/dos/dos_names.h"
#include "platform/hosts/observers/browser_screen.h"

namespace machine {
namespace {

// The browser screen's fixed pixels. The quit dialog: its frame and panel at each corner. A
// list: its marked row's mark, which spans x 10 to past the title's end on 26 rows; x 22 lies on
// it, left of every title.
struct Corner {
  int frame_x, frame_y, panel_x, panel_y;
};
constexpr Corner question_corners[] = {
    {quit_dialog_left, quit_dialog_top, quit_dialog_left + 1, quit_dialog_top + 1},
    {quit_dialog_right, quit_dialog_top, quit_dialog_right - 1, quit_dialog_top + 1},
    {quit_dialog_left, quit_dialog_bottom, quit_dialog_left + 1, quit_dialog_bottom - 1},
    {quit_dialog_right, quit_dialog_bottom, quit_dialog_right - 1, quit_dialog_bottom - 1}};
constexpr int list_mark_x = list_mark_left + 2;

// No bounds check: the fixed coordinates suit the 640x480 screen, so reader_view settles the other
// modes first.
std::uint8_t pixel(const Display& d, int x, int y) {
  return d.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) +
                  static_cast<std::size_t>(x)];
}

}  // namespace

const char* view_name(ReaderView view) {
  switch (view) {
    case ReaderView::text_screen: return "text";
    case ReaderView::graphics: return "graphics";
    case ReaderView::article: return "article";
    case ReaderView::list: return "list";
    case ReaderView::question: return "question";
    case ReaderView::picture: return "picture";
  }
  return "text";
}

ReaderView reader_view(const Display& d, bool mouse_handling) {
  if (d.mode == VideoMode::text) return ReaderView::text_screen;
  if (d.mode == VideoMode::vga320x200) return ReaderView::picture;
  if (!mouse_handling) return ReaderView::graphics;
  // The pointer (16x24) covers at most one corner of the dialog, and never all of the mark.
  int corners = 0;
  for (const Corner& c : question_corners)
    if (pixel(d, c.frame_x, c.frame_y) == quit_frame_colour &&
        pixel(d, c.panel_x, c.panel_y) == quit_panel_colour)
      ++corners;
  // Tested before the list, whose mark may still show around the dialog.
  if (corners >= 3) return ReaderView::question;
  int marked = 0;
  for (int y = article_area_top; y <= article_area_bottom; ++y)
    if (pixel(d, list_mark_x, y) == list_mark_colour) ++marked;
  // The mark has 26 rows and the pointer 24, so at least 2 stay visible.
  return marked >= 2 ? ReaderView::list : ReaderView::article;
}

void PlaceWatch::file_made(std::string_view name) {
  int index = 0;
  for (int s = 0; s < static_cast<int>(std::size(issue_article_counts)); ++s) {
    for (int a = 0; a < issue_article_counts[s]; ++a, ++index) {
      if (!same_ignoring_case(name, issue_article_entries[index])) continue;
      // The choice has led to an article, so it must not name a later list.
      chosen_section_.reset();
      reach(Place{s + 1, a + 1, 0});
      return;
    }
  }
}

void PlaceWatch::input_given(const GivenInput& input) {
  // Any input replaces the earlier choice, even one that chooses nothing.
  chosen_section_.reset();
  if (input.kind == GivenInput::Kind::key) {
    if (input.key.size() == 1 && input.key[0] >= '1' && input.key[0] <= '0' + menu_bands)
      chosen_section_ = input.key[0] - '0';
    return;
  }
  // The menu chooses on the release, by the place of the press.
  if (in_browser(view_) && input.button == 1 && input.x >= menu_left && input.y >= 0 &&
      input.y <= menu_bottom)
    chosen_section_ = input.y / menu_band_rows + 1;
}

void PlaceWatch::section_typed(int section) { chosen_section_ = section; }

void PlaceWatch::screen_shown(ReaderView view) {
  // A pending choice counts as a new list even when a list was already showing, as when the reader
  // goes straight from one section's list to another's. This must be worked out before view_ is
  // overwritten.
  const bool new_list = view == ReaderView::list && (view_ != ReaderView::list || chosen_section_);
  view_ = view;
  if (!new_list) return;
  // Without a choice the list belongs to the section last reached; with neither, no place is
  // reported.
  const std::optional<int> section = chosen_section_ ? chosen_section_
                                     : place_        ? std::optional<int>(place_->section)
                                                     : std::nullopt;
  chosen_section_.reset();
  if (section) reach(Place{*section, 0, 0});
}

void PlaceWatch::reach(const Place& place) {
  // Showing the same place again is no news, so the host gets no repeated entry.
  if (place_ && place_->section == place.section && place_->article == place.article) return;
  place_ = place;
  reached_ = true;
}

std::optional<Place> PlaceWatch::take_reached() {
  if (!reached_) return std::nullopt;
  // Only the flag is cleared: place_ stays for screen_shown and reach to compare with.
  reached_ = false;
  return place_;
}

}  // namespace machine
