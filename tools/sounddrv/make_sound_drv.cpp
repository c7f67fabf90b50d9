// make_sound_drv OUT: writes SOUND.DRV (sound_drv_file.h). The file is written whole to a
// temporary name and renamed, so a failure leaves nothing.
#include <cstdio>
#include <string>

#include "archive.h"
#include "formats/printable.h"
#include "sound_drv_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sound_drv OUT\n", stderr);
    return 2;
  }
  std::string error;
  if (!archive_tools::write_file_atomically(argv[1], sound_drv::sound_drv_file(), error)) {
    std::fprintf(stderr, "make_sound_drv: %s\n", safe_text::printable(error).c_str());
    return 1;
  }
  return 0;
}
