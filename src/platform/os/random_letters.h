// Letters and digits that no other program can guess, for the names of what a run makes beside a
// person's files (the one writer's temporary files, the private folder on Windows).
#pragma once

#include <cstddef>
#include <string>

namespace os {

// count letters and digits (A-Z, a-z, 0-9), each drawn from the system's random source.
std::string random_letters(std::size_t count);

}  // namespace os
