// The main window: a fixed-size notebook with the Main Panel (file names,
// listing type, options summary, status, Start and Stop), File Select,
// Preferences, Dp Options, About and OverView. It owns the two result lists
// and the last run, and opens the viewers on them.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/compare_host.h"
#include "engine/compare_result.h"
#include "ui/settings_file.h"
#include "ui/viewer_api.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace lintrova {
struct CompareRun;
}

namespace lintrova::ui {

class MainWindowHost;
class TFileDrag;
class HelpWindow;

// Design texts shown by the window.
inline const QString kVersionLabel = QStringLiteral("Lintrv32  V4.2 -");
inline const QString kVersionText = QStringLiteral(" V4.2 ");
inline const QString kReleaseDate = QStringLiteral("August 30, 1998");
inline const QString kWindowCaption = QStringLiteral("Lintrova (Win 95 - 32 Bit Version) Compare Program");
// The largest compare set size the Preferences page offers short of All.
inline constexpr int32_t kLargestOfferedSetLines = 65534;

class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  // What the window does that would block or leave it: message boxes, the
  // Yes/No question, the modal viewers and the help window. Empty members
  // get the real dialogs; tests put recorders in.
  struct Services {
    std::function<void(const QString&)> message;
    std::function<bool(const QString&)> askYesNo;
    std::function<void(const SingleViewRequest&)> showSingle;
    std::function<void(const SplitViewRequest&)> showSplit;
    std::function<void()> closeLegend;
    std::function<void()> openHelp;
  };

  // Reads the settings file at settingsPath and applies the command line
  // (its first two entries are the New and Old file names).
  TFrmMain(const QString& settingsPath, const QStringList& commandLineNames, Services services = {},
           QWidget* parent = nullptr);
  ~TFrmMain() override;

  Services& services() { return services_; }
  MainWindowHost& Host() { return *host_; }
  // The viewers open through these once set (program start creates them
  // after the window, because they read the settings the window loaded).
  void SetViewers(Viewers* viewers);

  // Operations of the window.
  void ViewResults();
  void BuildOptionsSummary();
  void ShowPage(int index);
  int CurrentPage() const { return currentPage_; }
  bool Running() const { return running_; }
  // Current state of the controls as the settings file keeps it, and back.
  MainSettings CollectSettings() const;
  void ApplySettings(const MainSettings& settings);
  bool WriteSettings();  // false when the file could not be written (message shown)
  bool HintsShown() const { return hintsShown_; }
  // The compare run of the last Start, until the next one; null before.
  const CompareRun* LastRun() const { return lastRun_.get(); }
  // The check boxes of the Preferences panel in panel order.
  const std::vector<QCheckBox*>& PreferenceBoxes() const { return preferenceBoxes_; }
  int DpItemIndex() const;
  void SetDpItemIndex(int index);
  // The compare-set size box: 0 for All; nothing when the text is no size.
  std::optional<int32_t> CompareSetLines() const;
  void Message(const QString& text);
  bool AskYesNo(const QString& text);

  // Used by the Use As buttons, drop and the command line: history then text.
  static void PushHistory(QComboBox* box, bool emptyTest);
  static void SetComboName(QComboBox* box, const QString& name);

  // Handlers.
  void MnbutCompareClick();
  void MnButStopClick();
  void MnButViewResultsClick();
  void MnButBrowseClick();
  void MnButExitClick();
  void MnCkTurnOffHintClick();
  void AbButReturnClick();
  void PrButReturnClick();
  void DpButReturnClick();
  void PrButCancelClick();
  void PrButResetClick();
  void PrEdSubCExit();
  // Given the tab about to be shown; false refuses the change.
  bool AATabbedNotebook1Change(int newTab);
  // File Select page (file_select.cpp).
  void FsButUseAsNewClick();
  void FsButUseAsOldClick();
  void FsbutReturnClick();
  void FsDirectoryListBox1Change();
  void PrepareFileSelect();
  void SetFileSelectFolder(const QString& folder);
  void SetFileSelectDrive(const QString& root);
  void ApplyFilePattern();
  void FileDrag1Drop();
  QString FsCurrentFolder() const { return fsFolder_; }

  // Notebook.
  QTabWidget* AATabbedNotebook1 = nullptr;

  // Main Panel.
  QLabel* MnLblNF = nullptr;
  QComboBox* MnCbNewFileNm = nullptr;
  QLabel* MnLblOF = nullptr;
  QComboBox* MnCbOldFileNm = nullptr;
  QLabel* MnLblListType = nullptr;
  QComboBox* MnCbListType = nullptr;
  QCheckBox* MnCkViewResults = nullptr;
  QPushButton* MnButViewResults = nullptr;
  QLabel* MnLblOptsU = nullptr;
  QLabel* MnlblOptsUsed = nullptr;
  QLineEdit* MnEdPanStatus = nullptr;
  QCheckBox* MnCkTurnOffHint = nullptr;
  QPushButton* MnbutCompare = nullptr;
  QPushButton* MnButBrowse = nullptr;
  QPushButton* MnButExit = nullptr;
  QPushButton* MnButStop = nullptr;
  QLabel* MnLblNote = nullptr;
  QLabel* MnVerNum = nullptr;
  QLabel* MnImage1 = nullptr;
  QLabel* MnImage2 = nullptr;
  QLabel* MnImage3 = nullptr;

  // File Select.
  QLabel* FsLabel1 = nullptr;
  QLineEdit* FsFileName = nullptr;
  QLabel* FsLbl2 = nullptr;
  QListWidget* FsFileListBox1 = nullptr;
  QLabel* FsLabel4 = nullptr;
  QLineEdit* FsEdDirPath = nullptr;
  QLabel* FsLabel5 = nullptr;
  QListWidget* FsDirectoryListBox1 = nullptr;
  QLabel* FsLabel6 = nullptr;
  QComboBox* FsDriveComboBox1 = nullptr;
  QLabel* FsLabel3 = nullptr;
  QComboBox* FsFilterComboBox1 = nullptr;
  QPushButton* FsbutReturn = nullptr;
  QGroupBox* FsGroupBox1 = nullptr;
  QPushButton* FsButUseAsNew = nullptr;
  QPushButton* FsButUseAsOld = nullptr;

  // Preferences.
  QLabel* PrLblTitle = nullptr;
  QPushButton* PrButReturn = nullptr;
  QPushButton* PrButCancel = nullptr;
  QPushButton* PrButReset = nullptr;
  QWidget* PrPanPreferences = nullptr;
  QCheckBox* PrCkIcas = nullptr;
  QCheckBox* PrCkRovr = nullptr;
  QCheckBox* PrCkFmvl = nullptr;
  QCheckBox* PrCkXdpl = nullptr;
  QCheckBox* PrCkFscl = nullptr;
  QCheckBox* PrCkSbsl = nullptr;
  QCheckBox* PrCkLorl = nullptr;
  QCheckBox* PrCkNoss = nullptr;
  QCheckBox* PrCkIeof = nullptr;
  QCheckBox* PrCkSubC = nullptr;
  QCheckBox* PrCkXTab = nullptr;
  QCheckBox* PrCkCcol = nullptr;
  QCheckBox* PrCkCLnList = nullptr;
  QCheckBox* PrPCmp = nullptr;
  QLineEdit* PrEdSubC = nullptr;
  QComboBox* PrCbXTab = nullptr;
  QLineEdit* PrStCol = nullptr;
  QLineEdit* PrStopCol = nullptr;
  QLineEdit* PrNewTop = nullptr;
  QLineEdit* PrOldTop = nullptr;
  QLineEdit* PrNewBtm = nullptr;
  QLineEdit* PrOldBtm = nullptr;
  QToolButton* PrButNew1 = nullptr;
  QToolButton* PrButNew2 = nullptr;
  QToolButton* PrButNew3 = nullptr;
  QToolButton* PrButNew4 = nullptr;
  QToolButton* PrButNew5 = nullptr;
  QToolButton* PrButNew6 = nullptr;
  QLabel* PrLblSetLines = nullptr;
  QComboBox* PrCbSetLines = nullptr;

  // Dp Options.
  QPushButton* DpButReturn = nullptr;
  QPushButton* DpButCancel = nullptr;
  QLabel* DpLblNote = nullptr;
  QLabel* DpLblNoteText = nullptr;
  QGroupBox* DpRadioGroup1 = nullptr;
  QButtonGroup* DpRadioButtons = nullptr;
  QLineEdit* DpEdUdc = nullptr;
  QComboBox* DpCbUdcYN = nullptr;
  QToolButton* DpBtnlDfn = nullptr;

  // About.
  QLabel* AbLblVersion = nullptr;
  QPushButton* AbButReturn = nullptr;

  TFileDrag* FileDrag1 = nullptr;

  // Window state.
  MemoryResultList ResultList1;
  MemoryResultList ResultList2;
  std::atomic<bool> StopRequested = false;  // read by the listing's threads too
  bool ProgressEnabled = true;
  ViewerSettings ViewerTexts;  // viewer geometry and fonts, and the last output name

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMainPanel(QWidget* page);
  void BuildFileSelectPage(QWidget* page);
  void BuildPreferencesPage(QWidget* page);
  void BuildDpPage(QWidget* page);
  void BuildAboutPage(QWidget* page);
  void SetHint(QWidget* widget, const QString& hint);
  void ApplyHints();
  void OnTabChanged(int index);
  void ApplyCommandLine(const QStringList& names);
  void SetCompareButtonsEnabled(bool enabled);
  CompareOutcome RunSelectedCompare(std::string& resultText);
  void OpenHelp();

  QString settingsPath_;
  QString fsFolder_;  // folder shown on the File Select page
  Services services_;
  Viewers* viewers_ = nullptr;
  std::unique_ptr<MainWindowHost> host_;
  std::unique_ptr<CompareRun> lastRun_;
  std::vector<QCheckBox*> preferenceBoxes_;  // panel order
  std::vector<std::pair<QWidget*, QString>> hints_;
  std::vector<bool> recordedPreferences_;
  HelpWindow* helpWindow_ = nullptr;
  QString lastMessage_;  // the last message shown, for the status of a refused run
  int currentPage_ = 0;
  bool SkipSummary = false;
  bool hintsShown_ = true;
  bool revertingTab_ = false;
  bool running_ = false;
  bool closeAfterRun_ = false;
};

}  // namespace lintrova::ui
