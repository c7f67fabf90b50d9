// quintral-content-check TOC TEXTS ARTICLES_DIR STAGE_DIR: checks the issue's content before it
// is packed. Prints "file:line: message" for every finding on stderr; exit 0 when there is no
// error (warnings allowed), 1 when there is one, 2 on a wrong command line.
#include <cstdio>

#include "content_check.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TOC TEXTS ARTICLES_DIR STAGE_DIR\n", argc > 0 ? argv[0] : "quintral-content-check");
        return 2;
    }
    const auto findings = content::check_issue(argv[1], argv[2], argv[3], argv[4]);
    for (const auto& f : findings) std::fprintf(stderr, "%s\n", content::format_finding(f).c_str());
    return content::has_errors(findings) ? 1 : 0;
}
