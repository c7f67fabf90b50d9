// The table of contents read from the lines the program carries.
#include <gtest/gtest.h>

#include "browser/table_of_contents.h"
#include "common/state.h"

namespace {

TEST(TableOfContents, CountsEntriesAndTitlesLandOnTheirArticles) {
  allocate_tables();
  read_table_of_contents();
  const std::int16_t counts[8] = {0, 11, 3, 6, 2, 3, 5, 1};
  int total = 0;
  for (int s = 1; s <= 7; ++s) {
    EXPECT_EQ(section_counts[s], counts[s]) << s;
    total += section_counts[s];
    for (int a = 1; a <= 11; ++a) {
      // Only the first section_counts[s] rows of a section are filled.
      EXPECT_EQ(article_entries[s][a].empty(), a > counts[s]) << s << "," << a;
      EXPECT_EQ(article_titles[s][a].empty(), a > counts[s]) << s << "," << a;
    }
  }
  EXPECT_EQ(total, 31);
  EXPECT_EQ(article_entries[1][1], "intro.txt");
  EXPECT_EQ(article_titles[1][1], "Introduction");
  EXPECT_EQ(article_entries[1][3], "scenenew");
  EXPECT_EQ(article_entries[1][11], "writefor.us!");
  EXPECT_EQ(article_titles[1][11], "Be All You Can Be - Write For Quintral!");
  EXPECT_EQ(article_titles[2][2], "Multi-Pass Shadows");
  EXPECT_EQ(article_entries[7][1], "help.txt");
  EXPECT_EQ(article_titles[7][1], "help");
}

}  // namespace
