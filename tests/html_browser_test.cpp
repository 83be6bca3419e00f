// The HTML page of --html as a real browser renders it: headless Chromium
// loads the page into a frame of a test page whose script reads each row's
// text, colour and marked characters back into the document, which
// Chromium then prints. The page itself holds no script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch_run.h"
#include "fake_host.h"
#include "listing/display_text.h"
#include "listing/line_colours.h"

namespace lintrova::test {
namespace {

// Reads, for every row of every listing table: the number of cells, then
// per side the line's text, its colour, the texts of its marks (joined by
// U+0001) and the background of its first mark. Fields are URI-encoded,
// joined by ',' within a row and ';' between rows.
constexpr const char* kProbe = R"(<pre id="out"></pre>
<script>
window.addEventListener('load', () => {
  const doc = document.getElementById('page').contentDocument;
  const style = (e) => doc.defaultView.getComputedStyle(e);
  const rows = [['scripts', String(doc.querySelectorAll('script').length)]];
  for (const table of doc.querySelectorAll('table.listing')) {
    for (const tr of table.querySelectorAll('tbody tr')) {
      const cells = tr.querySelectorAll('td');
      const row = ['row', String(cells.length)];
      for (let i = 1; i < cells.length; i += 2) {
        const marks = Array.from(cells[i].querySelectorAll('mark'));
        row.push(cells[i].textContent, style(cells[i]).color, marks.map((m) => m.textContent).join('\u0001'),
                 marks.length ? style(marks[0]).backgroundColor : '');
      }
      rows.push(row);
    }
  }
  document.getElementById('out').textContent = rows.map((r) => r.map(encodeURIComponent).join(',')).join(';');
});
</script>)";

std::string AttributeValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(at, begin)) != std::string::npos; begin = end + 1)
    out.push_back(text.substr(begin, end - begin));
  out.push_back(text.substr(begin));
  return out;
}

// The page as the browser shows it, one entry per row (the first holds the
// number of script elements).
std::vector<std::vector<std::string>> Rendered(const TempDir& dir, const std::string& page) {
  const std::string wrapper = dir.Write("probe.html", "<!DOCTYPE html><html><body><iframe id=\"page\" srcdoc=\"" +
                                                          AttributeValue(page) + "\"></iframe>" + kProbe +
                                                          "</body></html>");
  std::string command = "timeout 120 chromium --headless --disable-gpu --no-first-run "
                        "--disable-background-networking --disable-component-update --disable-sync "
                        "--virtual-time-budget=10000 --user-data-dir='" +
                        dir.Path() + "/profile' ";
  if (::geteuid() == 0) command += "--no-sandbox ";
  command += "--dump-dom 'file://" + wrapper + "' 2>/dev/null";
  std::string dom;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dom.append(buffer, n);
    ::pclose(pipe);
  }
  const std::string open = "<pre id=\"out\">";
  const std::size_t begin = dom.find(open);
  const std::size_t end = dom.find("</pre>", begin);
  if (begin == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no result from chromium (is it installed? scripts/install-deps.sh installs it)\n"
                  << dom.substr(0, 2000);
    return {};
  }
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : Split(dom.substr(begin + open.size(), end - begin - open.size()), ';')) {
    rows.emplace_back();
    for (const std::string& field : Split(row, ',')) rows.back().push_back(PercentDecoded(field));
  }
  return rows;
}

std::string Css(Rgb c) {
  return "rgb(" + std::to_string(c.Red) + ", " + std::to_string(c.Green) + ", " + std::to_string(c.Blue) + ")";
}
std::string Css(ColourRole role) { return Css(RoleRgb(role)); }
std::string TintCss(ColourRole role) { return Css(HighlightTint(RoleRgb(role), {255, 255, 255})); }

std::string Marks(std::initializer_list<const char*> texts) {
  std::string out;
  for (const char* t : texts) out += (out.empty() ? "" : "\x01") + std::string(t);
  return out;
}

std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// New and Old files with a reformatted pair (case and blanks, under Icas),
// a paired change whose lines hold markup, a Latin-1 line and a UTF-8 one.
struct Files {
  TempDir dir;
  std::string newName =
      dir.Write("new.txt", "same\nTotal = Sum(A)\nx <script>alert(1)</script>\nmid\ncaf\xe9\nmid\n\xe2\x82\xac 1\nend\n");
  std::string oldName = dir.Write("old.txt", "same\ntotal=sum(a)\n</td><td>y\nmid\ncafe\nmid\n\xe2\x82\xac 2\nend\n");
};

TEST(HtmlInBrowser, SingleListingShowsTheListingColouredWithItsHighlights) {
  Files f;
  const std::string html = f.dir.Path() + "/listing.html";
  const Outcome run = RunProgram({"--batch", "--type", "Long", "--opts", "Icas Lorl", "--html", html, f.newName,
                                  f.oldName},
                                 f.dir.Path(), {});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const std::vector<std::string> listing = ListLines(run.out);
  const auto rows = Rendered(f.dir, ReadWhole(html));
  ASSERT_EQ(rows.size(), listing.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"scripts", "0"}));

  int reformats = 0, markup = 0, decoded = 0;
  for (std::size_t r = 0; r < listing.size(); ++r) {
    const std::string& line = listing[r];
    const auto& row = rows[r + 1];
    ASSERT_EQ(row.size(), 6u) << line;
    EXPECT_EQ(row[1], "2") << line;  // a number and the line: no cell broken out of
    EXPECT_EQ(row[2], DisplayUtf8(line));
    EXPECT_EQ(row[3], Css(LineColourRole(ColorRule::Single, line))) << line;
    if (line.rfind("RN- ", 0) == 0) {
      ++reformats;
      EXPECT_EQ(row[4], Marks({"T", " ", " S", "A"}));
      EXPECT_EQ(row[5], TintCss(ColourRole::kNew));
    } else if (line.rfind("RO- ", 0) == 0) {
      EXPECT_EQ(row[4], Marks({"t", "s", "a"}));
      EXPECT_EQ(row[5], TintCss(ColourRole::kOld));
    } else if (line.rfind("I - x <script>", 0) == 0 || line.rfind("D - </td><td>y", 0) == 0) {
      ++markup;
      EXPECT_FALSE(row[4].empty()) << line;  // a paired change: marked too
    } else if (line.rfind("I - caf", 0) == 0) {
      // Decoded as the viewer decodes it: the Latin-1 byte is one character.
      EXPECT_EQ(row[2].substr(0, 9), "I - caf\xc3\xa9");
      EXPECT_EQ(row[4], "\xc3\xa9");
      ++decoded;
    } else if (line.rfind("I - \xe2\x82\xac", 0) == 0) {
      EXPECT_EQ(row[4], "1");
      ++decoded;
    }
  }
  EXPECT_EQ(reformats, 1);
  EXPECT_EQ(markup, 2);
  EXPECT_EQ(decoded, 2);
}

TEST(HtmlInBrowser, SideBySideListingHasTwoColumnsInTheirColours) {
  Files f;
  const std::string html = f.dir.Path() + "/split.html";
  const std::string list2 = f.dir.Path() + "/list2.txt";
  const Outcome run = RunProgram({"--batch", "--type", "Long", "--opts", "Icas Lorl Sbsl", "--list2", list2,
                                  "--html", html, f.newName, f.oldName},
                                 f.dir.Path(), {});
  ASSERT_EQ(run.exitCode, 1) << run.Describe();
  const std::vector<std::string> left = ListLines(run.out), right = ListLines(ReadWhole(list2));
  ASSERT_EQ(left.size(), right.size());
  const auto rows = Rendered(f.dir, ReadWhole(html));
  ASSERT_EQ(rows.size(), left.size() + 1);
  bool reformat = false;
  for (std::size_t r = 0; r < left.size(); ++r) {
    const auto& row = rows[r + 1];
    ASSERT_EQ(row.size(), 10u) << left[r];
    EXPECT_EQ(row[1], "4");
    EXPECT_EQ(row[2], DisplayUtf8(left[r]));
    EXPECT_EQ(row[3], Css(LineColourRole(ColorRule::Left, left[r]))) << left[r];
    EXPECT_EQ(row[6], DisplayUtf8(right[r]));
    EXPECT_EQ(row[7], Css(LineColourRole(ColorRule::Right, right[r]))) << right[r];
    if (left[r].rfind("RN- ", 0) == 0) {
      reformat = true;
      EXPECT_EQ(row[4], Marks({"T", " ", " S", "A"}));
      EXPECT_EQ(row[8], Marks({"t", "s", "a"}));
    }
  }
  EXPECT_TRUE(reformat);
}

}  // namespace
}  // namespace lintrova::test
