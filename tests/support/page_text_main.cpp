// quintral-page-text ARCHIVE: the web page's text of the issue
// (platform/hosts/observers/issue_text.h), as the page reads it, on standard output; for the tests
// of an issue built from another folder.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/hosts/observers/issue_text.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quintral-page-text ARCHIVE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::cout << machine::issue_text_json(bytes) << "\n";
  return 0;
}
