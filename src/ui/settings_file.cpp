/*
 * Loads the settings from an INI-style text file into a MainSettings and writes them back. On
 * loading, LoadSettingsFile reads a bounded number of bytes, ReadIniSection picks the key and
 * value pairs out of one section, and ApplySettingsLines passes them one at a time to ApplyLine,
 * which finds the field for the key. On saving, SettingsFileText builds the whole text first and
 * SaveSettingsFile puts it in place through a ReplacingFile. The key names are the link between
 * the two directions: a new setting needs the same spelling in kReadOrder, in ApplyLine or one of
 * its lookup functions, and in SettingsFileText.
 */
#include "ui/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>

#include "engine/dp_options.h"
#include "ui/save_file.h"

namespace lintrova::ui {

// ApplyOptionsUsed compares these with four-character tokens and looks up tokens starting with "d"
// only in kDpKeywords, so a keyword added here must have four characters and another first letter.
const QStringList kPreferenceKeywords = {"Icas", "Rovr", "Fmvl", "Xdpl", "Fscl", "Sbsl", "Lorl",
                                         "Noss", "Ieof", "Subc", "Xtab", "Ccol", "Clnc", "Pcmp"};
const QStringList kDpKeywords = [] {
  QStringList keywords;
  // Leaving out entry 0 shifts the positions by one: kDpKeywords[i] belongs to kDpOptions[i + 1].
  for (std::size_t i = 1; i < kDpOptions.size(); ++i)  // all but None
    keywords << QString::fromLatin1(kDpOptions[i].Keyword.data(), static_cast<qsizetype>(kDpOptions[i].Keyword.size()));
  return keywords;
}();

namespace {

// Characters kept of a "key=value" line, key included. A NewFileNm line thus keeps 80 characters
// of its value. "OptsUsed=" with all 14 preferences and one DP keyword takes 9 + 15 * 4 + 14 = 83,
// so it still fits.
constexpr int kLineLimit = 90;
constexpr int kHistoryRestored = 4;

// Keys in the order the reader tries them; the first prefix match decides.
const QStringList kReadOrder = {
    "Top",        "Left",       "NewFileNm",  "NFCombo0",   "NFCombo1",   "NFCombo2",  "NFCombo3",
    "OldFileNm",  "OFCombo0",   "OFCombo1",   "OFCombo2",   "OFCombo3",   "ListType",  "SubC",
    "XTab",       "ViewResults", "TurnOffHint", "VLTop1",   "VLTop2",     "VLLeft1",   "VLLeft2",
    "VLHt1",      "VLHt2",      "VLWide1",    "VLWide2",    "OutFn",      "SpSplit",   "Pr1FontSz",
    "Pr2FontSz",  "LBx1FontSz", "LBx2FontSz", "DpEdUdc",    "UdcYN",      "CmpStCol",  "CmpStopCol",
    "PartNewTop", "PartOldTop", "PartNewBtm", "PartOldBtm", "OptsUsed",   "SetLines",  "ChrHilite"};

// Position rule of the history keys: replace an existing item, append at the
// next free position, ignore anything further on.
void SetHistoryItem(QStringList& history, int position, const QString& value) {
  // Depends on the keys arriving in ascending order: with one item held, position 1 appends, but
  // position 3 is dropped even if position 2 turns up later.
  if (position < history.size())
    history[position] = value;
  else if (position == history.size())
    history.append(value);
}

// Turns an OptsUsed line into DpIndex and CheckedPreferences and adds each recognised keyword, in
// its standard spelling, to summary. For "OptsUsed=Icas Xtab" the value starts at 9, so the tokens
// are read at 9 and 14. Unknown tokens are passed over. A single extra blank would shift all later
// tokens out of step.
void ApplyOptionsUsed(const QString& line, int valueStart, MainSettings& s, QString& summary) {
  // Only the DP choice is reset; preferences already in CheckedPreferences stay there.
  s.DpIndex = 0;
  const QString value = line.mid(valueStart);
  if (value.startsWith(QLatin1String("None"), Qt::CaseInsensitive)) return;
  // Tokens of four characters at every fifth position of the value.
  for (int pos = valueStart; pos < line.size(); pos += 5) {
    const QString token = line.mid(pos, 4);
    if (token.startsWith(QLatin1Char('d'), Qt::CaseInsensitive)) {
      for (int i = 0; i < kDpKeywords.size(); ++i) {
        if (token.compare(kDpKeywords[i], Qt::CaseInsensitive) == 0) {
          // Back to the numbering of kDpOptions, where 0 is None. With several DP tokens the last
          // one decides, while summary keeps them all.
          s.DpIndex = i + 1;
          summary += kDpKeywords[i] + QLatin1Char(' ');
          break;
        }
      }
    } else {
      for (const QString& keyword : kPreferenceKeywords) {
        if (token.compare(keyword, Qt::CaseInsensitive) == 0) {
          s.CheckedPreferences.insert(keyword);
          summary += keyword + QLatin1Char(' ');
          break;
        }
      }
    }
  }
}

// Points at the field for the key so that ApplyLine can assign it, or is null so that the next
// lookup is tried. ApplyLine cuts these values to four characters.
QString* ViewerText(ViewerSettings& v, const QString& key) {
  if (key == QLatin1String("VLTop1")) return &v.VLTop1;
  if (key == QLatin1String("VLTop2")) return &v.VLTop2;
  if (key == QLatin1String("VLLeft1")) return &v.VLLeft1;
  if (key == QLatin1String("VLLeft2")) return &v.VLLeft2;
  if (key == QLatin1String("VLHt1")) return &v.VLHt1;
  if (key == QLatin1String("VLHt2")) return &v.VLHt2;
  if (key == QLatin1String("VLWide1")) return &v.VLWide1;
  if (key == QLatin1String("VLWide2")) return &v.VLWide2;
  if (key == QLatin1String("SpSplit")) return &v.SpSplit;
  return nullptr;
}

// Kept apart from ViewerText because ApplyLine cuts these values to two characters.
QString* FontText(ViewerSettings& v, const QString& key) {
  if (key == QLatin1String("Pr1FontSz")) return &v.Pr1FontSz;
  if (key == QLatin1String("Pr2FontSz")) return &v.Pr2FontSz;
  if (key == QLatin1String("LBx1FontSz")) return &v.LBx1FontSz;
  if (key == QLatin1String("LBx2FontSz")) return &v.LBx2FontSz;
  return nullptr;
}

// Fields that take the value as it stands, with no cut beyond kLineLimit.
QString* PlainText(MainSettings& s, const QString& key) {
  if (key == QLatin1String("ListType")) return &s.ListType;
  if (key == QLatin1String("DpEdUdc")) return &s.DpEdUdc;
  if (key == QLatin1String("UdcYN")) return &s.UdcYN;
  if (key == QLatin1String("CmpStCol")) return &s.CmpStCol;
  if (key == QLatin1String("CmpStopCol")) return &s.CmpStopCol;
  if (key == QLatin1String("PartNewTop")) return &s.PartNewTop;
  if (key == QLatin1String("PartOldTop")) return &s.PartOldTop;
  if (key == QLatin1String("PartNewBtm")) return &s.PartNewBtm;
  if (key == QLatin1String("PartOldBtm")) return &s.PartOldBtm;
  if (key == QLatin1String("SetLines")) return &s.SetLines;
  return nullptr;
}

// Stores one "key=value" line in the field its key names. A line with an unknown key changes
// nothing.
void ApplyLine(const QString& line, MainSettings& s, QString& summary) {
  for (const QString& key : kReadOrder) {
    // With the "=" in the comparison a key matches only as a whole, in upper or lower case.
    if (!line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive)) continue;
    const int valueStart = static_cast<int>(key.size()) + 1;
    const QString value = line.mid(valueStart);
    if (key == QLatin1String("Top") || key == QLatin1String("Left")) {
      bool ok = false;
      const int number = value.toInt(&ok);
      // Text that is no whole number leaves the position as it was.
      if (ok) (key == QLatin1String("Top") ? s.Top : s.Left) = number;
    } else if (key == QLatin1String("NewFileNm")) {
      s.NewFileNm = value;
    } else if (key == QLatin1String("OldFileNm")) {
      s.OldFileNm = value;
    } else if (key.startsWith(QLatin1String("NFCombo")) || key.startsWith(QLatin1String("OFCombo"))) {
      // The last character of the key, 0 to 3, is the position in the history.
      SetHistoryItem(key.startsWith(QLatin1Char('N')) ? s.NewHistory : s.OldHistory,
                     key.back().digitValue(), value);
    } else if (key == QLatin1String("SubC")) {
      s.SubC = value.left(1);
    } else if (key == QLatin1String("XTab")) {
      s.XTab = value.left(1);
    } else if (key == QLatin1String("ViewResults")) {
      s.ViewResults = value.startsWith(QLatin1Char('1'));
    } else if (key == QLatin1String("TurnOffHint")) {
      s.TurnOffHint = value.startsWith(QLatin1Char('1'));
    } else if (key == QLatin1String("ChrHilite")) {
      // Highlights go off only for a value starting with "0", whereas the two flags above go on
      // only for "1".
      s.Viewer.CharHighlights = !value.startsWith(QLatin1Char('0'));
    } else if (key == QLatin1String("OutFn")) {
      s.Viewer.LastOutputName = value.left(149);
    } else if (key == QLatin1String("OptsUsed")) {
      ApplyOptionsUsed(line, valueStart, s, summary);
    } else if (QString* text = ViewerText(s.Viewer, key)) {
      *text = value.left(4);
    } else if (QString* font = FontText(s.Viewer, key)) {
      *font = value.left(2);
    } else if (QString* plain = PlainText(s, key)) {
      *plain = value;
    }
    return;
  }
}

// A value must stay on its line.
QString OneLine(QString value) {
  // Without this, a value such as "a\nTop=5" would be read back as a second setting. A "\r\n"
  // becomes two blanks.
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

}  // namespace

// Builds the name only; SaveSettingsFile creates the folder when it is needed. Without a usable
// XDG_CONFIG_HOME the result lies in ~/.config/lintrova/.
QString DefaultSettingsPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG base directory rules: a relative value is ignored.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/lintrova/") + kSettingsFileName;
}

// Returns the pairs in file order, duplicates included, so that a later line can override an
// earlier one. The section name is compared without regard to case.
std::vector<std::pair<QString, QString>> ReadIniSection(const QString& fileText, const QString& section) {
  std::vector<std::pair<QString, QString>> lines;
  bool inSection = false;
  bool seen = false;
  const QStringList rawLines = fileText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& raw : rawLines) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      if (seen) break;  // only the first section of that name counts
      // A header without "]" gives -1 and opens no section.
      const int close = line.indexOf(QLatin1Char(']'));
      inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
      seen = inSection;
      continue;
    }
    if (!inSection || line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    // The first "=" separates, so a value may contain more of them; a line without a key is
    // skipped.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    // An empty value counts as absent, so the field keeps what the caller had in it.
    if (key.isEmpty() || value.isEmpty()) continue;
    lines.emplace_back(key, value);
  }
  return lines;
}

// Applies the pairs in order, then brings the two derived fields into standard form. That last
// step also runs when the file has no OptsUsed or SubC line.
void ApplySettingsLines(const std::vector<std::pair<QString, QString>>& lines, MainSettings& s) {
  QString summary;
  for (const auto& [key, value] : lines) ApplyLine((key + QLatin1Char('=') + value).left(kLineLimit), s, summary);
  while (summary.endsWith(QLatin1Char(' '))) summary.chop(1);
  // Rebuilt from the recognised keywords only, so unknown tokens are not saved again. "None" is
  // the word ApplyOptionsUsed stops at.
  s.OptsUsed = summary.isEmpty() ? QStringLiteral("None") : summary;
  s.SubC = NormaliseSubcField(s.SubC);
}

// Produces the complete text, one section with "\r\n" line ends. Empty fields are written as
// "key=", which ReadIniSection skips.
QString SettingsFileText(const MainSettings& s) {
  QString text;
  QTextStream out(&text);
  auto put = [&out](const QString& key, const QString& value) { out << key << '=' << OneLine(value) << "\r\n"; };
  out << '[' << kSettingsSection << "]\r\n";
  put("Top", QString::number(s.Top.value_or(175)));
  put("Left", QString::number(s.Left.value_or(347)));
  put("NewFileNm", s.NewFileNm);
  // Ascending numbers are what SetHistoryItem needs to rebuild the list. The reader knows only
  // positions 0 to 3.
  for (int i = 0; i < s.NewHistory.size(); ++i) put(QStringLiteral("NFCombo%1").arg(i), s.NewHistory[i]);
  put("OldFileNm", s.OldFileNm);
  for (int i = 0; i < s.OldHistory.size(); ++i) put(QStringLiteral("OFCombo%1").arg(i), s.OldHistory[i]);
  put("ListType", s.ListType);
  put("ViewResults", s.ViewResults ? "1" : "0");
  // The quotes in this field protect a blank: ReadIniSection trims before it removes them, so "\"
  // \"" comes back as one blank, and NormaliseSubcField puts the quotes on again.
  put("SubC", s.SubC);
  put("XTab", s.XTab);
  put("TurnOffHint", s.TurnOffHint ? "1" : "0");
  put("OptsUsed", s.OptsUsed);
  const ViewerSettings& v = s.Viewer;
  put("VLTop1", v.VLTop1);
  put("VLHt1", v.VLHt1);
  put("VLWide1", v.VLWide1);
  put("VLLeft1", v.VLLeft1);
  put("VLLeft2", v.VLLeft2);
  put("VLTop2", v.VLTop2);
  put("VLHt2", v.VLHt2);
  put("VLWide2", v.VLWide2);
  put("SpSplit", v.SpSplit);
  put("LBx1FontSz", v.LBx1FontSz);
  put("Pr1FontSz", v.Pr1FontSz);
  put("LBx2FontSz", v.LBx2FontSz);
  put("Pr2FontSz", v.Pr2FontSz);
  put("DpEdUdc", s.DpEdUdc);
  put("UdcYN", s.UdcYN);
  put("CmpStCol", s.CmpStCol);
  put("CmpStopCol", s.CmpStopCol);
  put("PartNewTop", s.PartNewTop);
  put("PartOldTop", s.PartOldTop);
  put("PartNewBtm", s.PartNewBtm);
  put("PartOldBtm", s.PartOldBtm);
  put("OutFn", v.LastOutputName);
  put("SetLines", s.SetLines);
  put("ChrHilite", v.CharHighlights ? "1" : "0");
  out.flush();
  return text;
}

// NoFile and Unreadable leave settings untouched, and only NoFile and Loaded leave message
// untouched.
LoadResult LoadSettingsFile(const QString& path, MainSettings& settings, QString& message) {
  const QByteArray native = QFile::encodeName(path);
  // Without blocking: a FIFO there would wait for a writer for ever.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return LoadResult::NoFile;
  // Callers turn errno into text while building the argument, before the close here could change
  // it.
  auto unreadable = [&](const QString& why) {
    message = QStringLiteral("The settings file \"%1\" could not be read (%2). Default settings are used.")
                  .arg(path, why);
    if (fd >= 0) ::close(fd);
    return LoadResult::Unreadable;
  };
  if (fd < 0) return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat st {};
  // Asks about the open descriptor, not the path, so the checks hold for the very file that is
  // read.
  if (::fstat(fd, &st) != 0) return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISDIR(st.st_mode)) return unreadable(QString::fromLocal8Bit(std::strerror(EISDIR)));
  // A device or FIFO (/dev/zero, say) may never end.
  if (!S_ISREG(st.st_mode)) return unreadable(QStringLiteral("not a regular file"));
  // The one byte beyond the limit tells a file of exactly kSettingsReadLimit bytes from a larger
  // one.
  QByteArray bytes(static_cast<qsizetype>(kSettingsReadLimit) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  // A read may return fewer bytes than asked for, so only 0 means the end; an interrupted read is
  // repeated.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  // The array was not initialised, so the bytes after got must go before anything looks at them.
  bytes.truncate(got);
  LoadResult result = LoadResult::Loaded;
  if (got > kSettingsReadLimit) {
    // Only whole lines of the part read count.
    bytes.truncate(std::max<qsizetype>(0, bytes.lastIndexOf('\n', kSettingsReadLimit - 1) + 1));
    message = QStringLiteral("The settings file \"%1\" is larger than %2 KiB; the rest of it was not read.")
                  .arg(path)
                  .arg(kSettingsReadLimit / 1024);
    result = LoadResult::LoadedPart;
  }
  ApplySettingsLines(ReadIniSection(QString::fromUtf8(bytes), kSettingsSection), settings);
  return result;
}

// Creates missing parent folders first, as the temporary file is made in the same folder as the
// final one.
bool SaveSettingsFile(const QString& path, const MainSettings& settings, QString& message) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    message = QStringLiteral("The settings could not be saved: the folder \"%1\" could not be created.").arg(folder);
    return false;
  }
  // Never a FIFO or device: a write to a FIFO without a reader would block
  // the close of the window.
  ReplacingFile file(path, ReplacingFile::Devices::Replaced);
  const QByteArray text = SettingsFileText(settings).toUtf8();
  // Commit gets the result of Write even when it is false, since Commit is what discards the
  // temporary file. A failed Open skips both.
  if (!file.Open() || !file.Commit(file.Write(text.constData(), text.size()))) {
    message = QStringLiteral("The settings could not be saved to \"%1\" (%2).")
                  .arg(path, file.ErrorString());
    return false;
  }
  return true;
}

// Gives the field the form quote, character, quote. Empty text becomes "\".\"", and three
// characters starting with a quote are returned unchanged.
QString NormaliseSubcField(const QString& text) {
  const QChar quote = QLatin1Char('"');
  if (text.isEmpty()) return QStringLiteral("\".\"");
  if (text.front() == quote && text.size() == 3) return text;
  // Longer text is taken to start with a quote, so the second character counts: "\";" gives
  // "\";\"".
  const QChar meant = text.size() == 1 ? text.front() : text.at(1);
  return QString(quote) + meant + quote;
}

}  // namespace lintrova::ui
