#include "ui/rtf_writer.h"

#include <QIODevice>
#include <cstdio>
#include <vector>

#include "listing/display_text.h"
#include "ui/result_model.h"

namespace lintrova::ui {

namespace {

// The colour table: index 0 is the default ("auto") entry, so a used colour
// k is \cf(k+1).
class ColorTable {
 public:
  int IndexOf(QRgb rgb) {
    for (std::size_t k = 0; k < colors_.size(); ++k)
      if (colors_[k] == rgb) return static_cast<int>(k) + 1;
    colors_.push_back(rgb);
    return static_cast<int>(colors_.size());
  }
  std::vector<QRgb> Colors() const { return colors_; }
  int Find(QRgb rgb) const {
    for (std::size_t k = 0; k < colors_.size(); ++k)
      if (colors_[k] == rgb) return static_cast<int>(k) + 1;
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

// \uN takes a signed 16-bit number, one UTF-16 unit; a character above
// U+FFFF is written as its surrogate pair. Each is followed by the one
// fallback character (\uc1, the default) that readers without Unicode show.
void AppendRtfUnit(std::string& out, unsigned unit) {
  out += "\\u";
  out += std::to_string(unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit));
  out += '?';
}

void AppendRtfUnicode(std::string& out, char32_t cp) {
  if (cp <= 0xFFFF) {
    AppendRtfUnit(out, cp);
    return;
  }
  cp -= 0x10000;
  AppendRtfUnit(out, 0xD800 + (cp >> 10));
  AppendRtfUnit(out, 0xDC00 + (cp & 0x3FF));
}

}  // namespace

void AppendRtfText(std::string& out, std::string_view text) { AppendRtfText(out, text, IsValidUtf8(text)); }

void AppendRtfText(std::string& out, std::string_view text, bool utf8) {
  static const char kHex[] = "0123456789abcdef";
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = s[i];
    if (b == '\\' || b == '{' || b == '}') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (utf8 && b >= 128) {
      std::size_t next = i;
      AppendRtfUnicode(out, NextUtf8Character(text, next));
      i = next - 1;  // the loop steps past the character's last byte
    } else if (b >= 128 || b < 32) {
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += static_cast<char>(b);
    }
  }
}

bool WriteRtf(const ColorLines& lines, QIODevice& device) {
  // A first pass finds the colours used, since the table precedes the text.
  ColorTable table;
  const std::size_t count = lines.Count();
  for (std::size_t i = 0; i < count; ++i) table.IndexOf(lines.Color(i).rgb());
  // Changed characters lie on a tint of their line's colour on white.
  auto tintOf = [](QRgb rgb) { return HighlightTint(QColor(rgb), QColor(Qt::white)).rgb(); };
  if (lines.HasHighlights())
    for (QRgb rgb : table.Colors()) table.IndexOf(tintOf(rgb));

  std::string buffer =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
      "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n";
  buffer += table.Text();
  buffer += "\\pard\\plain\\f0\\fs16";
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
    const std::vector<TextStretch> stretches = lines.Highlights(i);
    if (stretches.empty()) {
      AppendRtfText(buffer, line);
    } else {
      // Cut into pieces, the line is still read as a whole line is.
      const bool utf8 = IsValidUtf8(line);
      const std::string highlight = "{\\highlight" + std::to_string(table.Find(tintOf(lines.Color(i).rgb()))) + ' ';
      const std::string_view text = line;
      std::size_t at = 0;
      for (const TextStretch& s : stretches) {
        AppendRtfText(buffer, text.substr(at, s.Begin - at), utf8);
        buffer += highlight;
        AppendRtfText(buffer, text.substr(s.Begin, s.End - s.Begin), utf8);
        buffer += '}';
        at = s.End;
      }
      AppendRtfText(buffer, text.substr(at), utf8);
    }
    buffer += "\\par\r\n";
    if (buffer.size() > (1 << 16) && !Flush(device, buffer)) return false;
  }
  buffer += "}\r\n";
  return Flush(device, buffer);
}

}  // namespace lintrova::ui
