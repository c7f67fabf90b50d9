// make_fuzz_seeds OUT [ISSUE]: the fuzzers' first inputs, one folder per fuzz target under OUT:
// small valid files made with the issue's own writers (the archive, the font, the PCX and the
// GDM writers, the driver image encoder), and with ISSUE (the shipped issue archive) the issue
// itself and its entries for the targets that read them: its pictures, head.fnt, SOUND.DRV,
// its modules and its articles. Targets whose seeds are committed (fuzz/seeds/<target>/) have
// no folder here.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive.h"
#include "gdm_writer.h"
#include "head_font.h"
#include "pcx_writer.h"
#include "platform/os/output_file.h"
#include "platform/sound/sound_drv_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

fs::path out;

void write(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(out / target);
  std::string why;
  if (!os::write_file((out / target / name).string(), bytes, why))
    throw std::runtime_error("cannot write " + (out / target / name).string() + ": " + why);
}

std::array<std::uint8_t, 768> grey_palette() {
  std::array<std::uint8_t, 768> p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i / 3);
  return p;
}

// w x h pixels whose colour changes every `run` pixels of a row: long runs and single pixels.
Bytes picture(int w, int h, int run) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y * w + x)] =
          static_cast<std::uint8_t>(200 + (x / run + y) % 50);
  return pcx::encode_pcx(w, h, pixels.data(), grey_palette());
}

Bytes font(const std::string& codes, int height) {
  std::vector<head_font::Glyph> glyphs;
  int width = 2;
  for (const char code : codes) {
    head_font::Glyph g{static_cast<unsigned char>(code), width, {}};
    for (int i = 0; i < width * height; ++i)
      g.pixels.push_back(i % 3 == 0 ? head_font::background
                                    : static_cast<std::uint8_t>(16 + i % 16));
    glyphs.push_back(g);
    width = width % 5 + 1;
  }
  Bytes file;
  std::string error;
  if (!head_font::encode(glyphs, height, file, error)) throw std::runtime_error("font: " + error);
  return file;
}

Bytes driver(int device, int channels, int bits, int rate, std::size_t data_bytes) {
  SoundDriverImage image;
  image.device = device;
  image.channels = channels;
  image.bits = bits;
  image.rate = rate;
  image.name = "device " + std::to_string(device);
  image.length = static_cast<std::int32_t>(sound_driver_header_size + data_bytes);
  Bytes bytes = encode_sound_driver_header(image);
  bytes.resize(bytes.size() + data_bytes, 0);
  return bytes;
}

// A short module: two channels, a looped and a plain sample, the effects the issue's songs use.
Bytes module(bool two_patterns) {
  using namespace gdm::fx;
  gdm::Module m;
  m.title = "seed";
  m.musician = "fuzz";
  m.pans = {4, 11};
  gdm::Sample square;
  square.name = "square";
  square.file_name = "SQUARE.SMP";
  for (int i = 0; i < 64; ++i)
    square.pcm.push_back(static_cast<std::int8_t>(i % 16 < 8 ? 90 : -90));
  square.looped = true;
  square.loop_end = 64;
  gdm::Sample click;
  click.name = "click";
  click.file_name = "CLICK.SMP";
  for (int i = 0; i < 48; ++i) click.pcm.push_back(static_cast<std::int8_t>(100 - 4 * i));
  m.samples = {square, click};

  gdm::Pattern p{};
  p[0][0] = gdm::Cell{gdm::note_byte(4, 0), 1, set_speed, 3};
  p[0][1] = gdm::Cell{gdm::note_byte(2, 0), 2, set_bpm, 140};
  p[2][0] = gdm::Cell{gdm::note_byte(4, 4), 1, arpeggio, 0x37};
  p[4][1] = gdm::Cell{gdm::note_byte(2, 7), 2, none, 0, 40};
  p[6][0] = gdm::Cell{0, 0, volume_slide, 0x04};
  p[8][0] = gdm::Cell{gdm::note_byte(5, 0), 1, vibrato, 0x44};
  p[10][1] = gdm::Cell{gdm::note_byte(3, 0), 2, extended, 0xC2};
  m.patterns = {p};
  m.orders = {0};
  if (two_patterns) {
    gdm::Pattern q{};
    q[0][0] = gdm::Cell{gdm::note_byte(4, 7), 1, porta_up, 0x10};
    q[1][1] = gdm::Cell{gdm::note_byte(2, 5), 2, tone_porta, 0x20};
    q[3][0] = gdm::Cell{0, 0, pattern_break, 0x02};
    m.patterns.push_back(q);
    m.orders = {0, 1, 0};
  }
  return gdm::write_gdm(m);
}

// A command line as the host-options target reads it: words separated by zero bytes.
Bytes command_line(const std::vector<std::string>& words) {
  Bytes bytes;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) bytes.push_back(0);
    bytes.insert(bytes.end(), words[i].begin(), words[i].end());
  }
  return bytes;
}

Bytes archive(const std::vector<archive_tools::Entry>& entries) {
  Bytes bytes;
  std::string error;
  if (!archive_tools::build_archive(entries, bytes, error))
    throw std::runtime_error("archive: " + error);
  return bytes;
}

// The shipped issue for the archive target, and every entry for the target of its kind: the
// articles are the entries that are none of the others.
void split_issue(const std::string& path) {
  Bytes issue;
  std::string error;
  archive_tools::Directory directory;
  if (!archive_tools::read_file(path, issue, error) ||
      !archive_tools::read_directory(issue, directory, error))
    throw std::runtime_error(error);
  write("archive", "shipped-issue.dat", issue);
  for (const archive_tools::Record& record : directory.records) {
    Bytes entry;
    if (!archive_tools::entry_data(issue, record, entry, error)) throw std::runtime_error(error);
    const std::string& name = record.name;
    const std::string extension =
        name.find('.') == std::string::npos ? "" : name.substr(name.find('.'));
    const char* target = extension == ".PCX"   ? "pcx"
                         : extension == ".GDM" ? "module"
                         : name == "HEAD.FNT"  ? "head_font"
                         : name == "SOUND.DRV" ? "sound_driver"
                                               : "article";
    write(target, name, entry);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: make_fuzz_seeds OUT [ISSUE]\n", stderr);
    return 2;
  }
  out = argv[1];
  try {
    if (argc == 3) split_issue(argv[2]);
    const Bytes small_font = font("ab ", 4);
    write("head_font", "three-glyphs.fnt", small_font);
    write("head_font", "one-line.fnt", font("x", 1));

    write("pcx", "odd-width.pcx", picture(5, 3, 1));
    write("pcx", "long-runs.pcx", picture(150, 2, 70));
    write("pcx", "one-pixel.pcx", picture(1, 1, 1));

    write("sound_driver", "stereo-16.drv", driver(5, 2, 16, 44100, 8));
    write("sound_driver", "mono-8.drv", driver(2, 1, 8, 22050, 0));

    write("module", "one-pattern.gdm", module(false));
    write("module", "two-patterns.gdm", module(true));

    write("archive", "issue.dat",
          archive({{"HEAD.FNT", small_font},
                   {"QUINTRA2.PCX", picture(4, 2, 1)},
                   {"SOUND.DRV", driver(1, 2, 16, 44100, 0)},
                   {"README.TXT", Bytes{'h', 'i', '\r', '\n'}}}));
    write("archive", "one-entry.dat", archive({{"A", Bytes(30, 7)}}));

    write("host_options", "headless.args",
          command_line({"--headless", "--script", "tour.txt", "--shots=shots", "setup"}));
    write("host_options", "machine.args",
          command_line(
              {"--machine", "chipset=0,vram=256,xms=0x100", "--scale", "3", "--", "--help"}));
    write("host_options", "window.args",
          command_line({"--fullscreen", "--trace=t.log", "NOSOUND"}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
