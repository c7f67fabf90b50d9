// `cmake --install` of this build into a staging folder (DESTDIR): the reader in bin/, its issue
// in share/quintral/, the desktop entry and the icons where desktops look, and the installed
// reader, started from another folder, finds its issue beside itself wherever the install was
// put; then the XDG data folders, in their order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Install, PutsEverythingInItsPlaceAndTheInstalledReaderRuns) {
  const std::string base = testing_support::make_scratch_directory("install");
  const std::string stage = base + "/stage";
  testing_support::Launch install;
  install.binary = QUINTRAL_CMAKE;
  install.arguments = {"--install", QUINTRAL_BUILD_DIR};
  install.directory = base;
  install.environment = {"DESTDIR=" + stage};
  const auto installed = testing_support::RunningProgram(install).finish(240);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const std::string prefix = stage + QUINTRAL_INSTALL_PREFIX;
  const std::string reader = prefix + "/bin/quintral";
  struct stat info {};
  ASSERT_EQ(::stat(reader.c_str(), &info), 0) << reader;
  EXPECT_NE(info.st_mode & S_IXOTH, 0u);
  // The issue lies where the reader looks for its installed copy.
  const std::string issue = stage + QUINTRAL_INSTALLED_ISSUE;
  EXPECT_EQ(issue, prefix + "/share/quintral/quintra2.dat");
  EXPECT_EQ(file_text(issue), file_text(testing_support::shipped_archive_path()));

  const std::string desktop = prefix + "/share/applications/quintral.desktop";
  const std::string entry = file_text(desktop);
  EXPECT_NE(entry.find("\nExec=quintral\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=quintral\n"), std::string::npos) << entry;
  const std::string validator = QUINTRAL_DESKTOP_FILE_VALIDATE;
  if (!validator.empty()) {
    testing_support::Launch validate;
    validate.binary = validator;
    validate.arguments = {desktop};
    validate.directory = base;
    const auto checked = testing_support::RunningProgram(validate).finish(60);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out + checked.err, "");
  }
  for (int size : {32, 48, 64, 128}) {
    SCOPED_TRACE(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const auto icon = testing_support::read_png(prefix + "/share/icons/hicolor/" + name + "/apps/quintral.png");
    ASSERT_TRUE(icon.ok);
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
  }

  // Started in an empty folder, the staged install (another prefix than the build's) finds the
  // issue beside itself.
  const std::string elsewhere = base + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(base + "/tmp");
  testing_support::Launch run;
  run.binary = reader;
  run.arguments = {"--headless", "--script", testing_support::write_script("install", "wait 60000\n"), "NOSOUND"};
  run.directory = elsewhere;
  run.environment = {"TMPDIR=" + base + "/tmp", "XDG_DATA_HOME=" + base + "/none", "XDG_DATA_DIRS=" + base + "/none"};
  const auto result = testing_support::RunningProgram(run).finish(240);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find(std::string(issue_caption) + "\n"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_empty(base + "/tmp"));
}

// A copy of the reader in a prefix of its own (P/bin/quintral), started from an empty folder with
// the XDG data folders of the case. Each place either holds the shipped issue ("good"), an empty
// file, which the check names, or nothing: the line on standard error tells which place was read.
TEST(Install, TheReaderLooksBesideItselfThenInTheXdgDataFoldersInTheirOrder) {
  const std::string base = testing_support::make_scratch_directory("install-places");
  const std::string prefix = base + "/P";
  fs::create_directories(prefix + "/bin");
  fs::copy_file(QUINTRAL_BINARY, prefix + "/bin/quintral");
  const std::string script = testing_support::write_script("install-places", "wait 60000\n");
  enum Holds { nothing, good, empty };
  struct Case {
    const char* name;
    Holds beside, home, first_dir, second_dir;
    const char* err;  // "@" stands for the case's folder
  };
  const Case cases[] = {
      {"beside_first", good, empty, empty, empty, ""},
      {"then_the_data_home", nothing, good, empty, empty, ""},
      {"then_the_data_dirs_in_their_order", nothing, nothing, empty, good,
       "quintral: @/a/quintral/quintra2.dat: too short to hold a directory (0 bytes)\n"},
      {"the_second_data_dir", nothing, nothing, nothing, good, ""},
      {"nowhere", nothing, nothing, nothing, nothing,
       "quintral: cannot find the issue quintra2.dat: not in the current folder (@/start) nor at "
       "@/P/share/quintral/quintra2.dat, @/home/quintral/quintra2.dat, @/a/quintral/quintra2.dat, "
       "@/b/quintral/quintra2.dat, " QUINTRAL_INSTALLED_ISSUE "; name it with --issue FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "nowhere" && fs::exists(QUINTRAL_INSTALLED_ISSUE)) continue;
    for (const char* folder : {"/P/share", "/home", "/a", "/b", "/start", "/tmp"}) {
      fs::remove_all(base + folder);
      fs::create_directories(base + folder);
    }
    auto place = [&](const std::string& data_folder, Holds holds) {
      if (holds == nothing) return;
      fs::create_directories(data_folder + "/quintral");
      if (holds == good) testing_support::copy_issue(data_folder + "/quintral");
      else std::ofstream(data_folder + "/quintral/quintra2.dat").flush();
    };
    place(prefix + "/share", c.beside);
    place(base + "/home", c.home);
    place(base + "/a", c.first_dir);
    place(base + "/b", c.second_dir);
    testing_support::Launch run;
    run.binary = prefix + "/bin/quintral";
    run.arguments = {"--headless", "--script", script, "NOSOUND"};
    run.directory = base + "/start";
    run.environment = {"TMPDIR=" + base + "/tmp", "XDG_DATA_HOME=" + base + "/home",
                       "XDG_DATA_DIRS=" + base + "/a:" + base + "/b"};
    const auto result = testing_support::RunningProgram(run).finish(240);
    std::string err = c.err;
    for (auto at = err.find('@'); at != std::string::npos; at = err.find('@', at + base.size())) err.replace(at, 1, base);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.status, err.empty() ? 0 : 3);
    if (err.empty()) {
      EXPECT_NE(result.out.find(std::string(issue_caption) + "\n"), std::string::npos) << result.out;
    }
    EXPECT_TRUE(fs::is_empty(base + "/start"));
    EXPECT_TRUE(fs::is_empty(base + "/tmp"));
  }
}

}  // namespace
