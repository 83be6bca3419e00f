/*
 * Turns a finished listing into one self-contained HTML page: names, legend, links to the changes,
 * then the listing as tables. Text is collected in a buffer that goes to the caller's write
 * function in pieces, and a failed write is remembered until the end. The links and the table rows
 * are built in separate passes that must agree on where a run of changes starts. Line text passes
 * through one escaping routine, which also sets the marks around differing characters.
 */
#include "listing/html_listing.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "listing/change_flags.h"
#include "listing/changed_pairs.h"
#include "listing/display_text.h"
#include "listing/line_colours.h"

namespace lintrova {

namespace {

// The buffer is tested between whole rows and links, so a piece can be somewhat longer than these
// 65536 bytes.
constexpr std::size_t kFlushAt = 1 << 16;

// The pre rule keeps the blanks that align a listing line, tr:target outlines the row a link
// jumped to, and the mark rule keeps the line's own text colour inside a highlight.
constexpr std::string_view kStyle =
    "body{margin:1em;background:#fff;color:#000;font-family:sans-serif}"
    "h1{font-size:1.2em;color:#000080}h2{font-size:1.05em;margin-top:1.2em}"
    "table.listing,table.legend,ol.changes,.files{font-family:\"Courier New\",monospace;font-size:10pt}"
    "table.listing{border-collapse:collapse}"
    "table.listing td{white-space:pre;padding:0 1ch 0 0;vertical-align:top;line-height:1.25}"
    "table.listing th{text-align:left;font-weight:normal;color:#000080;background:#f0f0f0;padding:0 1ch 0 0}"
    "td.ref{color:#808080;text-align:right;padding-right:2ch}"
    "table.listing tr:target td{outline:1px dotted #808080}"
    "div.columns{display:flex;gap:2em;align-items:flex-start}"
    "ol.changes{padding-left:4em}ol.changes span{white-space:pre}"
    "table.legend td{padding:0 1em 0 0}"
    "mark{color:inherit}";

// The CSS class of a colour role; the plain role has none.
std::string_view RoleClass(ColourRole role) {
  switch (role) {
    case ColourRole::kNew: return "cn";
    case ColourRole::kOld: return "co";
    case ColourRole::kNewReformat: return "crn";
    case ColourRole::kOldReformat: return "cro";
    case ColourRole::kMarker: return "cm";
    case ColourRole::kPlain: break;
  }
  // Callers take the empty name as a sign to leave out the class attribute.
  return {};
}

std::string Hex(Rgb c) {
  // Room for '#', six hex digits and the closing NUL, as in "#000080".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.Red, c.Green, c.Blue);
  return buf;
}

// The role colours and, for the changed characters, their tints on white.
std::string RoleStyles() {
  std::string css;
  for (ColourRole role : {ColourRole::kNew, ColourRole::kOld, ColourRole::kNewReformat, ColourRole::kOldReformat,
                          ColourRole::kMarker}) {
    const std::string cls(RoleClass(role));
    css += "." + cls + "{color:" + Hex(RoleRgb(role)) + "}";
    css += "." + cls + " mark{background:" + Hex(HighlightTint(RoleRgb(role), {255, 255, 255})) + "}";
  }
  // For marks in plain lines. A rule such as ".cn mark" is more specific and still wins, although
  // this one comes later.
  css += "mark{background:" + Hex(HighlightTint({0, 0, 0}, {255, 255, 255})) + "}";
  return css;
}

void AppendCodePoint(std::string& out, char32_t c) {
  switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: break;
  }
  // C0, DEL and C1 controls show as the listing shows a control character.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = '.';
  AppendUtf8(out, c);
}

// The character at i of a text known to be valid UTF-8 (utf8) or read as
// Latin-1; i moves past it.
char32_t NextCharacter(std::string_view text, bool utf8, std::size_t& i) {
  if (!utf8) return static_cast<unsigned char>(text[i++]);
  return NextUtf8Character(text, i);
}

// A listing line as character data, the stretches (byte offsets into the
// line) in <mark>.
void AppendLine(std::string& out, std::string_view line, const std::vector<TextStretch>& stretches) {
  // Judged on the whole line, as DiffFields does for its stretches, so both see the same character
  // boundaries.
  const bool utf8 = IsValidUtf8(line);
  std::size_t k = 0;
  bool open = false;
  for (std::size_t i = 0; i < line.size();) {
    // Stretches must be in rising order and apart, as only the current one is tested. With [6, 8)
    // the mark opens before byte 6 and closes once i reaches 8.
    if (!open && k < stretches.size() && i >= stretches[k].Begin) {
      out += "<mark>";
      open = true;
    }
    AppendCodePoint(out, NextCharacter(line, utf8, i));
    if (open && i >= stretches[k].End) {
      out += "</mark>";
      open = false;
      ++k;
    }
  }
  // Closes a mark whose stretch reaches beyond the end of the line.
  if (open) out += "</mark>";
}

bool IsChange(std::string_view line) {
  const ChangeFlag* flag = FindChangeFlag(line);
  return flag != nullptr && flag->Kind != FlagKind::kMatched && flag->Kind != FlagKind::kMarker;
}

std::string_view LineAt(const MemoryResultList* list, std::size_t r) {
  // A missing list or a row past the end reads as an empty line, so lists of unequal length can be
  // walked together.
  return list && r < list->Count() ? list->Line(r) : std::string_view();
}

// Builds a page for one call of Write. It keeps references to the source and the write function,
// so both must outlive it.
class Page {
 public:
  Page(const HtmlListingSource& s, const std::function<bool(std::string_view)>& write) : s_(s), write_(write) {}

  bool Write() {
    out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing in the page may run or load, whatever a line holds.
    out_ += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
    out_ += "<meta name=\"generator\" content=\"Lintrova\">\n<title>";
    AppendHtmlText(out_, s_.Title);
    out_ += "</title>\n<style>";
    out_ += kStyle;
    out_ += RoleStyles();
    out_ += "</style>\n</head>\n<body>\n<h1>";
    AppendHtmlText(out_, s_.Title);
    out_ += "</h1>\n<p class=\"files\"><span class=\"cn\">New File = ";
    AppendHtmlText(out_, s_.NewName);
    out_ += "</span><br>\n<span class=\"co\">Old File = ";
    AppendHtmlText(out_, s_.OldName);
    out_ += "</span></p>\n";
    Legend();
    // The two lists of a line-list listing are not level, so each gets its own table and change
    // list. The prefixes n and o keep the row ids apart: row 5 is n5 in one and o5 in the other.
    if (s_.List2 && s_.LineList) {
      Changes("Changes in the New file", s_.List1, nullptr, ColorRule::Left, "n");
      Changes("Changes in the Old file", s_.List2, nullptr, ColorRule::Right, "o");
      out_ += "<h2>Listing</h2>\n<div class=\"columns\">\n<div>\n";
      // No list stands beside this one, but the other is still passed as the place to look up
      // partners for the highlights.
      Table(s_.List1, nullptr, ColorRule::Left, "n", "New File", s_.List2);
      out_ += "</div>\n<div>\n";
      Table(s_.List2, nullptr, ColorRule::Right, "o", "Old File", s_.List1);
      out_ += "</div>\n</div>\n";
    } else {
      // One table serves both remaining cases: two level lists side by side, or a single list when
      // List2 is null.
      Changes("Changes", s_.List1, s_.List2, s_.List2 ? ColorRule::Left : ColorRule::Single, "c");
      out_ += "<h2>Listing</h2>\n";
      Table(s_.List1, s_.List2, s_.List2 ? ColorRule::Left : ColorRule::Single, "c",
            s_.List2 ? "New File" : "Listing", s_.List2);
    }
    out_ += "</body>\n</html>\n";
    return Flush();
  }

 private:
  bool Flush() {
    // After a failed write ok_ stays false and write is not called again. The buffer is emptied
    // even so, which keeps the rest of the page from piling up in memory.
    if (ok_ && !out_.empty()) ok_ = write_(out_);
    out_.clear();
    return ok_;
  }
  void Check() {
    if (out_.size() > kFlushAt) Flush();
  }

  void Legend() {
    out_ += "<h2>Legend</h2>\n<table class=\"legend\">\n";
    for (const ChangeFlag& f : kChangeFlags) {
      if (f.Meaning.empty()) continue;
      // Leaves the first cell open; the label and the closing tags follow here.
      LegendRow(RoleClass(f.Legend));
      AppendHtmlText(out_, f.Label);
      out_ += "</td><td>";
      AppendHtmlText(out_, f.Meaning);
      out_ += "</td></tr>\n";
    }
    out_ += "<tr><td class=\"cn\"><mark>abc</mark></td><td>Characters that differ between the two lines of a pair "
            "(a reformatted pair, or an inserted line listed with the deleted line it was paired with).</td></tr>\n";
    out_ += "</table>\n";
  }

  void LegendRow(std::string_view cls) {
    out_ += "<tr><td";
    if (!cls.empty()) out_ += " class=\"" + std::string(cls) + "\"";
    out_ += ">";
  }

  // The number and text cells of row r of one side; empty cells past its
  // end. pairs: the other list of a side-by-side or line-list listing.
  void Side(const MemoryResultList* list, const MemoryResultList* pairs, ColorRule rule, std::size_t r) {
    if (!list || r >= list->Count()) {
      out_ += "<td class=\"ref\"></td><td></td>";
      return;
    }
    const std::string_view line = list->Line(r);
    out_ += "<td class=\"ref\">" + std::to_string(r + 1) + "</td><td";
    const std::string_view cls = RoleClass(LineColourRole(rule, line));
    if (!cls.empty()) out_ += " class=\"" + std::string(cls) + "\"";
    out_ += ">";
    AppendLine(out_, line,
               s_.Highlights ? RowStretches(rule, *list, pairs, r, s_.FullSource, !s_.LineList)
                             : std::vector<TextStretch>());
    out_ += "</td>";
  }

  // The rows of list (with the opposite list beside it, when given).
  void Table(const MemoryResultList* list, const MemoryResultList* opposite, ColorRule rule, const char* id,
             const char* heading, const MemoryResultList* pairs) {
    // The longer list sets the row count; Side fills the shorter one up with empty cells.
    const std::size_t rows = std::max(ListCountOf(list), ListCountOf(opposite));
    out_ += "<table class=\"listing\">\n<thead><tr><th class=\"ref\">Row</th><th>";
    out_ += heading;
    if (opposite) out_ += "</th><th class=\"ref\">Row</th><th>Old File";
    out_ += "</th></tr></thead>\n<tbody>\n";
    bool inChange = false;
    for (std::size_t r = 0; r < rows; ++r) {
      const bool change = IsChange(LineAt(list, r)) || IsChange(LineAt(opposite, r));
      out_ += "<tr";
      // The first row of a run gets the id that Changes links to, so both must test for a run
      // alike. Changed rows 4, 5, 6 and 9 give c4 and c9.
      if (change && !inChange) out_ += " id=\"" + std::string(id) + std::to_string(r + 1) + "\"";
      inChange = change;
      out_ += ">";
      Side(list, pairs, rule, r);
      // The sides swap roles here: the left list is now the one searched for partners.
      if (opposite) Side(opposite, list, ColorRule::Right, r);
      out_ += "</tr>\n";
      Check();
    }
    out_ += "</tbody>\n</table>\n";
  }

  // Links to the first row of each run of changed rows; rule colours list,
  // the rows of opposite are an Old side's.
  void Changes(const char* heading, const MemoryResultList* list, const MemoryResultList* opposite, ColorRule rule,
               const char* id) {
    out_ += "<h2>";
    out_ += heading;
    out_ += "</h2>\n";
    const std::size_t rows = std::max(ListCountOf(list), ListCountOf(opposite));
    bool inChange = false, any = false;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string_view left = LineAt(list, r), right = LineAt(opposite, r);
      const bool change = IsChange(left) || IsChange(right);
      if (change && !inChange) {
        // Opened at the first change, so that a listing without one gets the closing paragraph
        // instead of an empty list.
        if (!any) out_ += "<ol class=\"changes\">\n";
        any = true;
        // When both sides of the row changed, the New line stands for the run; an Old line is
        // shown under the Right rule, in its own side's colour.
        const bool useLeft = IsChange(left);
        const std::string_view line = useLeft ? left : right;
        const std::string row = std::to_string(r + 1);
        out_ += "<li><a href=\"#" + std::string(id) + row + "\">Row " + row + "</a> <span";
        const std::string_view cls = RoleClass(LineColourRole(useLeft ? rule : ColorRule::Right, line));
        if (!cls.empty()) out_ += " class=\"" + std::string(cls) + "\"";
        out_ += ">";
        // The flag and the text, without the blanks that pad it.
        const std::string label = std::string(line.substr(0, kTextFieldStart)) +
                                  std::string(ReportTextField(line, s_.FullSource));
        AppendLine(out_, label, {});
        out_ += "</span></li>\n";
        Check();
      }
      // Kept across rows, so inserts followed directly by deletes count as one run with one link.
      inChange = change;
    }
    out_ += any ? "</ol>\n" : "<p>No changes.</p>\n";
  }

  static std::size_t ListCountOf(const MemoryResultList* list) { return list ? list->Count() : 0; }

  const HtmlListingSource& s_;
  const std::function<bool(std::string_view)>& write_;
  std::string out_;
  bool ok_ = true;
};

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) { AppendLine(out, text, {}); }

bool IsHtmlName(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // The dot must belong to the last path part: "out.html/report" has no extension of its own.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  std::string ext(name.substr(dot));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // Compared after ASCII lower-casing, so "Report.HTM" counts too.
  return ext == ".html" || ext == ".htm";
}

// False as soon as one write has failed. The view given to write points into a buffer that is
// cleared right after, so write must use or copy it during the call.
bool WriteHtmlListing(const HtmlListingSource& source, const std::function<bool(std::string_view)>& write) {
  return Page(source, write).Write();
}

}  // namespace lintrova
