/*
 * Colours a listing line in two steps, first from its text to a role and then from the role to
 * RGB; no state is kept between calls.
 */
#include "listing/line_colours.h"

namespace lintrova {

namespace {

// substr stops at the line's end, so a line shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

}  // namespace

ColourRole LineColourRole(ColorRule rule, std::string_view line) {
  if (const ChangeFlag* flag = FindChangeFlag(line)) {
    const ColourRole role = rule == ColorRule::Single ? flag->Single : rule == ColorRule::Left ? flag->Left : flag->Right;
    // A flag that is plain in this view still goes on to the heading tests.
    if (role != ColourRole::kPlain) return role;
  }
  if (StartsWith(line, "New File =") || StartsWith(line, "Lintrova ")) return ColourRole::kNew;
  if (StartsWith(line, "Old File =")) return ColourRole::kOld;
  return ColourRole::kPlain;
}

Rgb RoleRgb(ColourRole role) {
  switch (role) {
    case ColourRole::kNew: return {0, 0, 255};
    case ColourRole::kOld: return {255, 0, 0};
    case ColourRole::kNewReformat: return {0, 128, 128};
    case ColourRole::kOldReformat: return {128, 0, 0};
    case ColourRole::kMarker: return {128, 0, 128};
    case ColourRole::kPlain: break;
  }
  return {0, 0, 0};
}

Rgb HighlightTint(Rgb line, Rgb background) {
  constexpr int kShare = 64;  // of 256
  // The weights sum to 256, so results stay within 0 to 255: blue on white gives 191, 191, 255.
  auto mix = [](int b, int l) { return static_cast<uint8_t>((b * (256 - kShare) + l * kShare) / 256); };
  return {mix(background.Red, line.Red), mix(background.Green, line.Green), mix(background.Blue, line.Blue)};
}

}  // namespace lintrova
