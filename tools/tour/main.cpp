// quintral-tour CONTENT_DIR LINK_FACE.PCX [--play-intro] [--no-shots] > tour.txt: writes the
// headless input script that tours the whole issue (see tour.h); the link face is the issue's
// FONTN1.PCX (build/issue-stage/).
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "formats/printable.h"
#include "tour.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: quintral-tour CONTENT_DIR LINK_FACE.PCX [--play-intro] [--no-shots]\n");
    return 2;
  }
  tour::Options options;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--play-intro") options.play_intro = true;
    else if (option == "--no-shots") options.shots = false;
    else {
      std::fprintf(stderr, "quintral-tour: unknown option %s\n",
                   safe_text::printable(option).c_str());
      return 2;
    }
  }
  try {
    std::cout << tour::make_script(tour::read_issue(argv[1]), tour::read_link_face(argv[2]),
                                   options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quintral-tour: %s\n", safe_text::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}
