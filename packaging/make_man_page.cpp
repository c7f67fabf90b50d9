// make_man_page: the reader's manual page, quintral.6, made from the README so that the two
// never disagree.
//   make_man_page [--date=YYYY-MM-DD] [--see-also=PAGE(N),...] README.md VERSION SUMMARY OUTPUT.6
//                 HEADING[=TITLE]...
// SUMMARY written @FILE is the first line of that file (the issue's words, made by the build).
// The page is NAME (quintral and the summary), SYNOPSIS (the code span that opens the section
// "Command line"), DESCRIPTION (the README's opening paragraph), then each README section named,
// in that order, under its heading in capitals or the TITLE given; sections given the same
// title in a row share it; last SEE ALSO with the pages given. A section is its text up to the
// next heading of any level. The date is the page's (the changelog's latest entry).
//
// The page is for an installed reader, read with man: a sentence that links to a file of the
// source tree is left out, and every text line is at most 80 bytes long (mandoc -Tlint finds
// nothing to say).
//
// The README's Markdown, as far as these sections use it: paragraphs; tables, each row a tagged
// paragraph (the first cell the tag, the second the text, further cells added as "(header:
// cell)"); fenced code blocks, shown as they are; `code` in bold, *emphasis* in italics, links
// as their text. The build's own commands stay out (the page is for an installed reader): a
// paragraph that begins with `make ...` is left out, with a code block right after it.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/printable.h"
#include "platform/os/output_file.h"

namespace {

struct Section {
  std::string heading;
  std::vector<std::string> lines;
};

struct Readme {
  std::string opening;  // the first paragraph under the title
  std::vector<Section> sections;
};

bool is_blank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

Readme read_readme(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Readme readme;
  std::string line;
  bool in_code = false;
  bool opening_done = false;
  while (std::getline(in, line)) {
    if (line.starts_with("```")) in_code = !in_code;
    if (!in_code && line.starts_with("#")) {
      const std::size_t text = line.find_first_not_of('#');
      if (line.rfind("# ", 0) == 0) continue;  // the title
      readme.sections.push_back({line.substr(line.find_first_not_of(' ', text)), {}});
      opening_done = true;
      continue;
    }
    if (!readme.sections.empty()) {
      readme.sections.back().lines.push_back(line);
    } else if (!opening_done) {
      if (is_blank(line)) {
        opening_done = !readme.opening.empty();
      } else {
        readme.opening += (readme.opening.empty() ? "" : " ") + line;
      }
    }
  }
  return readme;
}

// --- Text in roff -----------------------------------------------------------------------------

// A character of the text as roff takes it: the backslash escaped, the few non-ASCII signs the
// README uses by their roff names (others pass through as UTF-8, which man reads).
std::string roff_char(std::string_view text, std::size_t& i, bool code) {
  static constexpr struct {
    std::string_view utf8, roff;
  } signs[] = {{"\u00d7", "\\(mu"}, {"\u2013", "\\(en"}, {"\u2014", "\\(em"}, {"\u2026", "..."},
               {"\u2018", "`"},     {"\u2019", "'"},     {"\u201c", "\\(lq"}, {"\u201d", "\\(rq"}};
  for (const auto& sign : signs)
    if (text.substr(i).starts_with(sign.utf8)) {
      i += sign.utf8.size() - 1;
      return std::string(sign.roff);
    }
  const char c = text[i];
  if (c == '\\') return "\\e";
  // A hyphen in a command or option is a minus sign, so that it can be searched for and copied.
  if (c == '-' && code) return "\\-";
  return std::string(1, c);
}

// Markdown inline text to roff.
std::string inline_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1]))) {
      ++i;
      out += roff_char(text, i, false);
      continue;
    }
    if (c == '`') {
      const std::size_t end = text.find('`', i + 1);
      if (end != std::string_view::npos) {
        out += "\\fB";
        for (std::size_t j = i + 1; j < end; ++j) out += roff_char(text, j, true);
        out += "\\fR";
        i = end;
        continue;
      }
    }
    if (c == '*' && i + 1 < text.size() && text[i + 1] != ' ') {
      const std::size_t end = text.find('*', i + 1);
      if (end != std::string_view::npos) {
        out += "\\fI" + inline_text(text.substr(i + 1, end - i - 1)) + "\\fR";
        i = end;
        continue;
      }
    }
    if (c == '[') {
      const std::size_t close = text.find("](", i);
      const std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
      if (end != std::string_view::npos) {
        out += inline_text(text.substr(i + 1, close - i - 1));
        i = end;
        continue;
      }
    }
    out += roff_char(text, i, false);
  }
  // A line that begins with a dot or a quote would be taken for a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The cells of a table row; a '|' inside a code span or escaped belongs to its cell.
std::vector<std::string> table_cells(std::string_view row) {
  std::vector<std::string> cells;
  std::string cell;
  bool in_code = false;
  for (std::size_t i = row.find('|') + 1; i < row.size(); ++i) {
    const char c = row[i];
    if (c == '`') in_code = !in_code;
    if (c == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += row[++i];
    } else if (c == '|' && !in_code) {
      const std::size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
      cell.clear();
    } else {
      cell += c;
    }
  }
  return cells;
}

// The paragraph without its sentences that link to a file of the source tree ("See
// [docs/x.md](docs/x.md)."): the installed page has no source tree beside it.
std::string without_source_links(const std::string& paragraph) {
  std::string kept;
  std::size_t start = 0;
  while (start < paragraph.size()) {
    std::size_t end = paragraph.find(". ", start);
    end = end == std::string::npos ? paragraph.size() : end + 2;
    const std::string sentence = paragraph.substr(start, end - start);
    bool links_a_file = false;
    for (std::size_t at = sentence.find("]("); at != std::string::npos;
         at = sentence.find("](", at + 2)) {
      const std::string_view target = std::string_view(sentence).substr(at + 2);
      if (!target.starts_with("#") && !target.starts_with("http://") &&
          !target.starts_with("https://"))
        links_a_file = true;
    }
    if (!links_a_file) kept += sentence;
    start = end;
  }
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

// --- The page ---------------------------------------------------------------------------------

// One README section's text as roff.
std::string section_text(const Section& section, bool opens_command_line) {
  std::ostringstream out;
  const std::vector<std::string>& lines = section.lines;
  bool left_out_command = false;  // the paragraph before was a build command, left out
  for (std::size_t i = 0; i < lines.size();) {
    if (is_blank(lines[i])) {
      ++i;
      continue;
    }
    if (lines[i].starts_with("```")) {
      std::size_t end = i + 1;
      while (end < lines.size() && !lines[end].starts_with("```")) ++end;
      if (!left_out_command) {
        out << ".PP\n.RS\n.nf\n";
        for (std::size_t j = i + 1; j < end; ++j) {
          std::string line;
          for (std::size_t k = 0; k < lines[j].size(); ++k) line += roff_char(lines[j], k, true);
          out << (line.starts_with(".") || line.starts_with("'") ? "\\&" : "") << line << "\n";
        }
        out << ".fi\n.RE\n";
      }
      left_out_command = false;
      i = end + 1;
      continue;
    }
    if (lines[i].starts_with("|")) {
      const std::vector<std::string> header = table_cells(lines[i]);
      for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
        const std::vector<std::string> cells = table_cells(lines[i]);
        if (cells.size() < 2) continue;
        std::string text = cells[1];
        for (std::size_t c = 2; c < cells.size(); ++c)
          text += " (" + (c < header.size() ? header[c] + ": " : "") + cells[c] + ")";
        out << ".TP\n" << inline_text(cells[0]) << "\n" << inline_text(text) << "\n";
      }
      left_out_command = false;
      continue;
    }
    std::string paragraph;
    for (; i < lines.size() && !is_blank(lines[i]) && !lines[i].starts_with("|") &&
           !lines[i].starts_with("```");
         ++i)
      paragraph += (paragraph.empty() ? "" : " ") + lines[i];
    left_out_command = paragraph.starts_with("`make ");
    if (left_out_command) continue;
    paragraph = without_source_links(paragraph);
    if (paragraph.empty()) continue;
    // The synopsis opens the command line's section; the page shows it under SYNOPSIS.
    if (opens_command_line && paragraph.starts_with("`")) {
      paragraph.erase(0, paragraph.find('`', 1) + 1);
      paragraph.erase(0, paragraph.find_first_not_of(". "));
      opens_command_line = false;
    }
    out << ".PP\n" << inline_text(paragraph) << "\n";
  }
  return out.str();
}

const Section& find_section(const Readme& readme, const std::string& heading) {
  for (const Section& s : readme.sections)
    if (s.heading == heading) return s;
  throw std::runtime_error("the README has no section \"" + heading + "\"");
}

// "quintral [host options] [words]": the command in bold, what is in brackets in italics.
std::string synopsis(const Readme& readme) {
  for (const std::string& line : find_section(readme, "Command line").lines) {
    if (!line.starts_with("`")) continue;
    const std::string usage = line.substr(1, line.find('`', 1) - 1);
    const std::size_t space = usage.find(' ');
    std::string out = "\\fB" + inline_text(usage.substr(0, space)) + "\\fR";
    for (std::size_t i = space; i < usage.size(); ++i) {
      if (usage[i] == '[') {
        const std::size_t end = usage.find(']', i);
        out += "[\\fI" + inline_text(usage.substr(i + 1, end - i - 1)) + "\\fR]";
        i = end;
      } else {
        out += usage[i];
      }
    }
    return out;
  }
  throw std::runtime_error("the README's command line section does not open with the usage");
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The page's text lines broken at spaces to at most 80 bytes (filled text reads the same), but
// in the blocks shown as they are; a piece that would begin with a dot or a quote is guarded.
std::string short_lines(const std::string& page) {
  constexpr std::size_t widest = 80;
  std::istringstream in(page);
  std::string out;
  bool as_is = false;
  for (std::string line; std::getline(in, line);) {
    if (line == ".nf") as_is = true;
    if (line == ".fi") as_is = false;
    while (!as_is && !line.starts_with(".") && line.size() > widest) {
      std::size_t cut = line.rfind(' ', widest);
      if (cut == std::string::npos || cut == 0) cut = line.find(' ', widest);
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + "\n";
      line.erase(0, cut + 1);
      if (line.starts_with(".") || line.starts_with("'")) line.insert(0, "\\&");
    }
    out += line + "\n";
  }
  return out;
}

// A paragraph's break right after a heading says nothing: it goes.
std::string without_breaks_after_headings(const std::string& page) {
  std::istringstream in(page);
  std::string out, last;
  for (std::string line; std::getline(in, line); last = line)
    if (!(line == ".PP" && last.starts_with(".SH "))) out += line + "\n";
  return out;
}

std::string man_page(const Readme& readme, const std::string& version, const std::string& date,
                     const std::string& summary, const std::vector<std::string>& wanted,
                     const std::vector<std::string>& see_also) {
  std::ostringstream out;
  out << ".TH QUINTRAL 6 \"" << date << "\" \"quintral " << version << "\" \"Games\"\n"
      << ".SH NAME\nquintral \\- " << inline_text(summary) << "\n"
      << ".SH SYNOPSIS\n"
      << synopsis(readme) << "\n"
      << ".SH DESCRIPTION\n"
      << inline_text(readme.opening) << "\n";
  std::string title = "DESCRIPTION";
  for (const std::string& want : wanted) {
    const std::size_t equals = want.find('=');
    const std::string heading = want.substr(0, equals);
    const std::string next = equals == std::string::npos ? upper(heading) : want.substr(equals + 1);
    if (next != title)
      out << ".SH " << (next.find(' ') == std::string::npos ? next : "\"" + next + "\"") << "\n";
    title = next;
    out << section_text(find_section(readme, heading), heading == "Command line");
  }
  if (!see_also.empty()) {
    out << ".SH \"SEE ALSO\"\n";
    for (std::size_t i = 0; i < see_also.size(); ++i) {
      const std::string& page = see_also[i];
      const std::size_t open = page.find('(');
      out << ".BR " << page.substr(0, open) << " " << page.substr(open)
          << (i + 1 < see_also.size() ? "," : "") << "\n";
    }
  }
  return short_lines(without_breaks_after_headings(out.str()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string date;
  std::vector<std::string> see_also;
  while (argc > 1 && std::string_view(argv[1]).starts_with("--")) {
    const std::string option = argv[1];
    if (option.starts_with("--date=")) {
      date = option.substr(7);
    } else if (option.starts_with("--see-also=")) {
      std::istringstream pages(option.substr(11));
      for (std::string page; std::getline(pages, page, ',');)
        if (page.find('(') != std::string::npos) see_also.push_back(page);
    } else {
      break;
    }
    --argc;
    ++argv;
  }
  if (argc < 5) {
    std::fprintf(
        stderr,
        "usage: make_man_page [--date=YYYY-MM-DD] [--see-also=PAGE(N),...] README.md VERSION "
        "SUMMARY OUTPUT.6 HEADING[=TITLE]...\n");
    return 2;
  }
  try {
    const Readme readme = read_readme(argv[1]);
    std::string summary = argv[3];
    if (summary.rfind('@', 0) == 0) {
      std::ifstream in(summary.substr(1));
      if (!std::getline(in, summary))
        throw std::runtime_error("cannot read " + std::string(argv[3] + 1));
    }
    const std::string page = man_page(readme, argv[2], date, summary,
                                      std::vector<std::string>(argv + 5, argv + argc), see_also);
    std::string why;
    if (!os::write_file(argv[4], page, why))
      throw std::runtime_error(std::string("cannot write ") + argv[4] + ": " + why);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_man_page: %s\n", safe_text::printable(error.what()).c_str());
    return 1;
  }
  return 0;
}
