// What the main window needs of the result viewers: open one modally on the
// current result lists, and the settings they keep between openings.
#pragma once

#include <QString>

#include "engine/compare_host.h"

class QWidget;

namespace lintrova::ui {

// The title of the program's message boxes, the main window's and the
// viewers' alike.
inline const QString kApplicationTitle = QStringLiteral("Lintrova32 V4.2");

// Viewer positions, sizes and font sizes as the settings file keeps them
// (decimal texts of at most 4 characters, font sizes at most 2).
struct ViewerSettings {
  QString Pr1FontSz, LBx1FontSz, VLWide1, VLHt1, VLTop1, VLLeft1;
  QString Pr2FontSz, LBx2FontSz, VLWide2, VLHt2, VLTop2, VLLeft2, SpSplit;
  QString LastOutputName;  // last file saved from a viewer, at most 149 characters
  // Changed characters of a pair highlighted in both viewers (ChrHilite).
  bool CharHighlights = true;
};

struct SingleViewRequest {
  const MemoryResultList* list1 = nullptr;
  QString title;   // LsLblTitle
  QString header;  // header row text
  QString newName, oldName;
  bool fscl = false;
};

struct SplitViewRequest {
  const MemoryResultList* list1 = nullptr;
  const MemoryResultList* list2 = nullptr;
  bool clnc = false;  // no scroll linking after a line-list compare
  QString title;      // VsLblTitle
  QString leftHeader, rightHeader;
  QString newName, oldName;
  bool fscl = false;
};

// The two viewers and the legend, created hidden at program start.
class Viewers {
 public:
  Viewers(ViewerSettings& settings, QWidget* parent);
  ~Viewers();
  Viewers(const Viewers&) = delete;
  Viewers& operator=(const Viewers&) = delete;

  // Show modally; on return the legend is closed and the viewer's geometry
  // and font size texts are recorded in the settings.
  void ShowSingle(const SingleViewRequest& request);
  void ShowSplit(const SplitViewRequest& request);
  void CloseLegend();

  // The viewer windows, for tests and for closing them with the main window.
  QWidget* SingleViewer() const;
  QWidget* SplitViewer() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace lintrova::ui
