// Environment variables set (or removed, for nullptr) for as long as it lives, then put back.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace testing_support {

// Changes environment variables and notes the earlier state of each before the change, so that the
// destructor can put it back. A variable that was not set is told apart from one set to an empty
// text, and is removed again.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  void set(const char* name, const std::string& value) { set(name, value.c_str()); }
  ~ScopedEnvironment() {
    // Newest first: for a variable set twice, the value from before the first change is put back
    // last and stays.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
      else unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

}  // namespace testing_support
