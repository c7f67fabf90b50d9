#include "tour.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "article_source.h"
#include "browser/screen_layout.h"
#include "issue_folder.h"
#include "pcx_reader.h"

namespace tour {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the script has made of the browser so far, so that every step knows where it starts.
class Script {
 public:
  explicit Script(const Options& options) : options_(options) {}

  void line(const std::string& text) { out_ << text << '\n'; }
  void text(const std::string& lines) { out_ << lines; }
  void wait(int ms) { line("wait " + std::to_string(ms)); }
  void key(const std::string& name, int ms = 40) {
    line("key " + name);
    wait(ms);
  }
  // A shot takes the picture as of the last retrace: the drawing of the steps before it is
  // given time to reach the display first.
  void shot(const std::string& name) {
    if (!options_.shots) return;
    wait(100);
    line("shot " + name + ".png");
  }
  std::string str() const { return out_.str(); }

 private:
  const Options& options_;
  std::ostringstream out_;
};

std::string article_name(const Article& a) {
  return "s" + std::to_string(a.section) + "-a" + std::to_string(a.number);
}

// From anywhere in the browser (no dialog, no picture): the article, freshly opened at its top.
void open(Script& s, const Issue& issue, const Article& a) {
  s.key(std::to_string(a.section));
  if (issue.counts[static_cast<std::size_t>(a.section)] == 1) return;
  for (int i = 1; i < a.number; ++i) s.key("Down");
  s.key("Enter");
}

// Scrolls a freshly opened article (v = 0) to v: pages first, then steps.
void scroll_to(Script& s, int v) {
  for (int i = 0; i < v / page_pixels; ++i) s.key("PgDn");
  for (int i = 0; i < v % page_pixels / step_pixels; ++i) s.key("Down");
}

// From the top to the end: PgDn while a page fits, then Down while the keys still move it.
void scroll_to_end(Script& s, const Article& a) {
  const int range = (static_cast<int>(a.lines.size()) - page_lines) * line_pitch;
  int v = 0;
  while (v <= range - page_pixels + 1) {
    s.key("PgDn");
    v += page_pixels;
  }
  while (v <= range) {
    s.key("Down");
    v += step_pixels;
  }
}

bool in_contents(const Issue& issue, int section, int number) {
  return section >= 1 && section <= 7 && number >= 1 &&
         number <= issue.counts[static_cast<std::size_t>(section)];
}

// Clicks the line's marked words; then answers what the click shows, in slot order.
void follow_line(Script& s, const Issue& issue, const Article& a, int line, const LinkFace& face) {
  Click click;
  if (!link_click(a, line, face, click)) return;
  open(s, issue, a);
  scroll_to(s, click.view_offset);
  // Away first, so that the pointer moves onto the word and the browser looks at its colour.
  s.line("move 320 40");
  s.wait(40);
  s.line("click left " + std::to_string(click.x) + " " + std::to_string(click.y));
  s.wait(100);
  const std::string name = article_name(a) + "-line" + std::to_string(line);
  int picture = 0;
  for (const Link& link : a.links) {
    if (link.line != line) continue;
    if (link.section > 0) {
      if (!in_contents(issue, link.section, link.article)) continue;
      s.shot(name + "-to-s" + std::to_string(link.section) + "-a" + std::to_string(link.article));
      return;
    }
    s.shot(name + "-picture" + std::to_string(++picture));
    s.key("Space", 100);
  }
}

}  // namespace

const Article* Issue::find(int section, int number) const {
  for (const Article& a : articles)
    if (a.section == section && a.number == number) return &a;
  return nullptr;
}

Issue read_issue(const fs::path& content_dir) {
  issue::Findings findings;
  const issue::Issue sources = issue::read_issue(content_dir, content_dir.string(), findings);
  auto fault = [&] {
    for (const issue::Finding& f : findings.list)
      if (!f.warning) throw std::runtime_error(issue::format_finding(f));
  };
  fault();
  if (!sources.toc_ok) throw std::runtime_error(content_dir.string() + ": no table of contents");
  Issue out;
  out.counts.assign(sources.counts.begin(), sources.counts.end());
  for (const issue::TocArticle& a : sources.articles) {
    // The article as the archive holds it: its source made into the entry, links and all.
    const issue::SourceFile source = issue::read_article_source(sources, a, findings);
    const issue::CompiledArticle compiled = issue::compile_article(sources, source, findings);
    fault();
    article_format::Article read = article_format::read_article(compiled.entry);
    Article article;
    article.section = a.section;
    article.number = a.number;
    article.entry = a.entry;
    article.lines = std::move(read.lines);
    article.links = std::move(read.links);
    out.articles.push_back(std::move(article));
  }
  return out;
}

LinkFace read_link_face(const fs::path& picture) {
  const std::string bytes = read_text(picture);
  pcx::Picture face_picture;
  std::string error;
  if (!pcx::decode_pcx(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), face_picture, error))
    throw std::runtime_error(picture.string() + ": " + error);
  const int width = face_picture.width, height = face_picture.height;
  const std::vector<std::uint8_t>& pixels = face_picture.pixels;
  LinkFace face{};
  for (int i = 0; i < 96; ++i) {
    const int left = 11 * (i % 29) + 2, top = 17 * (i / 29) + 2;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 8; ++x) {
        const int px = left + x, py = top + y;
        face[static_cast<std::size_t>(i)][static_cast<std::size_t>(y * 8 + x)] =
            px < width && py < height ? pixels[static_cast<std::size_t>(py * width + px)] : 255;
      }
  }
  return face;
}

bool link_click(const Article& article, int line, const LinkFace& face, Click& click) {
  if (line < 1 || line > static_cast<int>(article.lines.size())) return false;
  const int range = (static_cast<int>(article.lines.size()) - page_lines) * line_pitch;
  click.view_offset = range < 0 ? 0 : line_pitch * std::max(0, line - page_lines) + step_pixels;
  const int v = click.view_offset;
  const int top = first_line_top + line_pitch * (line - 1) - v;
  const std::string& text = article.lines[static_cast<std::size_t>(line - 1)];
  // The glyphs that the line's marked runs draw in the link face.
  article_format::FaceSwitch faces;
  for (std::size_t c = 0; c < std::min<std::size_t>(text.size(), article_format::line_width); ++c) {
    const article_format::Cell cell = faces.next(text[c]);
    if (cell.face != article_format::Face::link) continue;
    const int code = static_cast<unsigned char>(text[c]) - 32;
    const int slot = code < 0 || code > 95 ? 0 : code;
    for (int row = 0; row < 15; ++row) {
      const int y = top + row;
      // The row must lie in the article area and map back to this line.
      if (y < article_area_top || y > article_area_bottom ||
          v / line_pitch + (y - click_line_origin) / line_pitch != line)
        continue;
      for (int col = 0; col < 8; ++col) {
        const int colour =
            face[static_cast<std::size_t>(slot)][static_cast<std::size_t>(row * 8 + col)];
        if (colour < 32 || colour > 47) continue;
        click.x = text_column + 8 * static_cast<int>(c) + col;
        click.y = y;
        return true;
      }
    }
  }
  return false;
}

std::string skip_intro_script() {
  std::string lines;
  for (int i = 0; i < intro_skip_keys; ++i)
    lines += "wait " + std::to_string(intro_skip_gap_ms) + "\nkey Space\n";
  return lines + "wait " +
         std::to_string(first_page_ready_ms - intro_skip_keys * intro_skip_gap_ms) + "\n";
}

std::string make_script(const Issue& issue, const LinkFace& face, const Options& options) {
  Script s(options);
  s.line("# The tour of the issue, made by quintral-tour from its sources.");
  if (options.play_intro) {
    s.wait(70000);
  } else {
    s.text(skip_intro_script());
  }
  // The pointer waits above the article area, out of the pages' pictures.
  s.line("move 320 40");
  s.shot("first-page");

  for (const Article& a : issue.articles) {
    open(s, issue, a);
    s.shot(article_name(a));
    scroll_to_end(s, a);
    s.shot(article_name(a) + "-end");
  }
  for (const Article& a : issue.articles) {
    std::vector<int> lines;
    for (const Link& link : a.links)
      if (std::find(lines.begin(), lines.end(), link.line) == lines.end())
        lines.push_back(link.line);
    for (int line : lines) follow_line(s, issue, a, line, face);
  }

  // The quit dialog from the help article (a section of one article: Esc asks at once).
  s.key("F1", 100);
  s.key("Esc", 100);
  s.shot("quit");
  s.key("y", 100);
  return s.str();
}

}  // namespace tour
