// A small RTF writer: one paragraph per line in a fixed-pitch font, each in
// its own colour. Listing text is escaped so that no line can inject control
// words.
#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "listing/char_diff.h"

class QIODevice;

namespace lintrova::ui {

// A document of coloured lines, produced on demand.
class ColorLines {
 public:
  virtual ~ColorLines() = default;
  virtual std::size_t Count() const = 0;
  // Replaces out with line i's bytes.
  virtual void Line(std::size_t i, std::string& out) const = 0;
  virtual QColor Color(std::size_t i) const = 0;
  // The changed characters of line i (byte offsets into its bytes), shown
  // on a tint of its colour; a document without them has none.
  virtual bool HasHighlights() const { return false; }
  virtual std::vector<TextStretch> Highlights(std::size_t) const { return {}; }
};

// Appends text to out with "\", "{", "}" escaped and control characters
// written as \'hh. A line of valid UTF-8 writes its other characters as
// \uN?; any other line writes bytes of 128 and above as \'hh, which readers
// take in the document's code page.
void AppendRtfText(std::string& out, std::string_view text);
// The same for a piece of a line that is (utf8) or is not valid UTF-8.
void AppendRtfText(std::string& out, std::string_view text, bool utf8);

// Writes the whole document; false when the device refused a write.
bool WriteRtf(const ColorLines& lines, QIODevice& device);

}  // namespace lintrova::ui
