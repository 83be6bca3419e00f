/*
 * Turns a ColorLines source into an RTF document held in a byte buffer. WriteRtf asks for each
 * line's colour twice: once to fill the ColorTable, and again to pick the table index while
 * writing the text. Both passes must therefore see the same colours. Text goes through
 * AppendRtfText, and Flush empties the buffer to the device whenever it passes 64 KiB, so a false
 * result can leave part of the document written.
 */
#include "ui/rtf_writer.h"

#include <QIODevice>
#include <cstdio>
#include <vector>

namespace lintrova::ui {

namespace {

// The colour table: index 0 is the default ("auto") entry, so a used colour
// k is \cf(k+1).
class ColorTable {
 public:
  // Adds the colour when it is new, so the first distinct colour gets 1 and a repeat gets its
  // earlier index.
  int IndexOf(QRgb rgb) {
    for (std::size_t k = 0; k < colors_.size(); ++k)
      if (colors_[k] == rgb) return static_cast<int>(k) + 1;
    colors_.push_back(rgb);
    return static_cast<int>(colors_.size());
  }
  int Find(QRgb rgb) const {
    for (std::size_t k = 0; k < colors_.size(); ++k)
      if (colors_[k] == rgb) return static_cast<int>(k) + 1;
    // 0 selects the default entry, for a colour the first pass did not register.
    return 0;
  }
  std::string Text() const {
    std::string out = "{\\colortbl ;";
    char buf[64];
    for (QRgb c : colors_) {
      std::snprintf(buf, sizeof buf, "\\red%d\\green%d\\blue%d;", qRed(c), qGreen(c), qBlue(c));
      out += buf;
    }
    out += "}\r\n";
    return out;
  }

 private:
  std::vector<QRgb> colors_;
};

bool Flush(QIODevice& device, std::string& buffer) {
  const bool ok = device.write(buffer.data(), static_cast<qint64>(buffer.size())) ==
                  static_cast<qint64>(buffer.size());
  // Cleared even after a short write, so a failed buffer cannot be retried.
  buffer.clear();
  return ok;
}

}  // namespace

void AppendRtfText(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    // Unsigned, because a signed char would make bytes from 128 up negative and the shift below
    // would index outside kHex. Byte 0xE9 gives digits 14 and 9, written as \'e9.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '{' || ch == '}') {
      out += '\\';
      out += ch;
    } else if (b >= 128 || b < 32) {
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
}

bool WriteRtf(const ColorLines& lines, QIODevice& device) {
  // A first pass finds the colours used, since the table precedes the text.
  ColorTable table;
  const std::size_t count = lines.Count();
  for (std::size_t i = 0; i < count; ++i) table.IndexOf(lines.Color(i).rgb());

  std::string buffer =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
      "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n";
  buffer += table.Text();
  buffer += "\\pard\\plain\\f0\\fs16";
  // No table index is -1, so the first line gets a colour word.
  int current = -1;
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    const int cf = table.Find(lines.Color(i).rgb());
    if (cf != current) {
      // The blank ends the control word; the text follows as it stands.
      buffer += "\\cf" + std::to_string(cf) + ' ';
      current = cf;
    }
    lines.Line(i, line);
    AppendRtfText(buffer, line);
    buffer += "\\par\r\n";
    if (buffer.size() > (1 << 16) && !Flush(device, buffer)) return false;
  }
  buffer += "}\r\n";
  return Flush(device, buffer);
}

}  // namespace lintrova::ui
