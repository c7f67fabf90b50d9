// quintral-stage-article SOURCE ENTRY: stages one article of content/articles/ as its issue
// entry: the LF source with CR LF line ends (the reader's line end), written as every output is
// (platform/os/output_file.h), so a failed step leaves no partial entry and a link at the entry's
// place is replaced, never followed.
#include <cstdio>
#include <string>

#include "formats/printable.h"
#include "platform/os/input_file.h"
#include "platform/os/output_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quintral-stage-article SOURCE ENTRY\n");
    return 2;
  }
  const std::string source = argv[1], entry = argv[2];
  os::InputFile in;
  std::string why;
  std::string text;
  if (in.open(source, why)) {
    text.resize(static_cast<std::size_t>(in.size()));
    if (!in.read_at(0, text.data(), text.size(), why)) {
      std::fprintf(stderr, "%s:0: cannot read the article: %s\n", safe_text::printable(source).c_str(), why.c_str());
      return 1;
    }
  } else {
    std::fprintf(stderr, "%s:0: article missing (named by content/toc.txt): %s\n", safe_text::printable(source).c_str(),
                 why.c_str());
    return 1;
  }
  std::string staged;
  staged.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') staged += '\r';
    staged += text[i];
  }
  if (!os::write_file(entry, staged, why)) {
    std::fprintf(stderr, "%s: cannot write: %s\n", safe_text::printable(entry).c_str(), why.c_str());
    return 1;
  }
  return 0;
}
