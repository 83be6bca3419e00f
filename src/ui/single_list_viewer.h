// The single-list viewer: the whole listing as one coloured virtual list,
// with change navigation, find, font sizes, legend, saving and printing.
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
class QToolButton;

namespace lintrova::ui {

class TFrmChgFlag;

class TFrmSingle : public QDialog {
  Q_OBJECT
 public:
  TFrmSingle(ViewerSettings& settings, TFrmChgFlag* legend, QWidget* parent = nullptr);

  // Everything ViewResults sets before showing; the window is not shown.
  void Prepare(const SingleViewRequest& request);
  // Copies the font-size texts and the geometry into the settings.
  void RecordSettings();

  // Printing on a printer already chosen (the buttons ask first).
  void PrintTo(QPrinter& printer);
  void ColorPrintTo(QPrinter& printer);
  void FindDialog1Find();

  ViewerDialogs dialogs;

  QPushButton *LsButReturn, *LsButTop, *LsButBtm, *LsButLegend, *LsButSaveAs, *LsButFind, *LsButPrint,
      *LsButColorPrint;
  QLabel *Label1, *LsLblPFSz, *Label2, *LsLblNxtChg, *LsLblTitle;
  QComboBox *LsCBLBFontSz, *LsCbPFontSize;
  QCheckBox* LsPrintNoRefNum;
  QCheckBox* LsCkCharHilite;  // highlights of the changed characters of a pair
  QToolButton *BitChngDown, *BitChngUp;
  ResultView* VLbListbox1;
  QLabel *NFNameL, *OFNameL, *NFName, *OFName, *LsLblHaltMessage;
  FindDialog* FindDialog1 = nullptr;

 public slots:
  void BitChngDownClick();
  void BitChngUpClick();
  void LsButTopClick();
  void LsButBtmClick();
  void LsButFindClick();
  void LsCBLBFontSzChange();
  void LsButLegendClick();
  void LsButSaveAsClick();
  void LsButPrintClick();
  void LsButColorPrintClick();
  void LsCkCharHiliteClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  const MemoryResultList* list_ = nullptr;
  ViewerSettings& settings_;
  TFrmChgFlag* legend_;
  QString newName_;
  QString oldName_;
  bool fullSource_ = false;
  QString dialogName_;
  bool centred_ = false;
};

// Shared by both viewers: the font size boxes and the first-showing rule.
QComboBox* MakeFontSizeBox(QWidget* parent, const char* name, bool withSix, const QString& hint);
void CentreOnScreen(QWidget* window);
// Applies the stored geometry texts in order; stops at the first one that is
// not a whole number. Each setter gets the number.
void ApplyStoredNumbers(const std::initializer_list<std::pair<const QString*, std::function<void(int)>>>& items);
QString NumberText4(int value);
// The check box that turns the character highlights on and off.
QCheckBox* MakeCharHiliteBox(QWidget* parent, const char* name);

}  // namespace lintrova::ui
