/*
 * Turns the text of a song into a gdm::Module, reading it line by line and stopping with a
 * SourceError at the first mistake. A line is stripped of its comment, passed to a handler by its
 * first word, and any notes on it become Tokens, which are then placed as cells in the current
 * pattern. Instruments, phrases and pans must be given before the lines that use them, while
 * pattern names in the order list and jump targets are resolved once the whole text is read. That
 * last stage also renders the instruments into samples and puts the finished module through
 * gdm::module_problem.
 */
#include "song_source.h"

#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "synth.h"

namespace music {

namespace {

constexpr int rows = gdm::rows_per_pattern;
constexpr int highest_pitch = 8 * 12 - 1;        // B-7
// The 64-row limit cannot bound a phrase by itself, since [name] tokens take no rows. With repeats
// of up to 64, one such token grows to 64, then 4096, then 262144 in three nested phrases.
constexpr std::size_t max_phrase_tokens = 4096;  // a phrase of phrases cannot grow without end
constexpr int max_ms = 10000;

// One token of a channel line or phrase, phrases already expanded.
struct Token {
  enum class Kind { note, instrument, rest, cut, select } kind = Kind::rest;
  int pitch = 0;        // note: octave * 12 + semitone
  // Index into instruments_, from 0; the sample number stored in a cell is one higher.
  int instrument = -1;  // instrument, select: its index
  // Rows the channel moves on by: 1..64, or 0 for a select, which fills no cell.
  int rows = 1;
  int volume = -1;
  std::uint8_t effect = gdm::fx::none;
  std::uint8_t param = 0;
  bool held = false;  // the effect goes on every row of the token, not only its first
  // Kept when a phrase is expanded, so a bad jump inside a phrase is reported where the phrase was
  // written, not where it was used.
  int line = 0;       // where the token was written
};

struct InstrumentDef {
  synth::Instrument sound;
  // Pitch played when the instrument's name stands as a token in place of a note; note=KEY changes
  // it.
  int note = 4 * 12;  // C-4
  int line = 0;
  // Set when a note is placed with this instrument. One that is still false at the end is an
  // error.
  bool used = false;
};

struct PatternDef {
  std::string name;
  gdm::Pattern cells{};
  int line = 0;
  bool played = false;
  // Next free row of each channel, so a second line for the same channel continues where the first
  // stopped.
  std::array<int, gdm::max_channels> next_row{};
  // Instrument in force on each channel, or -1 before one is chosen. It lasts until the end of the
  // pattern and does not carry over to the next.
  std::array<int, gdm::max_channels> instrument{};
};

// Names begin with a lower-case letter and notes with a capital, so a token such as b4 is a name
// and B4 a note, with no overlap between the two.
bool is_name(std::string_view s) {
  if (s.empty() || !std::islower(static_cast<unsigned char>(s[0]))) return false;
  for (const char c : s)
    if (!std::islower(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)) && c != '_')
      return false;
  return true;
}

// A decimal number of up to six digits.
std::optional<int> number(std::string_view s) {
  // Six digits keep v at 999999 or less, so the sum below cannot overflow an int. Signs are not
  // accepted; leading zeros are.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (const char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "C4", "F#3", "Bb2": octave * 12 + semitone, or nothing when it is not a note of C0..B7.
std::optional<int> note(std::string_view s) {
  static constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s.size() > 3 || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  // The table starts at A, as the letters do, but the values count from C: 'C' - 'A' is 2, which
  // gives 0.
  int semitone = semitones[s[0] - 'A'];
  if (s.size() == 3) {
    // The semitone may leave 0..11 here, and the sum below carries it into the next octave: Cb4 is
    // 48 - 1 = 47, the same as B3, and B#3 is 36 + 12 = 48, the same as C4.
    if (s[1] == '#') ++semitone;
    else if (s[1] == 'b') --semitone;
    else return std::nullopt;
  }
  const char octave = s.back();
  if (octave < '0' || octave > '7') return std::nullopt;
  const int pitch = (octave - '0') * 12 + semitone;
  // Refuses the two spellings that leave the range at its ends, Cb0 (-1) and B#7 (96).
  if (pitch < 0 || pitch > highest_pitch) return std::nullopt;
  return pitch;
}

// Splits at spaces and tabs, and returns no empty words. The views point into s, so its text must
// outlive them; statement also relies on this to find where the first word ends.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Holds the state of one song while it is read. An object serves for one parse: the maps, flags
// and line count are not reset, and the module is moved out at the end.
class Parser {
 public:
  explicit Parser(std::string_view file) : file_(file) {}

  gdm::Module parse(std::string_view text);

 private:
  // Throws with the line being read, as "file:line: message". It does not return, so the code
  // after a failed check may rely on that check.
  [[noreturn]] void fail(const std::string& message) const {
    throw SourceError(std::string(file_) + ":" + std::to_string(line_) + ": " + message);
  }
  // For errors found after reading, when line_ stands at the end of the text: moves it back to the
  // line at fault first.
  [[noreturn]] void fail_at(int line, const std::string& message) {
    line_ = line;
    fail(message);
  }

  void statement(std::string_view text);
  std::string quoted(std::string_view rest);
  int integer(std::string_view word, int low, int high, std::string_view what);
  void instrument(const std::vector<std::string_view>& w);
  void phrase(std::string_view text);                    // phrase NAME: TOKENS
  void pattern(const std::vector<std::string_view>& w);  // pattern NAME
  void tokens(std::string_view text, std::vector<Token>& out);
  Token token(std::string_view word);
  void effect(std::string_view text, Token& t);
  void channel_line(std::string_view head, std::string_view body);
  void place(PatternDef& p, int channel, const Token& t);
  void finish();

  // A view, not a copy; the file name must stay valid for as long as the parser is used.
  std::string_view file_;
  int line_ = 0;
  gdm::Module module_;
  // Separate flags, because speed and bpm have defaults and a value equal to the default would
  // otherwise not count as given.
  bool have_title_ = false, have_musician_ = false, have_pans_ = false, have_speed_ = false,
       have_bpm_ = false;
  int pans_line_ = 0;
  std::vector<InstrumentDef> instruments_;
  // std::less<> lets the maps be searched with a string_view without building a std::string.
  std::map<std::string, int, std::less<>> instrument_index_;
  std::map<std::string, std::vector<Token>, std::less<>> phrases_;
  std::vector<PatternDef> patterns_;
  std::map<std::string, int, std::less<>> pattern_index_;
  // Index of the pattern that channel lines write to, or -1 before the first pattern statement.
  int current_pattern_ = -1;
  // Names with their lines, kept as text until finish, so an order statement may come before the
  // patterns it names.
  std::vector<std::pair<std::string, int>> order_names_;
  std::vector<std::pair<int, int>> jumps_;  // (line, order) of every position jump placed
};

gdm::Module Parser::parse(std::string_view text) {
  std::size_t start = 0;
  // The test is <= so that text after the last newline is read too. When the text ends in a
  // newline, this adds one empty line, which does nothing but raise line_ by one.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    ++line_;
    // A comment runs from a '#' that begins a word outside a quoted text to the end of the
    // line; the '#' of a sharp (C#4) is inside a word.
    bool in_quote = false;
    // A '"' flips the state and there is no escape, so a title such as "Take #1" keeps its '#'.
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (l[i] == '"') in_quote = !in_quote;
      if (l[i] == '#' && !in_quote && (i == 0 || l[i - 1] == ' ' || l[i - 1] == '\t')) {
        l = l.substr(0, i);
        break;
      }
    }
    // Runs after the comment is cut off, so comments may hold other characters while names, texts
    // and tokens may not.
    for (const char c : l)
      if (static_cast<unsigned char>(c) > 0x7E ||
          (static_cast<unsigned char>(c) < 0x20 && c != '\t'))
        fail("a character other than printable ASCII");
    if (!words(l).empty()) statement(l);
    start = end + 1;
  }
  finish();
  return std::move(module_);
}

void Parser::statement(std::string_view text) {
  const std::vector<std::string_view> w = words(text);
  // Exists because parse skips lines without words; statement must not be called with a blank one.
  const std::string_view head = w[0];
  // Channel lines start with the channel number and names cannot start with a digit, so one
  // character tells them apart. The colon is then sought in the whole text, as "0:C4" is a single
  // word.
  if (std::isdigit(static_cast<unsigned char>(head[0]))) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) fail("a channel line needs ':' before its tokens");
    channel_line(text.substr(0, colon), text.substr(colon + 1));
    return;
  }
  // head is a view into text, so the pointer difference is its offset. The remainder is taken as
  // raw text rather than from w to keep the spacing inside the quotes.
  const std::string_view rest =
      text.substr(static_cast<std::size_t>(head.data() - text.data()) + head.size());
  if (head == "title" || head == "musician" || head == "message") {
    const std::string s = quoted(rest);
    if (head == "message") {
      // Unlike title and musician, message may be repeated; each one adds a line ended by CR LF.
      module_.message += s + "\r\n";
    } else {
      if (s.size() > 31) fail(std::string(head) + " is longer than 31 characters");
      if (head == "title") {
        if (have_title_) fail("title is given twice");
        module_.title = s;
        have_title_ = true;
      } else {
        if (have_musician_) fail("musician is given twice");
        module_.musician = s;
        have_musician_ = true;
      }
    }
  } else if (head == "speed" || head == "bpm") {
    if (w.size() != 2) fail(std::string(head) + " takes one number");
    if (head == "speed") {
      if (have_speed_) fail("speed is given twice");
      module_.speed = static_cast<std::uint8_t>(integer(w[1], 1, 255, "speed"));
      have_speed_ = true;
    } else {
      if (have_bpm_) fail("bpm is given twice");
      module_.bpm = static_cast<std::uint8_t>(integer(w[1], 32, 255, "bpm"));
      have_bpm_ = true;
    }
  } else if (head == "pans") {
    if (have_pans_) fail("pans are given twice");
    // Channel numbers are checked against the number of pans, so that number has to be fixed
    // before any cell is placed.
    if (!patterns_.empty()) fail("pans must come before the first pattern");
    if (w.size() < 2 || w.size() > 33) fail("pans takes 1 to 32 values, one per channel");
    for (std::size_t i = 1; i < w.size(); ++i)
      module_.pans.push_back(static_cast<std::uint8_t>(integer(w[i], 0, 15, "a pan")));
    have_pans_ = true;
    // Remembered for finish, which blames this line when the last declared channel stays silent.
    pans_line_ = line_;
  } else if (head == "instrument") {
    instrument(w);
  } else if (head == "phrase") {
    phrase(text);
  } else if (head == "pattern") {
    pattern(w);
  } else if (head == "order") {
    if (w.size() < 2) fail("order names at least one pattern");
    // Names are appended, so a long order list may be spread over several order statements.
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (!is_name(w[i])) fail("'" + std::string(w[i]) + "' is not a pattern name");
      order_names_.emplace_back(std::string(w[i]), line_);
    }
  } else {
    fail("unknown statement '" + std::string(head) + "'");
  }
}

void Parser::phrase(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) fail("a phrase needs ':' before its tokens");
  const std::vector<std::string_view> name = words(text.substr(0, colon));
  if (name.size() != 2) fail("write: phrase NAME: TOKENS");
  if (!is_name(name[1]))
    fail("'" + std::string(name[1]) + "' is not a name (lower-case letters, digits, '_')");
  if (phrases_.count(name[1]) != 0) fail("phrase '" + std::string(name[1]) + "' is defined twice");
  std::vector<Token> body;
  // The phrase is stored only after its tokens are read, so it can use earlier phrases but not
  // itself; recursion is ruled out this way.
  tokens(text.substr(colon + 1), body);
  int length = 0;
  for (const Token& t : body) length += t.rows;
  if (length > rows) fail("the phrase is longer than a pattern (64 rows)");
  phrases_.emplace(std::string(name[1]), std::move(body));
}

void Parser::pattern(const std::vector<std::string_view>& w) {
  if (w.size() != 2) fail("write: pattern NAME");
  if (!is_name(w[1]))
    fail("'" + std::string(w[1]) + "' is not a name (lower-case letters, digits, '_')");
  if (!have_pans_) fail("pans must come before the first pattern");
  if (pattern_index_.count(w[1]) != 0) fail("pattern '" + std::string(w[1]) + "' is defined twice");
  PatternDef p;
  p.name = std::string(w[1]);
  p.line = line_;
  // Zero would mean the first instrument defined, so "none chosen" has to be set explicitly.
  p.instrument.fill(-1);
  // The index is taken before push_back, so it is the place the new pattern will have; the order
  // table later stores this same number.
  pattern_index_.emplace(p.name, static_cast<int>(patterns_.size()));
  current_pattern_ = static_cast<int>(patterns_.size());
  patterns_.push_back(std::move(p));
}

std::string Parser::quoted(std::string_view rest) {
  const std::size_t open = rest.find_first_not_of(" \t");
  if (open == std::string_view::npos || rest[open] != '"')
    fail("the text must be in double quotes");
  // The next quote ends the text, so a text cannot contain one; whatever follows it other than
  // spaces and tabs is refused.
  const std::size_t close = rest.find('"', open + 1);
  if (close == std::string_view::npos) fail("the text has no closing quote");
  if (rest.find_first_not_of(" \t", close + 1) != std::string_view::npos)
    fail("something follows the closing quote");
  return std::string(rest.substr(open + 1, close - open - 1));
}

// Returns the number when it lies in low..high, both included, and otherwise fails with what as
// the subject of the message. Callers rely on the range when they narrow the result to a byte.
int Parser::integer(std::string_view word, int low, int high, std::string_view what) {
  const std::optional<int> v = number(word);
  if (!v || *v < low || *v > high)
    fail(std::string(what) + " must be a number " + std::to_string(low) + ".." +
         std::to_string(high) + ", not '" + std::string(word) + "'");
  return *v;
}

void Parser::instrument(const std::vector<std::string_view>& w) {
  static const std::map<std::string_view, synth::Wave> waves = {
      {"square", synth::Wave::square},     {"pulse", synth::Wave::pulse},
      {"triangle", synth::Wave::triangle}, {"saw", synth::Wave::saw},
      {"sine", synth::Wave::sine},         {"bass", synth::Wave::bass},
      {"noise", synth::Wave::noise},       {"kick", synth::Wave::kick},
      {"snare", synth::Wave::snare},       {"hat", synth::Wave::hat}};
  if (w.size() < 3) fail("write: instrument NAME WAVE key=value ...");
  if (!is_name(w[1]) || note(w[1])) fail("'" + std::string(w[1]) + "' is not an instrument name");
  if (instrument_index_.count(w[1]) != 0)
    fail("instrument '" + std::string(w[1]) + "' is defined twice");
  const auto wave = waves.find(w[2]);
  if (wave == waves.end()) fail("unknown wave '" + std::string(w[2]) + "'");
  // Sample numbers are one byte counting from 1, so index 254, stored as 255, is the last that
  // fits.
  if (instruments_.size() == 255) fail("more than 255 instruments");
  InstrumentDef d;
  d.line = line_;
  synth::Instrument& s = d.sound;
  s.name = std::string(w[1]);
  s.wave = wave->second;
  // Records which keys were written, not their values. It catches duplicates and lets the checks
  // after the loop tell a key that was given from a default.
  std::map<std::string, bool, std::less<>> given;
  for (std::size_t i = 3; i < w.size(); ++i) {
    if (w[i] == "loop") {
      s.loop = true;
      given["loop"] = true;
      continue;
    }
    const std::size_t eq = w[i].find('=');
    if (eq == std::string_view::npos) fail("'" + std::string(w[i]) + "' is not key=value or loop");
    const std::string_view key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
    if (given.count(key) != 0) fail(std::string(key) + " is given twice");
    given[std::string(key)] = true;
    if (key == "volume") s.volume = integer(value, 0, 64, "volume");
    else if (key == "gain") s.gain = integer(value, 1, 100, "gain") / 100.0;
    else if (key == "duty") s.duty = integer(value, 1, 99, "duty") / 100.0;
    else if (key == "attack") s.attack_ms = integer(value, 0, max_ms, "attack");
    else if (key == "decay") s.decay_ms = integer(value, 0, max_ms, "decay");
    else if (key == "sustain") s.sustain = integer(value, 0, 100, "sustain") / 100.0;
    else if (key == "hold") s.hold_ms = integer(value, 0, max_ms, "hold");
    else if (key == "length") s.length_ms = integer(value, 1, max_ms, "length");
    else if (key == "tone") s.tone_hz = integer(value, 20, 5000, "tone");
    else if (key == "drop") s.drop_hz = integer(value, 20, 5000, "drop");
    else if (key == "seed") s.seed = static_cast<std::uint16_t>(integer(value, 1, 65535, "seed"));
    else if (key == "note") {
      const std::optional<int> n = note(value);
      if (!n) fail("'" + std::string(value) + "' is not a note of C0..B7");
      d.note = *n;
    } else fail("unknown key '" + std::string(key) + "'");
  }
  // Keys that mean nothing for this sound are refused rather than ignored.
  const bool drum =
      s.wave == synth::Wave::kick || s.wave == synth::Wave::snare || s.wave == synth::Wave::hat;
  auto refuse = [&](std::string_view key, bool wrong, std::string_view why) {
    if (given.count(key) != 0 && wrong) fail(std::string(key) + " " + std::string(why));
  };
  refuse("loop", drum, "does not apply to a drum");
  refuse("decay", !s.loop, "applies to a looped sound only (add loop, or use hold and length)");
  refuse("sustain", !s.loop, "applies to a looped sound only (add loop, or use hold and length)");
  refuse("hold", s.loop, "applies to a sound that ends only (without loop)");
  refuse("length", s.loop, "applies to a sound that ends only (without loop)");
  refuse("duty", s.wave != synth::Wave::pulse, "applies to the pulse wave only");
  refuse("tone", s.wave != synth::Wave::kick && s.wave != synth::Wave::snare,
         "applies to kick and snare only");
  refuse("drop", s.wave != synth::Wave::kick, "applies to the kick only");
  refuse("seed", s.wave != synth::Wave::noise && !drum, "applies to noise and drums only");
  // Also applies when some of the three were left at their defaults, so a long attack alone can
  // fail here until length is raised.
  if (!s.loop && s.attack_ms + s.hold_ms > s.length_ms)
    fail("attack and hold are longer than length");
  instrument_index_.emplace(s.name, static_cast<int>(instruments_.size()));
  instruments_.push_back(std::move(d));
}

// Appends the tokens of text to out, with each @phrase replaced by a copy of its stored tokens.
// Those were expanded when the phrase was defined, so one level of copying is enough here.
void Parser::tokens(std::string_view text, std::vector<Token>& out) {
  for (const std::string_view word : words(text)) {
    // A lone | is skipped and takes no row; it can stand between tokens as a divider.
    if (word == "|") continue;
    if (word[0] != '@') {
      out.push_back(token(word));
      continue;
    }
    // @name, @name+N or @name-N, then *N: the phrase's tokens, transposed, repeated.
    std::size_t i = 1;
    while (i < word.size() && word[i] != '+' && word[i] != '-' && word[i] != '*') ++i;
    const std::string_view name = word.substr(1, i - 1);
    const auto phrase = phrases_.find(name);
    if (phrase == phrases_.end())
      fail("no phrase '" + std::string(name) + "' defined before this line");
    int shift = 0, repeat = 1;
    // For @riff-12*2, i stands at '-' and j at '*': the number between them gives a shift of -12,
    // then i moves to '*' and the repeat is 2. For @riff*2 this block is skipped and the shift
    // stays 0.
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
      const int sign = word[i] == '-' ? -1 : 1;
      const std::size_t j = word.find('*', i);
      shift = sign * integer(word.substr(i + 1, j == std::string_view::npos ? std::string_view::npos
                                                                            : j - i - 1),
                             0, highest_pitch, "a transposition");
      i = j == std::string_view::npos ? word.size() : j;
    }
    if (i < word.size()) repeat = integer(word.substr(i + 1), 1, rows, "a repeat count");
    for (int r = 0; r < repeat; ++r) {
      // Copied by value, because transposing must not change the stored phrase.
      for (Token t : phrase->second) {
        // Tokens that play an instrument by name keep the instrument's own pitch whatever the
        // shift, so drums in a transposed phrase sound the same.
        if (t.kind == Token::Kind::note) {
          t.pitch += shift;
          if (t.pitch < 0 || t.pitch > highest_pitch)
            fail("transposing '" + std::string(name) + "' takes a note outside C0..B7");
        }
        out.push_back(t);
        // Checked after each token rather than at the end, so nested repeats stop early instead of
        // filling memory first.
        if (out.size() > max_phrase_tokens)
          fail("more than " + std::to_string(max_phrase_tokens) + " tokens");
      }
    }
  }
}

// Reads one word as a head and its suffixes, which may come in any order. C4*2%40!vib37 is the
// note C4 over 2 rows, at volume 40, with vibrato 37 on its first row.
Token Parser::token(std::string_view word) {
  Token t;
  t.line = line_;
  if (word.front() == '[') {
    // The ']' is left out only if present, so that a word such as "[lead" or "[" still gives a
    // valid substr and reaches the error below.
    const std::string_view name = word.substr(1, word.size() - 1 - (word.back() == ']' ? 1 : 0));
    if (word.back() != ']' || !is_name(name))
      fail("write [name] to choose an instrument, not '" + std::string(word) + "'");
    const auto it = instrument_index_.find(name);
    if (it == instrument_index_.end())
      fail("no instrument '" + std::string(name) + "' defined before this line");
    t.kind = Token::Kind::select;
    t.instrument = it->second;
    t.rows = 0;
    return t;
  }
  std::size_t end = word.find_first_of("*%!~");
  const std::string_view head = word.substr(0, end);
  if (head == ".") {
    t.kind = Token::Kind::rest;
  } else if (head == "^") {
    t.kind = Token::Kind::cut;
    t.effect = gdm::fx::extended;
    // Note cut at tick 0. The cut takes the cell's one effect, which is why have_effect starts
    // true for it below; a volume may still be added.
    t.param = 0xC0;
  } else if (const std::optional<int> n = note(head)) {
    t.kind = Token::Kind::note;
    t.pitch = *n;
  } else if (is_name(head)) {
    const auto it = instrument_index_.find(head);
    if (it == instrument_index_.end())
      fail("no instrument '" + std::string(head) + "' defined before this line");
    t.kind = Token::Kind::instrument;
    t.instrument = it->second;
  } else {
    fail("'" + std::string(head) + "' is not a note, an instrument, '.', '^', [name] or @phrase");
  }
  bool have_rows = false, have_effect = t.kind == Token::Kind::cut;
  // Each turn handles one suffix: its mark at end, and its value up to the next mark. A missing
  // value gives an empty string, which integer or effect refuses.
  while (end != std::string_view::npos) {
    const char kind = word[end];
    const std::size_t next = word.find_first_of("*%!~", end + 1);
    const std::string_view value = word.substr(
        end + 1, next == std::string_view::npos ? std::string_view::npos : next - end - 1);
    if (kind == '*') {
      if (have_rows) fail("two lengths on one token");
      t.rows = integer(value, 1, rows, "a length");
      have_rows = true;
    } else if (kind == '%') {
      if (t.volume >= 0) fail("two volumes on one token");
      t.volume = integer(value, 0, 64, "a volume");
    } else {
      if (have_effect) fail("one effect per row only (a cut is an effect)");
      effect(value, t);
      have_effect = true;
      // With '!' the effect goes on the first row alone, with '~' on each row of the token:
      // C4*4~vib37 fills four cells.
      t.held = kind == '~';
      if (t.held && (t.effect == gdm::fx::position_jump || t.effect == gdm::fx::pattern_break ||
                     t.effect == gdm::fx::extended || t.effect == gdm::fx::set_speed ||
                     t.effect == gdm::fx::set_bpm || t.effect == gdm::fx::global_volume))
        fail("only arp, vib, trem, vol, up, down and glide go on over rows (~); write ! for once");
    }
    end = next;
  }
  return t;
}

void Parser::effect(std::string_view text, Token& t) {
  // The name takes all leading lower-case letters, so a first hex digit above 9 must be a capital:
  // vibA4 is vibrato A4, while viba4 is read as an unknown effect "viba". The second digit may be
  // either case.
  std::size_t i = 0;
  while (i < text.size() && std::islower(static_cast<unsigned char>(text[i]))) ++i;
  const std::string_view name = text.substr(0, i), arg = text.substr(i);
  auto nibbles = [&](std::uint8_t number) {
    if (arg.size() != 2 || hex_digit(arg[0]) < 0 || hex_digit(arg[1]) < 0)
      fail(std::string(name) + " takes two hex digits, as " + std::string(name) + "37");
    t.effect = number;
    t.param = static_cast<std::uint8_t>(hex_digit(arg[0]) * 16 + hex_digit(arg[1]));
  };
  // base fills the high half of the byte for the extended effects: cut3 gives 0xC0 + 3 = 0xC3.
  // Their upper limit of 15 keeps the number from spilling into that half.
  auto value = [&](std::uint8_t number, int low, int high, int base) {
    t.effect = number;
    t.param = static_cast<std::uint8_t>(base + integer(arg, low, high, name));
  };
  if (name == "arp") nibbles(gdm::fx::arpeggio);
  else if (name == "vib") nibbles(gdm::fx::vibrato);
  else if (name == "trem") nibbles(gdm::fx::tremolo);
  else if (name == "vol") {
    if (arg.empty() || (arg[0] != '+' && arg[0] != '-')) fail("write vol+N or vol-N");
    const int n = integer(arg.substr(1), 1, 14, "a volume slide");
    t.effect = gdm::fx::volume_slide;
    // Up goes in the high nibble and down in the low one: vol+3 is 0x30 and vol-3 is 0x03. The
    // limit of 14 keeps either nibble below 15.
    t.param = static_cast<std::uint8_t>(arg[0] == '+' ? n << 4 : n);
  } else if (name == "up") value(gdm::fx::porta_up, 1, 0xDF, 0);
  else if (name == "down") value(gdm::fx::porta_down, 1, 0xDF, 0);
  else if (name == "glide") value(gdm::fx::tone_porta, 1, 255, 0);
  else if (name == "cut") value(gdm::fx::extended, 0, 15, 0xC0);
  else if (name == "delay") value(gdm::fx::extended, 0, 15, 0xD0);
  else if (name == "speed") value(gdm::fx::set_speed, 1, 255, 0);
  else if (name == "bpm") value(gdm::fx::set_bpm, 32, 255, 0);
  else if (name == "gvol") value(gdm::fx::global_volume, 0, 64, 0);
  else if (name == "jump") value(gdm::fx::position_jump, 0, 255, 0);
  else if (name == "break") value(gdm::fx::pattern_break, 0, 9, 0);
  else fail("unknown effect '" + std::string(text) + "'");
}

void Parser::channel_line(std::string_view head, std::string_view body) {
  if (current_pattern_ < 0) fail("a channel line outside a pattern (write pattern NAME first)");
  const std::vector<std::string_view> w = words(head);
  if (w.size() > 2) fail("write: CHANNEL [INSTRUMENT]: TOKENS");
  // A pattern cannot start without pans and pans has at least one value, so the upper bound is 0
  // or more here.
  const int channel = integer(w[0], 0, static_cast<int>(module_.pans.size()) - 1, "the channel");
  PatternDef& p = patterns_[static_cast<std::size_t>(current_pattern_)];
  if (w.size() == 2) {
    const auto it = instrument_index_.find(w[1]);
    if (it == instrument_index_.end())
      fail("no instrument '" + std::string(w[1]) + "' defined before this line");
    // Stays in force after this line, so a later line for the same channel in this pattern may
    // leave the instrument out.
    p.instrument[static_cast<std::size_t>(channel)] = it->second;
  }
  std::vector<Token> list;
  tokens(body, list);
  for (const Token& t : list) place(p, channel, t);
}

// Writes one token into the channel's column and moves its next row on. Rows only go forward, so a
// cell is filled once and nothing already placed is overwritten.
void Parser::place(PatternDef& p, int channel, const Token& t) {
  const auto ch = static_cast<std::size_t>(channel);
  // References into the pattern, so the changes below carry over to the next token and to the next
  // line of this channel.
  int& row = p.next_row[ch];
  int& current = p.instrument[ch];
  // Returns before any cell is touched, which matters when the channel is full and row is 64, one
  // past the last.
  if (t.kind == Token::Kind::select) {
    current = t.instrument;
    return;
  }
  // Also guards the indexing that follows, since a token that gets here has at least one row. From
  // row 60 a length of 4 just fits (64) and 5 fails.
  if (row + t.rows > rows)
    fail("channel " + std::to_string(channel) + " runs past the end of pattern '" + p.name +
         "' (64 rows)");
  gdm::Cell& c = p.cells[static_cast<std::size_t>(row)][ch];
  int pitch = -1;
  if (t.kind == Token::Kind::note) {
    if (current < 0) fail("a note with no instrument: name one on the channel line or with [name]");
    pitch = t.pitch;
  } else if (t.kind == Token::Kind::instrument) {
    // Playing an instrument by name also selects it, so plain notes after it on this channel use
    // the same one.
    current = t.instrument;
    pitch = instruments_[static_cast<std::size_t>(current)].note;
  }
  if (pitch >= 0) {
    // F#4 is pitch 54, which splits into octave 4 and semitone 6.
    c.note = gdm::note_byte(pitch / 12, pitch % 12);
    c.sample = static_cast<std::uint8_t>(current + 1);
    instruments_[static_cast<std::size_t>(current)].used = true;
  }
  c.effect = t.effect;
  c.param = t.param;
  // The volume goes on the first row only, even when the effect is held; the other rows of a token
  // carry no note, sample or volume.
  c.volume = t.volume;
  if (t.held)
    for (int r = 1; r < t.rows; ++r) {
      gdm::Cell& next = p.cells[static_cast<std::size_t>(row + r)][ch];
      next.effect = t.effect;
      next.param = t.param;
    }
  // The target is checked in finish, as the length of the order list is not known yet.
  if (t.effect == gdm::fx::position_jump) jumps_.emplace_back(t.line, t.param);
  row += t.rows;
}

// Runs the checks that need the whole song, then fills in the parts of the module still empty. The
// limits come first, so the narrowing casts below them cannot lose anything.
void Parser::finish() {
  if (!have_title_) fail("the song has no title");
  if (!have_pans_) fail("the song has no pans (one per channel)");
  if (instruments_.empty()) fail("the song has no instrument");
  if (patterns_.empty()) fail("the song has no pattern");
  if (order_names_.empty()) fail("the song has no order list");
  if (order_names_.size() > 256)
    fail_at(order_names_[256].second, "the order list is longer than 256");
  // 254 patterns have indices 0..253, which keeps 0xFE and 0xFF out of the order table.
  if (patterns_.size() > 254) fail_at(patterns_[254].line, "more than 254 patterns");
  for (const auto& [name, line] : order_names_) {
    const auto it = pattern_index_.find(name);
    if (it == pattern_index_.end()) fail_at(line, "no pattern '" + name + "'");
    patterns_[static_cast<std::size_t>(it->second)].played = true;
    module_.orders.push_back(static_cast<std::uint8_t>(it->second));
  }
  // Orders count from 0: with three entries, jump2 is the last one allowed.
  for (const auto& [line, order] : jumps_)
    if (order >= static_cast<int>(module_.orders.size()))
      fail_at(line, "jump to order " + std::to_string(order) + ", past the order list (" +
                        std::to_string(module_.orders.size()) + " entries)");
  for (const PatternDef& p : patterns_)
    if (!p.played) fail_at(p.line, "pattern '" + p.name + "' is not in the order list");
  for (const InstrumentDef& d : instruments_)
    if (!d.used) fail_at(d.line, "instrument '" + d.sound.name + "' is never played");
  // The last channel must carry an event for players to count it; silent channels below it are
  // accepted.
  const std::size_t last = module_.pans.size() - 1;
  bool last_played = false;
  for (const PatternDef& p : patterns_)
    for (const auto& row : p.cells)
      if (!row[last].empty()) last_played = true;
  if (!last_played)
    fail_at(pans_line_, "channel " + std::to_string(last) + " is declared but nothing plays on it");

  // Patterns and samples are added in definition order, as the order table and the cells already
  // refer to them by that position.
  for (PatternDef& p : patterns_) module_.patterns.push_back(p.cells);
  for (const InstrumentDef& d : instruments_) module_.samples.push_back(synth::render(d.sound));
  // A last check against the writer's rules. Its message names a part of the module, not a source
  // line, so no line number is given.
  if (const std::string problem = gdm::module_problem(module_); !problem.empty())
    throw SourceError(std::string(file_) + ": " + problem);
}

}  // namespace

// The parser is local and keeps only views of its arguments, so both strings need to live just for
// this call; the module returned owns its own data.
gdm::Module parse_song(std::string_view text, std::string_view file_name) {
  Parser parser(file_name);
  return parser.parse(text);
}

}  // namespace music
