// `cmake --install --strip` of this build (as `make install` does it) into a staging folder
// (DESTDIR): the reader in bin/, stripped, its issue in share/quintral/, the desktop entry, the
// icons and the AppStream metainfo where desktops and software centres look, the manual page
// (mandoc's lint finds nothing in it) and the copyright; the installed reader, started
// from another folder, finds its issue beside itself wherever the install was put; then the XDG
// data folders, in their order. And the Debian package of this build (as `make deb` makes it):
// lintian passes it, its reader is in /usr/games as its section games says, and unpacked anywhere
// its reader finds its own issue.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/elf_sections.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/reader_run.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;

// Runs a tool to its end (at most four minutes).
testing_support::ProgramResult run_tool(const std::string& binary,
                                        const std::vector<std::string>& arguments,
                                        const std::string& directory,
                                        const std::vector<std::string>& environment = {}) {
  testing_support::Launch launch;
  launch.binary = binary;
  launch.arguments = arguments;
  launch.directory = directory;
  launch.environment = environment;
  return testing_support::RunningProgram(launch).finish(240);
}

std::string gunzipped_text(const std::string& path) {
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return text;
  char chunk[4096];
  for (int got; (got = gzread(in, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  gzclose(in);
  return text;
}

// The host options that `quintral --help` lists ("  --issue FILE  ..."), without their values.
std::vector<std::string> options_of_help(const std::string& help) {
  std::vector<std::string> options;
  for (const std::string& line : testing_support::split_lines(help))
    if (line.starts_with("  --")) options.push_back(line.substr(2, line.find(' ', 2) - 2));
  return options;
}

TEST(Install, PutsEverythingInItsPlaceAndTheInstalledReaderRuns) {
  const std::string base = testing_support::make_scratch_directory("install");
  const std::string stage = base + "/stage";
  const auto installed = run_tool(QUINTRAL_CMAKE, {"--install", QUINTRAL_BUILD_DIR, "--strip"},
                                  base, {"DESTDIR=" + stage});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const std::string prefix = stage + QUINTRAL_INSTALL_PREFIX;
  const std::string reader = prefix + "/bin/quintral";
  struct stat info {};
  ASSERT_EQ(::stat(reader.c_str(), &info), 0) << reader;
  EXPECT_NE(info.st_mode & S_IXOTH, 0u);
  // The build's reader carries its symbols; the installed one goes without.
  ASSERT_FALSE(testing_support::unstripped_sections(QUINTRAL_BINARY).empty());
  EXPECT_EQ(testing_support::unstripped_sections(reader), std::vector<std::string>{});
  // The issue lies where the reader looks for its installed copy.
  const std::string issue = stage + QUINTRAL_INSTALLED_ISSUE;
  EXPECT_EQ(issue, prefix + "/share/quintral/quintra2.dat");
  EXPECT_EQ(file_text(issue), file_text(testing_support::shipped_archive_path()));

  const std::string desktop = prefix + "/share/applications/quintral.desktop";
  const std::string entry = file_text(desktop);
  EXPECT_NE(entry.find("\nExec=quintral\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=quintral\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nCategories=Game;\n"), std::string::npos) << entry;
  const std::string validator = QUINTRAL_DESKTOP_FILE_VALIDATE;
  if (!validator.empty()) {
    const auto checked = run_tool(validator, {desktop}, base);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out + checked.err, "");
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const auto icon =
        testing_support::read_png(prefix + "/share/icons/hicolor/" + name + "/apps/quintral.png");
    ASSERT_TRUE(icon.ok);
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
  }

  // The manual page names every host option the reader's --help lists; the copyright is there.
  const std::string manual = gunzipped_text(prefix + "/share/man/man6/quintral.6.gz");
  EXPECT_EQ(manual.rfind(".TH QUINTRAL 6 ", 0), 0u) << manual.substr(0, 200);
  const auto help = testing_support::run_program({"--help"}, base);
  const std::vector<std::string> options = options_of_help(help.out);
  ASSERT_NE(std::find(options.begin(), options.end(), "--issue"), options.end()) << help.out;
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    std::string in_roff = "\\fB";
    for (const char c : option) in_roff += c == '-' ? "\\-" : std::string(1, c);
    EXPECT_NE(manual.find(in_roff), std::string::npos);
  }
  // Its sections for a desktop's user, and nothing of the source tree; mandoc's lint finds nothing.
  for (const char* section : {"\n.SH ENVIRONMENT\n", "\n.SH FILES\n", "\n.SH \"SEE ALSO\"\n"})
    EXPECT_NE(manual.find(section), std::string::npos) << section;
  for (const char* source : {"src/", "tools/", "tests/", "packaging/", "README"})
    EXPECT_EQ(manual.find(source), std::string::npos) << source;
  const std::string mandoc = QUINTRAL_MANDOC;
  if (!mandoc.empty()) {
    std::ofstream(base + "/quintral.6", std::ios::binary) << manual;
    const auto linted = run_tool(mandoc, {"-Tlint", base + "/quintral.6"}, base);
    EXPECT_EQ(linted.status, 0) << linted.out << linted.err;
    EXPECT_EQ(linted.out + linted.err, "");
  }

  // What software centres show: the one id, the desktop entry it launches, the screenshots of
  // docs/screenshots, a valid file (checked without the network: the screenshots' address is the
  // project's, published apart).
  const std::string metainfo = prefix + "/share/metainfo/org.quintral.Reader.metainfo.xml";
  const std::string component = file_text(metainfo);
  EXPECT_NE(component.find("<id>org.quintral.Reader</id>"), std::string::npos);
  EXPECT_NE(component.find("<launchable type=\"desktop-id\">quintral.desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(component.find("<category>Game</category>"), std::string::npos);
  EXPECT_NE(component.find("<release version=\"" QUINTRAL_VERSION "\" date=\""), std::string::npos);
  for (const char* unfilled : {"@ISSUE_", "@QUINTRAL_"})
    EXPECT_EQ(component.find(unfilled), std::string::npos) << unfilled;
  for (std::size_t at = component.find("screenshots/"); at != std::string::npos;
       at = component.find("screenshots/", at + 1)) {
    const std::string name = component.substr(at + 12, component.find('<', at) - at - 12);
    EXPECT_TRUE(fs::exists(std::string(QUINTRAL_SOURCE_DIR) + "/docs/screenshots/" + name)) << name;
  }
  const std::string appstreamcli = QUINTRAL_APPSTREAMCLI;
  if (!appstreamcli.empty()) {
    const auto validated =
        run_tool(appstreamcli, {"validate", "--no-net", "--no-color", metainfo}, base);
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  }
  EXPECT_EQ(file_text(prefix + "/share/doc/quintral/copyright")
                .rfind("Format: https://www.debian.org/doc/", 0),
            0u);

  // Started in an empty folder, the staged install (another prefix than the build's) finds the
  // issue beside itself.
  const std::string elsewhere = base + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(base + "/tmp");
  testing_support::Launch run;
  run.binary = reader;
  run.arguments = {"--headless", "--script",
                   testing_support::write_script("install", "wait 60000\n"), "NOSOUND"};
  run.directory = elsewhere;
  run.environment = {"TMPDIR=" + base + "/tmp", "XDG_DATA_HOME=" + base + "/none",
                     "XDG_DATA_DIRS=" + base + "/none"};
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
    for (auto at = err.find('@'); at != std::string::npos; at = err.find('@', at + base.size()))
      err.replace(at, 1, base);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.status, err.empty() ? 0 : 3);
    if (err.empty()) {
      EXPECT_NE(result.out.find(std::string(issue_caption) + "\n"), std::string::npos)
          << result.out;
    }
    EXPECT_TRUE(fs::is_empty(base + "/start"));
    EXPECT_TRUE(fs::is_empty(base + "/tmp"));
  }
}

TEST(Package, LintianPassesItAndUnpackedAnywhereItsReaderReadsItsOwnIssue) {
  if (!std::string(QUINTRAL_PACKAGE_SKIP).empty()) GTEST_SKIP() << QUINTRAL_PACKAGE_SKIP;
  const std::string base = testing_support::make_scratch_directory("package");
  const std::string made = base + "/made";
  const auto packed =
      run_tool(QUINTRAL_CPACK, {"-G", "DEB", "--config", QUINTRAL_CPACK_CONFIG, "-B", made}, base);
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  std::vector<std::string> packages;
  for (const auto& entry : fs::directory_iterator(made))
    if (entry.path().extension() == ".deb") packages.push_back(entry.path().string());
  ASSERT_EQ(packages.size(), 1u) << packed.out;
  const std::string package = packages[0];

  // Named quintral_VERSION_ARCH.deb after its fields; the libraries the reader links are found
  // by dpkg-shlibdeps.
  const auto fields =
      run_tool(QUINTRAL_DPKG_DEB,
               {"--field", package, "Package", "Version", "Architecture", "Depends"}, base);
  ASSERT_EQ(fields.status, 0) << fields.err;
  const std::vector<std::string> lines = testing_support::split_lines(fields.out);
  ASSERT_EQ(lines.size(), 4u) << fields.out;
  EXPECT_EQ(lines[0], "Package: quintral");
  EXPECT_EQ(lines[1], "Version: " QUINTRAL_VERSION);
  const std::string architecture = lines[2].substr(lines[2].find(' ') + 1);
  EXPECT_EQ(fs::path(package).filename(), "quintral_" QUINTRAL_VERSION "_" + architecture + ".deb");
  for (const char* library : {"libc6", "libsdl2", "libxmp", "libpng"})
    EXPECT_NE(lines[3].find(library), std::string::npos) << lines[3];

  // No error and no warning: the files' places, owners and modes, the stripped and hardened
  // reader, the manual page, the desktop entry, the copyright's form, the changelog.
  const auto linted = run_tool(QUINTRAL_LINTIAN, {"--fail-on", "error,warning", package}, base);
  EXPECT_EQ(linted.status, 0) << linted.out << linted.err;
  EXPECT_EQ(linted.out, "");

  const std::string root = base + "/root";
  const auto unpacked = run_tool(QUINTRAL_DPKG_DEB, {"-x", package, root}, base);
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  // The programs of the section games are in /usr/games; what shows the reader is there.
  const auto section = run_tool(QUINTRAL_DPKG_DEB, {"--field", package, "Section"}, base);
  EXPECT_EQ(section.out, "games\n");
  EXPECT_FALSE(fs::exists(root + "/usr/bin"));
  for (const char* file :
       {"/usr/share/applications/quintral.desktop",
        "/usr/share/metainfo/org.quintral.Reader.metainfo.xml",
        "/usr/share/icons/hicolor/256x256/apps/quintral.png", "/usr/share/man/man6/quintral.6.gz"})
    EXPECT_TRUE(fs::exists(root + file)) << file;
  const std::string reader = root + "/usr/games/quintral";
  EXPECT_EQ(testing_support::unstripped_sections(reader), std::vector<std::string>{});
  EXPECT_EQ(file_text(root + "/usr/share/quintral/quintra2.dat"),
            file_text(testing_support::shipped_archive_path()));
  // The changelog's latest entry is this version.
  const std::string changelog = gunzipped_text(root + "/usr/share/doc/quintral/changelog.gz");
  EXPECT_EQ(changelog.rfind("quintral (" QUINTRAL_VERSION ") ", 0), 0u) << changelog;

  // Started from an empty folder with no --issue, and no other installed copy where the desktop's
  // data folders are: the reader finds the issue beside itself and reads it to the quit dialog.
  const std::string elsewhere = base + "/elsewhere";
  fs::create_directories(elsewhere);
  const auto version = run_tool(reader, {"--version"}, elsewhere);
  EXPECT_EQ(version.out, "quintral " QUINTRAL_VERSION "\n");
  const std::string script = testing_support::write_script(
      "package", tour::skip_intro_script() + testing_support::quit_from_first_page);
  const auto result = run_tool(reader, {"--headless", "--script", script, "NOSOUND"}, elsewhere,
                               {"TMPDIR=" + base, "XDG_DATA_HOME=" + base + "/no-data",
                                "XDG_DATA_DIRS=" + base + "/no-data"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.ends_with(std::string(issue_caption) + "\n")) << result.out;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
