// The colour a view shows a listing line in, without Qt, so that the window
// and the HTML export colour every line alike: the role of the line's flag
// in that view (the change-flag table), else the heading rules.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/change_flags.h"

namespace lintrova {

// Which colour table a list uses: the single list's, or the left (New) or
// right (Old) list of a side-by-side or line-list listing.
enum class ColorRule { Single, Left, Right };

// kPlain: the line is black.
ColourRole LineColourRole(ColorRule rule, std::string_view line);

struct Rgb {
  uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// New blue, Old red, reformatted New teal, reformatted Old maroon, marker
// purple; black for kPlain.
Rgb RoleRgb(ColourRole role);

// The background of a line's changed characters: a quarter of the line's
// colour mixed into the row's background, so the text keeps its colour and
// stays legible.
Rgb HighlightTint(Rgb line, Rgb background);

}  // namespace lintrova
