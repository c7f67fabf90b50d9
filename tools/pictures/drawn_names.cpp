/*
 * Holds the sorted list of picture names in one static vector, which registry() in drawn.cpp
 * compares with its own keys before any lookup.
 */
#include "drawn_names.h"

namespace pictures {

const std::vector<std::string>& drawn_names() {
  static const std::vector<std::string> names = {
      "FONTN0.PCX",  "FONTN1.PCX",   "LONDON.PCX",   "META1.PCX",   "META2.PCX",   "META3.PCX",
      "QUIN2-4.PCX", "QUIN2MS1.PCX", "QUINTRA2.PCX", "REDHOOD.PCX", "SHADOW1.PCX", "SHADOW2.PCX",
      "SHADOW3.PCX", "SKIN1.PCX",    "SPEC1.PCX",    "SPEC2.PCX",   "SPEC3.PCX",   "VORTEX97.PCX"};
  return names;
}

}  // namespace pictures
