// quintral-compose: makes a GDM module out of a song source.
//   quintral-compose SONG.song OUT.GDM
// On a fault in the source it prints "file:line: message" and leaves no output file: the
// module is written beside OUT.GDM and renamed over it only when complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/printable.h"
#include "gdm_writer.h"
#include "platform/os/output_file.h"
#include "song_source.h"

namespace {

// Writes the module as every output is written (platform/os/output_file.h); "" or a message.
std::string write_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string why;
  if (os::write_file(path, bytes, why)) return "";
  return path + ": cannot write the module (" + why + ")";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quintral-compose SONG.song OUT.GDM\n");
    return 2;
  }
  const std::string source = argv[1], output = argv[2];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the song source\n", safe_text::printable(source).c_str());
    return 1;
  }
  // A song source is a page or two of text; anything far larger is not one (and a device
  // such as /dev/zero would never end).
  constexpr std::size_t max_source = 1 << 20;
  std::string text(max_source + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad() || std::filesystem::is_directory(source)) {
    std::fprintf(stderr, "%s: cannot read the song source\n", safe_text::printable(source).c_str());
    return 1;
  }
  if (text.size() > max_source) {
    std::fprintf(stderr, "%s: larger than 1 MB, not a song source\n",
                 safe_text::printable(source).c_str());
    return 1;
  }
  try {
    const std::vector<std::uint8_t> bytes = gdm::write_gdm(music::parse_song(text, source));
    if (const std::string problem = write_atomically(output, bytes); !problem.empty()) {
      std::fprintf(stderr, "%s\n", safe_text::printable(problem).c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", safe_text::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}
