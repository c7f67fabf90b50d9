// `cmake --install` of this build into a staging folder (DESTDIR): the reader in bin/, its issue
// in share/quintral/, the desktop entry and the icons where desktops look, and the installed
// reader runs its installed issue from another folder.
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

  // Started in an empty folder and told where the installed issue is (this build looks for it
  // under its prefix, not under the staging folder).
  const std::string elsewhere = base + "/elsewhere";
  fs::create_directories(elsewhere);
  testing_support::Launch run;
  run.binary = reader;
  run.arguments = {"--headless", "--issue", issue, "--script",
                   testing_support::write_script("install", "wait 60000\n"), "NOSOUND"};
  run.directory = elsewhere;
  run.environment = {"TMPDIR=" + base};
  const auto result = testing_support::RunningProgram(run).finish(240);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find(std::string(issue_caption) + "\n"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
