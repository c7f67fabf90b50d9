/*
 * Turns the raw products of a reader run into figures and verdicts. Trace lines go one by one, in
 * order, through a tally that rebuilds which memory handles are held from the calls alone,
 * together with counts, the latest time and whether graphics are on. Memory samples are judged
 * afterwards as one series, and checkpoint pictures are compared in pairs. Findings come back as
 * text or flags for the caller to weigh.
 */
#include "soak_check.h"

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace soak {

// Expects one line without its newline. A line with no space is dropped before it changes
// anything; otherwise the time is taken first, so even a call the tally does not know moves
// last_ms_.
void TraceTally::take(std::string_view line) {
  const std::size_t time_end = line.find(' ');
  if (time_end == std::string_view::npos) return;
  double ms = 0;
  std::from_chars(line.data(), line.data() + time_end, ms);
  last_ms_ = ms;
  const std::string_view rest = line.substr(time_end + 1);
  const std::size_t name_end = std::min(rest.find(' '), rest.size());
  const std::string_view name = rest.substr(0, name_end);
  const std::string_view args =
      name_end < rest.size() ? rest.substr(name_end + 1) : std::string_view{};

  // counts_ compares with std::less<>, so a string_view can be looked up as it is; a std::string
  // is built just for the first call of a name.
  auto counted = counts_.find(name);
  if (counted == counts_.end()) counted = counts_.emplace(std::string(name), 0).first;
  ++counted->second;
  // A key must end where the line ends or at a space. "svga_sprite_put 1 0 0 469" thus counts a
  // line with further arguments but not one whose fourth number is 4690.
  for (auto& [key, n] : with_args_)
    if (rest.substr(0, key.size()) == key && (rest.size() == key.size() || rest[key.size()] == ' '))
      ++n;

  if (name == "svga_xms_alloc" || name == "svga_block_get_xms" || name == "svga_screen_to_xms") {
    allocate(ms, rest);
  } else if (name == "svga_xms_free") {
    // Stays 0 when no number can be read, which the range check then turns into an oddity instead
    // of an index of -1.
    int handle = 0;
    std::from_chars(args.data(), args.data() + args.size(), handle);
    if (handle >= 1 && handle <= static_cast<int>(held_.size()) &&
        held_[static_cast<std::size_t>(handle - 1)])
      held_[static_cast<std::size_t>(handle - 1)] = false;
    else
      oddities_.push_back("at " + clock_text(ms) + ": handle " + std::to_string(handle) +
                          " freed, which was not held");
  } else if (name == "dos_end_program") {
    end_ms_ = ms;
  } else if (name == "svga_set_mode_640x480" || name == "svga_set_mode_320x200") {
    graphics_ = true;
  } else if (name == "svga_set_text_mode") {
    graphics_ = false;
  } else if (name == "dos_print_line" && graphics_) {
    printed_in_graphics_.push_back("at " + clock_text(ms) + ": " + std::string(args));
  }
}

// Takes the lowest free handle without reading one from the trace: with 1 and 3 held, the next
// block is 2. With none free it notes an oddity and leaves the tally as it was.
void TraceTally::allocate(double ms, std::string_view what) {
  const auto free = std::find(held_.begin(), held_.end(), false);
  if (free == held_.end()) {
    oddities_.push_back("at " + clock_text(ms) + ": " + std::string(what) +
                        " with every handle in use");
    return;
  }
  *free = true;
  const int now = held();
  // Strictly greater, so most_held_at_ keeps the moment the peak was first reached.
  if (now > most_held_) {
    most_held_ = now;
    most_held_at_ = ms;
  }
}

int TraceTally::held() const {
  return static_cast<int>(std::count(held_.begin(), held_.end(), true));
}

long TraceTally::count(const std::string& name) const {
  const auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

long TraceTally::count_with(const std::string& name_and_args) const {
  const auto it = with_args_.find(name_and_args);
  return it == with_args_.end() ? 0 : it->second;
}

// Counts in whole tenths of a second, cutting off the rest: 3723456 ms is 37234 tenths, which
// gives "1:02:03.4".
std::string clock_text(double ms) {
  const auto tenths = static_cast<long long>(ms / 100);
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", tenths / 36000, tenths / 600 % 60,
                tenths / 10 % 60, tenths % 10);
  return text;
}

// The verdict starts as not flat, so each early return fails with its reason in why. Samples need
// not be sorted.
MemoryVerdict judge_memory(const std::vector<MemorySample>& samples, long slack_kb) {
  MemoryVerdict v;
  double last = 0;
  for (const MemorySample& s : samples) {
    last = std::max(last, s.virtual_ms);
    if (s.virtual_ms <= warm_up_ms)
      v.first_minute_peak_kb = std::max(v.first_minute_peak_kb, s.rss_kb);
  }
  if (last <= warm_up_ms) {
    v.why = "no samples after the first minute";
    return v;
  }
  // For a last sample at 14400000 ms a stretch is 3585000 ms. That sample divides to exactly 4,
  // past the end of peaks, hence the cap at 3.
  const double stretch = (last - warm_up_ms) / 4;
  std::vector<long> peaks(4, -1);
  for (const MemorySample& s : samples) {
    if (s.virtual_ms <= warm_up_ms) continue;
    const auto k =
        std::min<std::size_t>(3, static_cast<std::size_t>((s.virtual_ms - warm_up_ms) / stretch));
    peaks[k] = std::max(peaks[k], s.rss_kb);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    if (peaks[k] < 0) {
      v.why = "no samples in stretch " + std::to_string(k + 1) + " of 4";
      return v;
    }
  }
  v.stretch_peaks_kb = peaks;
  for (std::size_t k = 1; k < 4; ++k) {
    // A rise equal to the slack still passes: after a first peak of 20000 KB, 20512 is accepted
    // and 20513 is not.
    if (peaks[k] > peaks[0] + slack_kb) {
      v.why = "VmRSS rose from a high of " + std::to_string(peaks[0]) +
              " KB in the first stretch to " + std::to_string(peaks[k]) + " KB in stretch " +
              std::to_string(k + 1) + " of 4 (slack " + std::to_string(slack_kb) + " KB)";
      return v;
    }
  }
  v.flat = true;
  return v;
}

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool read_picture(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Has libpng turn palette pictures into three bytes a pixel. It must be set before
  // PNG_IMAGE_SIZE, which works from the format.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

std::string compare_shots(const std::string& shot, const std::string& reference) {
  Picture a, b;
  if (!read_picture(shot, a)) return "cannot read " + shot;
  if (!read_picture(reference, b)) return "cannot read " + reference;
  // The loop below indexes both buffers with a's width and height, so unequal sizes have to end
  // here.
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " where the reference is " +
           std::to_string(b.width) + "x" + std::to_string(b.height);
  long differing = 0;
  int first_x = -1, first_y = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if ((x >= 212 && x <= 454 && y >= 104 && y <= 120) || (y >= 461 && y <= 468)) continue;
      const auto at = static_cast<std::size_t>(3 * (y * a.width + x));
      if (a.rgb[at] == b.rgb[at] && a.rgb[at + 1] == b.rgb[at + 1] &&
          a.rgb[at + 2] == b.rgb[at + 2])
        continue;
      // Rows are walked from the top and each from the left, so the pixel kept is the leftmost one
      // of the topmost differing row.
      if (differing++ == 0) {
        first_x = x;
        first_y = y;
      }
    }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ from the reference, the first at (" +
         std::to_string(first_x) + ", " + std::to_string(first_y) + ")";
}

}  // namespace soak
