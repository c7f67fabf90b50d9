/*
 * Builds random text by indexing a fixed alphabet.
 */
#include "platform/os/random_letters.h"

#include <random>

namespace os {

std::string random_letters(std::size_t count) {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  // Both bounds are inclusive: 63 bytes with the final NUL, so 61 is '9'.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += letters[pick(source)];
  return text;
}

}  // namespace os
