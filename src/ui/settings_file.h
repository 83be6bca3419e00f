// The settings file Lintrv32.ini: one section of key=value lines that keeps
// the main window's state between runs. The INI reading is our own because
// the read rules depend on details of the classic INI service (unquoting,
// empty values dropped, file order kept) that QSettings does not keep.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ui/viewer_api.h"

namespace lintrova::ui {

inline const QString kSettingsSection = QStringLiteral("Lintrv32");
inline const QString kSettingsFileName = QStringLiteral("Lintrv32.ini");

// The preference keywords as the check boxes carry them, and the Dp keywords
// of items 1 to 10 of the Dp option group.
extern const QStringList kPreferenceKeywords;
extern const QStringList kDpKeywords;

// Everything the settings file holds, in the form the controls hold it.
// The defaults are the window's design defaults.
struct MainSettings {
  std::optional<int> Top, Left;  // unset: design position
  QString NewFileNm, OldFileNm;
  QStringList NewHistory, OldHistory;
  QString ListType = QStringLiteral("Chng");
  bool ViewResults = false;
  QString SubC = QStringLiteral("\".\"");
  QString XTab = QStringLiteral(" 4");
  bool TurnOffHint = false;
  int DpIndex = -1;  // -1: no item selected
  std::set<QString> CheckedPreferences;  // captions, as the keyword lists spell them
  QString OptsUsed = QStringLiteral("None");
  ViewerSettings Viewer;  // includes LastOutputName (OutFn)
  QString DpEdUdc = QStringLiteral("#");
  QString UdcYN = QStringLiteral("No");
  QString CmpStCol = QStringLiteral("1");
  QString CmpStopCol = QStringLiteral("EOL");
  QString PartNewTop = QStringLiteral("1");
  QString PartOldTop = QStringLiteral("1");
  QString PartNewBtm = QStringLiteral("EOD");
  QString PartOldBtm = QStringLiteral("EOD");
  QString SetLines = QStringLiteral("7999");  // PrCbSetLines; older files lack it
};

// $XDG_CONFIG_HOME/lintrova/Lintrv32.ini, or ~/.config/lintrova/Lintrv32.ini.
QString DefaultSettingsPath();

// The key=value pairs of one section in file order, as the INI service gives
// them: key and value trimmed, a value in double quotes unquoted, keys with
// empty values left out. Lines without "=" and comment lines are skipped.
std::vector<std::pair<QString, QString>> ReadIniSection(const QString& fileText, const QString& section);

// Applies the lines of the section to the settings by the read rules: lines
// cut to 90 characters, keys matched by prefix ignoring case, bad numbers
// skipped, history positions 0 to 3, OptsUsed decoded into the Dp option and
// the preference boxes, the substitution field normalised at the end.
void ApplySettingsLines(const std::vector<std::pair<QString, QString>>& lines, MainSettings& settings);

// The whole file as written at close: the section header and every key in
// the write order.
QString SettingsFileText(const MainSettings& settings);

enum class LoadResult { Loaded, LoadedPart, NoFile, Unreadable };

// The file is a few kilobytes; a larger one is read this far (whole lines).
inline constexpr qsizetype kSettingsReadLimit = 64 * 1024;

// Reads the file into settings (which keep their defaults where the file
// says nothing), never waiting on a FIFO or reading a device. On Unreadable
// (and LoadedPart, when only its first kSettingsReadLimit bytes were read),
// message says why.
LoadResult LoadSettingsFile(const QString& path, MainSettings& settings, QString& message);

// Writes the file through a temporary file renamed into place, creating the
// folder when needed. False with a message when it could not be written; the
// previous file is then left as it was.
bool SaveSettingsFile(const QString& path, const MainSettings& settings, QString& message);

// The substitution field rule (on leaving the field and after reading the
// settings): empty -> a dot between quotes; a quote plus two more characters
// stays; otherwise the character meant is put between quotes.
QString NormaliseSubcField(const QString& text);

}  // namespace lintrova::ui
