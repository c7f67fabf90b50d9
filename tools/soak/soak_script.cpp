#include "soak_script.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "browser/screen_layout.h"

namespace soak {
namespace {

// The browser screen, as the soak aims at it (browser/screen_layout.h): a row of the bar's arrows,
// the margins kept round the Yes button and the No button.
constexpr int screen_w = screen_right + 1, screen_h = screen_bottom + 1;
constexpr int arrow_row = (bar_click_top + bar_click_bottom + 1) / 2;
constexpr int yes_margin = 4;
constexpr int no_margin = 10;

// How long a song switch may keep the reader busy: the fade of up to 64 retraces and the load.
constexpr int song_switch_ms = 2500;

// Keys the reader does not answer (y and n left out: they are answers).
const std::vector<std::string>& other_key_names() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (char c : std::string(
             "abcdefghijklmopqrstuvwxzABCDEFGHIJKLMOPQRSTUVWXZ089!@#$%&*()_=[]{};:'\",.<>/?\\|`~^"))
      k.emplace_back(1, c);
    for (const char* name : {"Space", "Tab", "Backspace", "Left", "Right", "Home", "End", "Ins",
                             "Del", "F4", "F5", "F6", "F7", "F8", "F9", "F11", "F12"})
      k.emplace_back(name);
    return k;
  }();
  return keys;
}

const std::array<const char*, 4> scroll_key_names = {"Up", "Down", "PgUp", "PgDn"};

enum class Kind {
  section_key,
  help_key,
  music_key,
  scroll_keys,
  scroll_hold,
  reader_key_hold,
  list_keys,
  escape,
  other_keys,
  other_hold,
  chord,
  moves,
  menu_click,
  list_click,
  bar_click,
  bar_hold,
  track_drag,
  music_click,
  volume_hold,
  area_click,
  link_click,
  right_click,
  right_hold,
  left_hold,
  screen_click,
  burst,
  pause,
};

struct Weighted {
  Kind kind;
  int weight;
};

// The mix of the random part; the warm-up takes each kind once in this order.
constexpr std::array<Weighted, 27> mix = {{
    {Kind::section_key, 8},     {Kind::help_key, 2},     {Kind::list_keys, 6},
    {Kind::scroll_keys, 14},    {Kind::scroll_hold, 3},  {Kind::bar_click, 6},
    {Kind::bar_hold, 3},        {Kind::track_drag, 2},   {Kind::link_click, 6},
    {Kind::area_click, 10},     {Kind::list_click, 6},   {Kind::menu_click, 5},
    {Kind::music_key, 5},       {Kind::music_click, 3},  {Kind::volume_hold, 2},
    {Kind::escape, 4},          {Kind::right_click, 3},  {Kind::right_hold, 1},
    {Kind::left_hold, 2},       {Kind::screen_click, 3}, {Kind::other_keys, 4},
    {Kind::other_hold, 1},      {Kind::moves, 6},        {Kind::burst, 2},
    {Kind::reader_key_hold, 1}, {Kind::chord, 1},        {Kind::pause, 2},
}};

struct LinkTarget {
  const tour::Article* article;
  tour::Click click;
};

class Generator {
 public:
  Generator(const tour::Issue& issue, const tour::LinkFace& face, std::uint64_t seed)
      : issue_(issue), rng_(seed) {
    for (const tour::Article& a : issue.articles) {
      std::vector<int> lines;
      for (const tour::Link& link : a.links) {
        if (std::find(lines.begin(), lines.end(), link.line) != lines.end()) continue;
        lines.push_back(link.line);
        int pictures = 0;
        for (const tour::Link& other : a.links)
          pictures += other.line == link.line && other.section <= 0 ? 1 : 0;
        most_pictures_ = std::max(most_pictures_, pictures);
        tour::Click click;
        if (!tour::link_click(a, link.line, face, click) || near_yes_button(click.x, click.y))
          continue;
        (pictures > 0 ? picture_links_ : article_links_).push_back({&a, click});
      }
    }
  }

  Script make(std::int64_t duration_ms) {
    line("# A soak run of the reader, made by quintral-soak.");
    skip_intro();
    line("# warm-up: every kind of input once, both arrows, a picture and an article link, songs");
    for (const Weighted& w : mix)
      if (w.kind != Kind::pause) act(w.kind);
    // The help article is longer than a page: the down arrow moves it, then the up arrow.
    wait_for_quiet();
    for (int i = 0; i < most_pictures_; ++i) key("Space", 60);
    key("F1", 100);
    for (int x : {(down_arrow_left + down_arrow_right) / 2, (up_arrow_left + up_arrow_right) / 2}) {
      click("left", x, arrow_row);
      wait(100);
    }
    link_click(true);
    link_click(false);
    for (const char* song : {"F3", "F2"}) {
      key(song, 0);
      quiet_at_ = std::max(quiet_at_, now_ + song_switch_ms);
      wait_for_quiet();
    }
    line("# random input");
    int total = 0;
    for (const Weighted& w : mix) total += w.weight;
    // The ending takes a few seconds; the random part stops in time for it.
    const std::int64_t random_end = duration_ms - 10000;
    std::int64_t next_checkpoint = now_;
    while (now_ < random_end) {
      if (now_ >= next_checkpoint) {
        checkpoint(&issue_.articles[static_cast<std::size_t>(
            uniform(0, static_cast<int>(issue_.articles.size()) - 1))]);
        next_checkpoint = now_ + checkpoint_every_ms;
      }
      int pick = uniform(0, total - 1);
      for (const Weighted& w : mix) {
        if (pick < w.weight) {
          act(w.kind);
          break;
        }
        pick -= w.weight;
      }
    }
    line("# the end: pictures closed, then the quit dialog from the help article");
    wait_for_quiet();
    for (int i = 0; i < most_pictures_ + 1; ++i) key("Space", 150);
    wait(std::max<std::int64_t>(0, duration_ms - 1000 - now_));
    Script script = quit();
    script.checkpoints = std::move(checkpoints_);
    return script;
  }

  Script make_reference() {
    line("# The soak's reference: every article opened as a checkpoint opens it.");
    skip_intro();
    for (const tour::Article& a : issue_.articles) {
      open_afresh(a);
      pose_and_shoot(reference_shot(a.section, a.number));
    }
    return quit();
  }

 private:
  // The quit dialog from the help article (a section of one article: Esc asks at once),
  // answered "y", and the script so far with its times.
  Script quit() {
    key("F1", 300);
    key("Esc", 700);
    Script script;
    script.quit_ms = now_;
    key("y", 0);
    // Long enough that a run that did not quit on the "y" is told from one that did.
    wait(60000);
    script.end_ms = now_;
    script.text = out_.str();
    return script;
  }

  // The intro cut short at each of its holds, as the tour does it; the first page is then up.
  void skip_intro() {
    for (int i = 0; i < tour::intro_skip_keys; ++i) {
      wait(tour::intro_skip_gap_ms);
      key("Space", 0);
    }
    wait(tour::first_page_ready_ms - now_);
  }

  // From the browser, with no dialog up: the pictures of an earlier link closed, then the
  // article opened from its section as the tour does it.
  void open_afresh(const tour::Article& a) {
    wait_for_quiet();
    for (int i = 0; i < most_pictures_; ++i) key("Space", 60);
    key(std::to_string(a.section), 40);
    if (issue_.counts[static_cast<std::size_t>(a.section)] > 1) {
      for (int i = 1; i < a.number; ++i) key("Down", 40);
      key("Enter", 40);
    }
  }

  // The pointer moved (so that the browser sets its own image again, after a picture) to its
  // place above the article area, and the shot taken once the frame has been shown.
  void pose_and_shoot(const std::string& shot) {
    move(300, 60);
    wait(40);
    move(320, 40);
    wait(150);
    line("shot " + shot);
  }

  void checkpoint(const tour::Article* a) {
    open_afresh(*a);
    Checkpoint c{"check-" + std::to_string(checkpoints_.size() + 1) + ".png", a->section,
                 a->number};
    pose_and_shoot(c.shot);
    checkpoints_.push_back(c);
  }

  // --- The script's lines, with the time they take ---
  void line(const std::string& text) { out_ << text << '\n'; }
  void wait(std::int64_t ms) {
    if (ms <= 0) return;
    line("wait " + std::to_string(ms));
    now_ += ms;
  }
  void key(const std::string& name, int then_ms) {
    line("key " + name);
    wait(then_ms);
  }
  void move(int x, int y) { line("move " + std::to_string(x) + " " + std::to_string(y)); }
  void click(const char* button, int x, int y) {
    line(std::string("click ") + button + " " + std::to_string(x) + " " + std::to_string(y));
    if (button[0] == 'l') note_left(x, y);
  }
  void press(const char* button) { line(std::string("press ") + button); }
  void release(const char* button) { line(std::string("release ") + button); }

  // --- Randomness: the generator's raw output only, so that a seed gives the same script with
  // any standard library ---
  int uniform(int lo, int hi) {
    return lo + static_cast<int>(rng_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return uniform(0, 99) < percent; }
  template <typename List>
  const auto& one_of(const List& list) {
    return list[static_cast<std::size_t>(uniform(0, static_cast<int>(std::size(list)) - 1))];
  }
  // A short gap mostly, now and then a longer one.
  int gap() {
    const int r = uniform(0, 99);
    if (r < 60) return uniform(20, 150);
    if (r < 90) return uniform(150, 800);
    return uniform(800, 3000);
  }

  // A place in the rectangle where the left button may go down: not near Yes. anywhere() lies
  // now and then beyond the screen, where the pointer stops at its edge.
  std::pair<int, int> left_place(int x1, int y1, int x2, int y2) {
    for (;;) {
      const int x = uniform(x1, x2), y = uniform(y1, y2);
      if (!near_yes_button(x, y)) return {x, y};
    }
  }
  std::pair<int, int> anywhere() {
    if (chance(3)) return {uniform(-60, screen_w + 60), uniform(-60, screen_h + 60)};
    return left_place(0, 0, screen_w - 1, screen_h - 1);
  }

  // The previous and next song buttons switch songs (with sound): the reader is busy for a while.
  void note_left(int x, int y) {
    if (x <= next_song_right && y >= music_buttons_top && y <= music_buttons_bottom)
      quiet_at_ = std::max(quiet_at_, now_ + song_switch_ms);
  }
  void wait_for_quiet() { wait(quiet_at_ - now_); }

  // --- The kinds of input ---
  void act(Kind kind) {
    switch (kind) {
      case Kind::section_key: return type_section_key();
      case Kind::help_key: return key("F1", gap());
      case Kind::music_key: return music_key();
      case Kind::scroll_keys: return tap_scroll_keys();
      case Kind::scroll_hold: return hold_key(one_of(scroll_key_names), uniform(100, 4000));
      case Kind::reader_key_hold: return hold_reader_key();
      case Kind::chord: return chord();
      case Kind::list_keys: return walk_the_list();
      case Kind::escape: return escape();
      case Kind::other_keys: return tap_other_keys();
      case Kind::other_hold: return hold_key(one_of(other_key_names()), uniform(100, 2000));
      case Kind::moves: return move_about();
      case Kind::menu_click: return click_menu();
      case Kind::list_click: return click_list();
      case Kind::bar_click: return click_bar();
      case Kind::bar_hold: return hold_bar_arrow();
      case Kind::track_drag: return track_drag();
      case Kind::music_click: return click_music_button();
      case Kind::volume_hold: return hold_volume();
      case Kind::area_click: return click_area();
      // Half of them show pictures, which are fewer.
      case Kind::link_click: return link_click(chance(50));
      case Kind::right_click: return right_click();
      case Kind::right_hold: return hold_right();
      case Kind::left_hold: return hold_left_anywhere();
      case Kind::screen_click: return click_screen();
      case Kind::burst: return burst();
      // A reader reading, now and then for minutes.
      case Kind::pause: return wait(chance(1) ? uniform(60000, 300000) : uniform(2000, 30000));
    }
  }

  // --- Keys ---
  void type_section_key() { key(std::string(1, static_cast<char>('0' + uniform(1, 7))), gap()); }
  void tap_scroll_keys() {
    for (int n = uniform(1, 10); n > 0; --n) key(one_of(scroll_key_names), uniform(10, 200));
  }
  // Repeats of a key that opens, switches or turns something.
  void hold_reader_key() {
    static constexpr std::array<const char*, 14> keys = {
        "1", "2", "3", "4", "5", "6", "7", "F1", "Enter", "+", "-", "F2", "F3", "F10"};
    const std::string name = one_of(keys);
    if (name == "F2" || name == "F3") quiet_at_ = std::max(quiet_at_, now_ + song_switch_ms);
    hold_key(name, uniform(100, 3000));
  }
  void walk_the_list() {
    for (int n = uniform(1, 5); n > 0; --n) key(chance(50) ? "Up" : "Down", uniform(20, 300));
    if (chance(60)) key("Enter", gap());
  }
  void escape() {
    wait_for_quiet();
    // Now and then held: the first Esc may show the list, the next the dialog, which lets
    // the rest go by.
    if (chance(15)) {
      line("keydown Esc");
      wait(uniform(300, 1500));
      line("keyup Esc");
    } else {
      key("Esc", 0);
    }
    answer();
  }
  void tap_other_keys() {
    for (int n = uniform(1, 4); n > 0; --n) key(one_of(other_key_names()), uniform(10, 300));
  }

  // --- The pointer and its buttons ---
  // Both buttons down, let go in either order: the right one let go last is a right click.
  void chord() {
    wait_for_quiet();
    const auto [x, y] = left_place(0, 0, screen_w - 1, screen_h - 1);
    move(x, y);
    press("left");
    note_left(x, y);
    wait(uniform(0, 300));
    press("right");
    wait(uniform(0, 1000));
    const bool left_first = chance(50);
    release(left_first ? "left" : "right");
    wait(uniform(0, 500));
    release(left_first ? "right" : "left");
    note_left(x, y);
    answer();
  }
  void move_about() {
    for (int n = uniform(1, 6); n > 0; --n) {
      const auto [x, y] = anywhere();
      move(x, y);
      wait(uniform(10, 200));
    }
  }
  // A left click somewhere in the rectangle, then a gap.
  void click_in(int x1, int y1, int x2, int y2) {
    const auto [x, y] = left_place(x1, y1, x2, y2);
    click("left", x, y);
    wait(gap());
  }
  // The bands and the row under them, which is none.
  void click_menu() { click_in(menu_left, 0, screen_right, menu_bottom + 1); }
  void click_list() { click_in(list_clear_left, article_area_top, 420, article_area_bottom); }
  // The arrows, the track, and the dead ends beside them; rows 469, 470 and 479 are none.
  void click_bar() {
    static constexpr std::array<std::array<int, 2>, 5> spans = {
        {{up_arrow_left, up_arrow_right},
         {track_left, track_right},
         {down_arrow_left, down_arrow_right},
         {bottom_bar_left, track_left - 1},
         {track_right + 1, down_arrow_left - 1}}};
    const auto& span = one_of(spans);
    click("left", uniform(span[0], span[1]), uniform(bottom_bar_top, bottom_bar_bottom));
    wait(gap());
  }
  void hold_bar_arrow() {
    hold_left(chance(50) ? uniform(up_arrow_left, up_arrow_right)
                         : uniform(down_arrow_left, down_arrow_right),
              uniform(bar_click_top, bar_click_bottom), uniform(100, 3000), 0);
  }
  void click_music_button() {
    click_in(music_buttons_left, music_buttons_top, music_buttons_right, music_buttons_bottom);
  }
  void hold_volume() {
    hold_left(uniform(volume_left, music_buttons_right),
              uniform(music_buttons_top, music_buttons_bottom), uniform(100, 2000), 0);
  }
  void click_area() { click_in(0, article_area_top, screen_w - 1, article_area_bottom); }
  void right_click() {
    wait_for_quiet();
    const auto [x, y] = anywhere();
    click("right", x, y);
    answer();
  }
  void hold_right() {
    wait_for_quiet();
    const auto [x, y] = anywhere();
    move(x, y);
    press("right");
    wait(uniform(50, 1500));
    release("right");
    answer();
  }
  void hold_left_anywhere() {
    const auto [x, y] = left_place(0, 0, screen_w - 1, screen_h - 1);
    hold_left(x, y, uniform(50, 2000), uniform(0, 4));
  }
  void click_screen() {
    const auto [x, y] = anywhere();
    if (near_yes_button(x, y)) return;
    click("left", x, y);
    wait(gap());
  }

  // Inputs at one instant, more keys than the keyboard's buffer holds now and then, and clicks
  // with them: none that can bring up the quit dialog.
  void burst() {
    for (int n = uniform(2, 24); n > 0; --n) {
      switch (uniform(0, 4)) {
        case 0: line("key " + std::string(one_of(scroll_key_names))); break;
        case 1: line("key " + std::to_string(uniform(1, 7))); break;
        case 2: line("key " + one_of(other_key_names())); break;
        case 3: {
          const auto [x, y] = left_place(0, 0, screen_w - 1, screen_h - 1);
          click("left", x, y);
          break;
        }
        default: {
          const auto [x, y] = anywhere();
          move(x, y);
          break;
        }
      }
    }
    wait(gap());
  }

  void music_key() {
    static constexpr std::array<const char*, 5> keys = {"F2", "F3", "F10", "-", "+"};
    const std::string name = one_of(keys);
    if (name == "-" || name == "+") {
      for (int n = uniform(1, 8); n > 0; --n) key(name, uniform(10, 120));
      return;
    }
    key(name, 0);
    if (name != "F10") quiet_at_ = std::max(quiet_at_, now_ + song_switch_ms);
    wait(gap());
  }

  void hold_key(const std::string& name, int ms) {
    line("keydown " + name);
    wait(ms);
    line("keyup " + name);
    wait(gap());
  }

  // The left button held at (x, y), then dragged through a few places, none near Yes.
  void hold_left(int x, int y, int ms, int drags) {
    move(x, y);
    press("left");
    note_left(x, y);
    wait(ms);
    for (; drags > 0; --drags) {
      const auto [dx, dy] = left_place(0, 0, screen_w - 1, screen_h - 1);
      move(dx, dy);
      note_left(dx, dy);
      wait(uniform(30, 600));
    }
    release("left");
    // A song button switches on the release.
    note_left(x, y);
    wait(gap());
  }

  void track_drag() {
    const int y = uniform(bar_click_top, bar_click_bottom);
    move(uniform(track_left, track_right), y);
    press("left");
    wait(uniform(30, 300));
    for (int n = uniform(1, 6); n > 0; --n) {
      move(uniform(60, 580), y);
      wait(uniform(30, 300));
    }
    release("left");
    wait(gap());
  }

  // An answer to a quit dialog that may be up: first, now and then, inputs that it ignores and
  // that cannot bring it up either, then "n" or No.
  void answer() {
    // After a song switch that the opener made, so that the reader takes the opener before the
    // answer.
    wait_for_quiet();
    wait(uniform(60, 1200));
    for (int n = chance(40) ? uniform(1, 3) : 0; n > 0; --n) {
      switch (uniform(0, 3)) {
        case 0: key(one_of(other_key_names()), uniform(20, 200)); break;
        case 1:
          key(chance(50) ? one_of(scroll_key_names) : std::string("Enter"), uniform(20, 200));
          break;
        case 2: {
          const auto [x, y] = anywhere();
          move(x, y);
          wait(uniform(20, 200));
          break;
        }
        default: {
          // Off the dialog's buttons.
          int x = 0, y = 0;
          do {
            std::tie(x, y) = left_place(0, 0, screen_w - 1, screen_h - 1);
          } while (x >= no_button_left - no_margin && x <= no_button_right + no_margin &&
                   y >= button_top - no_margin && y <= button_bottom + no_margin);
          click("left", x, y);
          wait(uniform(20, 200));
          break;
        }
      }
    }
    switch (uniform(0, 3)) {
      case 0: key("n", 0); break;
      case 1: key("N", 0); break;
      case 2:
        click("left", uniform(no_hit_left, no_hit_right),
              uniform(button_hit_top, button_hit_bottom));
        break;
      default:
        move(uniform(no_hit_left, no_hit_right), uniform(button_hit_top, button_hit_bottom));
        press("left");
        wait(uniform(30, 500));
        release("left");
        break;
    }
    wait(uniform(60, 600));
  }

  // A link word clicked as the tour does it: its article opened afresh from its section (the
  // pictures of an earlier link closed first), scrolled to the line, the pointer moved away and
  // onto the word.
  void link_click(bool picture) {
    const std::vector<LinkTarget>& links = picture ? picture_links_ : article_links_;
    if (links.empty()) return;
    const LinkTarget& target = one_of(links);
    open_afresh(*target.article);
    for (int i = 0; i < target.click.view_offset / page_pixels; ++i) key("PgDn", 40);
    for (int i = 0; i < target.click.view_offset % page_pixels / step_pixels; ++i) key("Down", 40);
    move(320, 40);
    wait(40);
    click("left", target.click.x, target.click.y);
    wait(uniform(100, 2000));
  }

  const tour::Issue& issue_;
  std::mt19937_64 rng_;
  std::ostringstream out_;
  std::int64_t now_ = 0;
  std::int64_t quiet_at_ = tour::first_page_ready_ms;  // the first page fades in until about then
  // The link lines that show pictures, and those that only open articles.
  std::vector<LinkTarget> picture_links_, article_links_;
  int most_pictures_ = 0;  // the most pictures one link line shows
  std::vector<Checkpoint> checkpoints_;
  static constexpr std::int64_t checkpoint_every_ms = 60000;
};

}  // namespace

bool near_yes_button(int x, int y) {
  return x >= yes_hit_left - yes_margin && x <= yes_hit_right + yes_margin &&
         y >= button_hit_top - yes_margin && y <= button_hit_bottom + yes_margin;
}

std::string reference_shot(int section, int article) {
  return "reference-s" + std::to_string(section) + "-a" + std::to_string(article) + ".png";
}

Script make_script(const tour::Issue& issue, const tour::LinkFace& face,
                   const ScriptOptions& options) {
  return Generator(issue, face, options.seed).make(options.duration_ms);
}

Script make_reference_script(const tour::Issue& issue, const tour::LinkFace& face) {
  return Generator(issue, face, 0).make_reference();
}

}  // namespace soak
