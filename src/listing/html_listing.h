// A listing as one self-contained HTML5 page: inline CSS, no scripts, no
// outside resources. The headings, a legend, links to each change, and the
// listing in a monospace table coloured as the viewers colour it, with the
// changed characters of each pair marked. Every line is decoded as the
// viewers decode it and every character escaped, so no listing text can
// inject markup.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/compare_host.h"

namespace lintrova {

struct HtmlListingSource {
  std::string Title;  // the page's heading; bytes, decoded as a listing line is
  std::string NewName, OldName;
  const MemoryResultList* List1 = nullptr;
  // The Old side of a side-by-side listing (rows level with List1's), or of
  // a line-list listing (not level); null for a single listing.
  const MemoryResultList* List2 = nullptr;
  bool LineList = false;
  bool FullSource = false;  // lines without reference fields
  bool Highlights = true;   // mark the changed characters of pairs
};

// Writes the page in pieces; stops and returns false as soon as write does.
bool WriteHtmlListing(const HtmlListingSource& source, const std::function<bool(std::string_view)>& write);

// Appends text as HTML character data: UTF-8 when valid, else Latin-1;
// markup characters and quotes as references; control characters as the
// listing shows them, a dot.
void AppendHtmlText(std::string& out, std::string_view text);

// True when the name ends in ".html" or ".htm", in any letter case.
bool IsHtmlName(std::string_view name);

}  // namespace lintrova
