// The change flags that open a listing line: what each means, which result
// list a side-by-side or line-list listing puts it in, and the colour each
// viewer shows it in. Routing, the viewers' colours and change navigation,
// the legend, and the saved and printed colours all read this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lintrova {

enum class FlagKind : uint8_t {
  kMatched,              // equal in both files, in sequence
  kInserted,             // only in the New file, in sequence
  kDeleted,              // only in the Old file, in sequence
  kInsertedMoved,        // matched, but out of sequence (New side)
  kDeletedMoved,         // matched, but out of sequence (Old side)
  kReformattedNew,       // same content as an Old line, other layout
  kReformattedOld,       // same content as a New line, other layout
  kDuplicateNew,         // line-list compare: a repeated New text
  kDuplicateOld,         // line-list compare: a repeated Old text
  kDuplicateReformatted, // line-list compare: a repeated reformatted text
  kMarker,               // a line of asterisks the listing writes between parts
};

// Where a flagged line goes when the listing fills two lists.
enum class FlagList : uint8_t {
  kBoth,        // both lists, level with each other (a line-list listing: its side's list)
  kNew,         // the New list
  kOld,         // the Old list
  kNewPadded,   // the New list, with a blank line kept level in the Old one
  kSide,        // the list of the side being listed
  kNone,        // neither
};

// A flag's colour in a view. The window maps each role to its colour:
// New blue, Old red, reformatted New teal, reformatted Old maroon, marker
// purple; kPlain leaves the line to the heading colours.
enum class ColourRole : uint8_t { kPlain, kNew, kOld, kNewReformat, kOldReformat, kMarker };

// Change navigation: which rows are a change of which side, and which end
// a run of changes.
enum class FlagStep : uint8_t { kBreak, kInsert, kDelete, kOther };

struct ChangeFlag {
  std::string_view Flag;  // the line's first three characters
  FlagKind Kind;
  FlagList List;
  FlagStep Step;
  ColourRole Single;  // the single-list view
  ColourRole Left;    // the New list beside the Old one
  ColourRole Right;   // the Old list beside the New one
  ColourRole Legend;  // the legend window (kPlain: no colour of its own)
  std::string_view Label;    // the legend's name of the flag
  std::string_view Meaning;  // the legend's text; empty: not in the legend
};

namespace flag_table {
using enum ColourRole;
inline constexpr std::array<ChangeFlag, 11> kChangeFlags{{
    {"   ", FlagKind::kMatched, FlagList::kBoth, FlagStep::kBreak, kPlain, kPlain, kPlain, kPlain, "Blank ",
     "Matched line. Both new and old file lines compare equal. "},
    {"I -", FlagKind::kInserted, FlagList::kNew, FlagStep::kInsert, kNew, kNew, kPlain, kNew, "I -",
     "Inserted line in new file.  Absent (sequentially) from old file."},
    {"D -", FlagKind::kDeleted, FlagList::kOld, FlagStep::kDelete, kOld, kPlain, kOld, kOld, "D -",
     "Deleted line from old file.  Absent (sequentially ) from new file."},
    {"IM-", FlagKind::kInsertedMoved, FlagList::kNew, FlagStep::kInsert, kNew, kNew, kPlain, kNew, "IM-",
     "Inserted new file moved line.  Matched but out of sequence."},
    {"DM-", FlagKind::kDeletedMoved, FlagList::kOld, FlagStep::kDelete, kOld, kPlain, kOld, kOld, "DM-",
     "Deleted old file moved line.  Matched but out of sequence."},
    {"RN-", FlagKind::kReformattedNew, FlagList::kNewPadded, FlagStep::kInsert, kNew, kNewReformat, kPlain, kNew,
     "RN-", "Reformatted new file line.  Same data content as old line."},
    {"RO-", FlagKind::kReformattedOld, FlagList::kOld, FlagStep::kDelete, kOld, kPlain, kOldReformat, kOld, "RO-",
     "Reformatted old file line.  Same data content as new line."},
    // A duplicate shows beside the other file's lines in the other side's
    // colour, so that it stands out among them.
    {"XN-", FlagKind::kDuplicateNew, FlagList::kNew, FlagStep::kOther, kPlain, kOld, kPlain, kNew, "XN-",
     "Duplicate New Line in Clnc (Compare Line Lists) Option."},
    {"XO-", FlagKind::kDuplicateOld, FlagList::kOld, FlagStep::kOther, kPlain, kPlain, kNew, kOld, "XO-",
     "Duplicate Old Line in Clnc (Compare Line Lists) Option."},
    {"XR-", FlagKind::kDuplicateReformatted, FlagList::kSide, FlagStep::kOther, kPlain, kNewReformat, kOldReformat,
     kNew, "XR-", "Duplicate Refm New/Old Line in (Compare Line Lists) Option."},
    {"***", FlagKind::kMarker, FlagList::kNone, FlagStep::kOther, kPlain, kMarker, kMarker, kPlain, "***", ""},
}};
}  // namespace flag_table
using flag_table::kChangeFlags;

// The flag `line` opens with, or nullptr.
constexpr const ChangeFlag* FindChangeFlag(std::string_view line) {
  if (line.size() < 3) return nullptr;
  const std::string_view head = line.substr(0, 3);
  for (const ChangeFlag& f : kChangeFlags)
    if (f.Flag == head) return &f;
  return nullptr;
}

}  // namespace lintrova
