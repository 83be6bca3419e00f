// The side-by-side viewer: the insert side and the delete side of a listing
// in two coloured virtual lists that scroll together (except after a
// line-list compare, whose two lists are independent).
#pragma once

#include <QDialog>
#include <QString>

#include "ui/result_model.h"
#include "ui/viewer_api.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSplitter;

namespace lintrova::ui {

class TFrmChgFlag;

class TFrmVSplit : public QDialog {
  Q_OBJECT
 public:
  TFrmVSplit(ViewerSettings& settings, TFrmChgFlag* legend, QWidget* parent = nullptr);

  void Prepare(const SplitViewRequest& request);
  void RecordSettings();

  void PrintTo(QPrinter& printer);
  // Two jobs; when printing to a file, the second goes to "<name>-2<ext>".
  void ColorPrintTo(QPrinter& printer);
  void FindDialog1Find();
  int LeftWidth() const;
  void SetLeftWidth(int width);

  ViewerDialogs dialogs;

  QPushButton *VsButReturn, *VsButTop, *VsButBottom, *VsButLegend, *VsButPrint, *VsButSaveAs, *VsButFind,
      *LsButColorPrint;
  QLabel *VsLblVLFSz, *VsLbPFontSz, *VsLblPRefNum, *VsLblTitle;
  QComboBox *VsCbLBFontSz, *VsCbPFontSz;
  QCheckBox* VsPrintNoRefNum;
  QCheckBox* VsCkCharHilite;  // highlights of the changed characters of a pair
  ResultView *VsListbox2, *VsListbox3;
  QSplitter* Splitter1;
  QLabel *VsNFNameL, *VsOFNameL, *VsNDirName, *VsODirName, *LsLblHaltMessage;
  FindDialog* FindDialog1 = nullptr;

 public slots:
  void VsButTopClick();
  void VsButBottomClick();
  void VsButFindClick();
  void VsCbLBFontSzChange();
  void VsButLegendClick();
  void VsButSaveAsClick();
  void VsButPrintClick();
  void LsButColorPrintClick();
  void VsCkCharHiliteClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormCreate();
  void LinkTop(ResultView* other, int top);
  const MemoryResultList* list1_ = nullptr;
  const MemoryResultList* list2_ = nullptr;
  bool clnc_ = false;
  ViewerSettings& settings_;
  TFrmChgFlag* legend_;
  QString newName_;
  QString oldName_;
  bool fullSource_ = false;
  QString dialogName_;
  bool centred_ = false;
  int leftWidth_ = 281;  // kept while hidden, when the splitter has no layout
};

}  // namespace lintrova::ui
