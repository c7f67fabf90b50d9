// quintral-dat's commands for an issue's folder of sources (tools/issue):
//
//   quintral-dat new FOLDER                     writes the template issue into FOLDER
//   quintral-dat check-sources [TOOLS] FOLDER   every problem of the issue, one line each
//   quintral-dat build [TOOLS] FOLDER ARCHIVE   checks the issue and, without an error, packs
//                                               its archive
//   TOOLS: --dejavu DIR (the faces of the drawn pictures), --title-font FILE (the title font's)
//
// Each returns the exit status: 0 done (warnings allowed), 1 errors found or refused, 2 wrong
// command line.
#pragma once

#include <string>
#include <vector>

namespace issue_commands {

// The command for the words after "quintral-dat", or -1 when they are not one of these.
int run(const std::vector<std::string>& words);

}  // namespace issue_commands
