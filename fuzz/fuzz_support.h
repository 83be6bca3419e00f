// Shared by the fuzz targets: turning the fuzzer's bytes into two input files
// and a set of options, running a compare through the test host, reading each
// file once more as a whole to know every line's compare text, and reporting
// a broken invariant as a crash so that the fuzzer keeps the input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/compare_driver.h"
#include "engine/input_reader.h"
#include "engine/line_list_compare.h"
#include "pipeline/line_list_run.h"
#include "fake_host.h"

namespace lintrova::fuzz {

// Input layout: kHeaderBytes option bytes, then the New file, the two bytes
// FF FE, the Old file. Without the separator both files are the same bytes.
inline constexpr std::size_t kHeaderBytes = 9;

struct Config {
  std::string listType = "Long";
  std::vector<std::string> ticks;  // in the order of the preference boxes
  int dp = 0;
  std::string udc = "#", udcPart = "No";
  std::string ccolStart = "1", ccolStop = "EOL";
  std::string newTop = "1", oldTop = "1", newBottom = "EOD", oldBottom = "EOD";
  std::string xtab = " 4", subc = "\".\"";
  int32_t setLines = 7999;
  // Files of any size read ahead of the sets, and large lists by two
  // readers, as only larger files are otherwise.
  bool readAhead = false;

  bool Has(std::string_view t) const {
    for (const auto& k : ticks)
      if (k == t) return true;
    return false;
  }
  void Drop(std::string_view t) {
    std::vector<std::string> kept;
    for (const auto& k : ticks)
      if (k != t) kept.push_back(k);
    ticks = kept;
  }
  std::string Describe() const {
    std::string s = "type=" + listType + " dp=" + std::to_string(dp) + " udc=\"" + udc + "\"/" + udcPart +
                    " ccol=" + ccolStart + ":" + ccolStop + " pcmp=" + newTop + ":" + newBottom + "," + oldTop + ":" +
                    oldBottom + " xtab=" + xtab + " subc=" + subc + " set=" + std::to_string(setLines) +
                    (readAhead ? " ahead" : "") + " ticks=";
    for (const auto& t : ticks) s += t + " ";
    return s;
  }
};

struct Input {
  Config config;
  std::string newBytes, oldBytes;
};

// The preference boxes in control order; Clnc is left to the line-list target.
inline constexpr const char* kBoxes[] = {"Icas", "Rovr", "Fmvl", "Xdpl", "Fscl", "Sbsl", "Lorl",
                                         "Noss", "Ieof", "Subc", "Xtab", "Ccol", "Pcmp"};

inline Input Decode(const uint8_t* data, std::size_t size) {
  uint8_t h[kHeaderBytes] = {};
  for (std::size_t k = 0; k < kHeaderBytes && k < size; ++k) h[k] = data[k];
  const std::size_t skip = size < kHeaderBytes ? size : kHeaderBytes;
  const std::string_view rest(reinterpret_cast<const char*>(data) + skip, size - skip);
  Input in;
  Config& c = in.config;
  static const char* const kTypes[] = {"Long", "Chng", "Delta", "Ovsum", "Long", "Chng", "Delta", "Lng"};
  c.listType = kTypes[h[0] & 7];
  const unsigned boxes = h[1] | (h[2] << 8);
  for (unsigned k = 0; k < sizeof kBoxes / sizeof kBoxes[0]; ++k)
    if (boxes & (1u << k)) c.ticks.emplace_back(kBoxes[k]);
  c.dp = h[3] % 11;
  static const char* const kUdc[] = {"#", "//", "--", "REM", ";", "!", "", "*"};
  c.udc = kUdc[(h[3] >> 4) & 7];
  c.udcPart = (h[3] & 0x80) ? "Yes" : "No";
  static const char* const kStarts[] = {"1", "2", "3", "4", "5", "7", "8", "12", "20", "0", "-2", "x", "1", "3", "6", "9"};
  static const char* const kStops[] = {"EOL", "eol", "5", "8", "10", "12", "20", "40", "80", "1", "3", "0", "x", "EOL", "6", "100"};
  c.ccolStart = kStarts[h[4] & 15];
  c.ccolStop = kStops[h[4] >> 4];
  static const int32_t kSets[] = {7999, 0, 100, 101, 137, 250, 7999, 100};
  c.setLines = kSets[h[5] & 7];
  static const char* const kTops[] = {"1", "2", "3", "5", "10", "40", "120", "0", "-1", "1", "4", "7", "101", "1", "2", "x"};
  static const char* const kBottoms[] = {"EOD", "eod", "1", "3", "8", "20", "60", "150", "0", "Z", "2", "5", "103", "EOD", "-4", "9x"};
  c.newTop = kTops[h[6] & 15];
  c.oldTop = kTops[h[6] >> 4];
  c.newBottom = kBottoms[h[7] & 15];
  c.oldBottom = kBottoms[h[7] >> 4];
  static const char* const kTabs[] = {" 4", "1", "2", "3", "5", "6", "7", "8", "9", "0", "4", "8"};
  c.xtab = kTabs[(h[8] & 15) % 12];
  static const char* const kSubc[] = {"\".\"", "\"#\"", "?", "", "\"5\"", "\"\"", "\" \"", "\"~\""};
  c.subc = kSubc[h[8] >> 5];
  c.readAhead = (h[8] & 0x10) != 0;
  const std::size_t sep = rest.find("\xff\xfe");
  if (sep == std::string_view::npos) {
    in.newBytes = in.oldBytes = std::string(rest);
  } else {
    in.newBytes = std::string(rest.substr(0, sep));
    in.oldBytes = std::string(rest.substr(sep + 2));
  }
  return in;
}

// The two input files, in a folder of this process made at the first input
// and rewritten for each input.
class InputFiles {
 public:
  InputFiles() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lintrova-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir_ = pattern;
    newPath_ = dir_ + "/new.txt";
    oldPath_ = dir_ + "/old.txt";
  }
  ~InputFiles() {
    unlink(newPath_.c_str());
    unlink(oldPath_.c_str());
    rmdir(dir_.c_str());
  }
  void Write(const Input& in) const {
    Put(newPath_, in.newBytes);
    Put(oldPath_, in.oldBytes);
  }
  const std::string& NewPath() const { return newPath_; }
  const std::string& OldPath() const { return oldPath_; }

 private:
  static void Put(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::perror(path.c_str());
      std::abort();
    }
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        std::perror(path.c_str());
        std::abort();
      }
      done += static_cast<std::size_t>(put);
    }
    close(fd);
  }
  std::string dir_, newPath_, oldPath_;
};

inline void Configure(test::FakeHost& host, const Config& c, const InputFiles& files) {
  host.newName = files.NewPath();
  host.oldName = files.OldPath();
  host.listType = c.listType;
  host.dpIndex = c.dp;
  for (const auto& t : c.ticks) host.Tick(t);
  host.udc = c.udc;
  host.udcPart = c.udcPart;
  host.ccolStart = c.ccolStart;
  host.ccolStop = c.ccolStop;
  host.newTop = c.newTop;
  host.oldTop = c.oldTop;
  host.newBottom = c.newBottom;
  host.oldBottom = c.oldBottom;
  host.xtab = c.xtab;
  host.subc = c.subc;
  host.setLines = c.setLines;
}

struct Outcome {
  std::vector<std::string> list1, list2;
  std::string result;
  int32_t rc = 0;
  TCompareTotals totals;
};

inline Outcome Run(const Config& c, const InputFiles& files, bool lineList) {
  test::TwoThreadHost host;
  host.beside = c.readAhead;  // each set listed beside the next one's compare
  Configure(host, c, files);
  if (lineList) host.Tick("Clnc");
  CompareTuning tuning;
  if (c.readAhead) {
    tuning.FeedAbove = 0;
    tuning.ListHalvesAbove = 0;
  }
  CompareRun run(host, tuning);
  Outcome out;
  if (lineList)
    RunLineListCompare(run, out.result);
  else
    RunCompare(run, out.result);
  out.rc = run.Opt.RunError;
  out.list1 = test::FakeHost::Lines(host.list1);
  out.list2 = test::FakeHost::Lines(host.list2);
  out.totals = run.Opt.Totals;
  return out;
}

// With reading ahead chosen, the run read by the sets themselves must list
// the same, in both lists, with the same result.
inline void CheckReadAheadAgrees(const Config& given, const InputFiles& files, bool lineList, const Outcome& first);

// Every line a compare takes from one file, as one whole-file reading of
// the engine's reader sees it: whether it is a Dp line, and its compare text
// (compare columns, comment parts blanked, case folded, blanks squeezed).
struct FileLines {
  int32_t skip = 0;  // lines before the first one taken (part compare)
  std::vector<bool> dp;
  std::vector<std::string> compare;
  int32_t Count() const { return static_cast<int32_t>(dp.size()); }
  bool Taken(int32_t line) const { return line > skip && line <= skip + Count(); }
  bool Dp(int32_t line) const { return dp[static_cast<std::size_t>(line - skip - 1)]; }
  const std::string& Text(int32_t line) const { return compare[static_cast<std::size_t>(line - skip - 1)]; }
};

struct Reading {
  bool ok = false;  // false when the options were refused
  FileLines newFile, oldFile;
  int32_t longest = 0;
};

inline Reading ReadWhole(const Config& c, const InputFiles& files) {
  test::FakeHost host;
  Configure(host, c, files);
  host.listType = "Ovsum";
  host.setLines = 0;
  CompareRun run(host);
  PrepareRun(run);
  Reading r;
  if (run.Opt.RunError != 0) {
    CloseInputFile(run.NewFile);
    CloseInputFile(run.OldFile);
    return r;
  }
  run.Set.NewAt.StartSkip = run.NewFile.NextStartSkip;
  run.Set.OldAt.StartSkip = run.OldFile.NextStartSkip;
  ReadInput(run);
  ProcessLines(run);
  auto take = [](const TSetPositions& at, const std::vector<TLineEntry>& table, FileLines& out) {
    out.skip = at.StartSkip;
    for (int32_t k = 1; k <= at.StoredCount; ++k) {
      const TLineEntry& E = table[static_cast<std::size_t>(k)];
      out.dp.push_back(E.DpLine);
      out.compare.push_back(E.DpLine ? std::string() : std::string(E.Text, static_cast<std::size_t>(E.KeyLength)));
    }
  };
  take(run.Set.NewAt, run.Set.NewLineTable, r.newFile);
  take(run.Set.OldAt, run.Set.OldLineTable, r.oldFile);
  r.longest = MaxInt(run.NewFile.Longest, run.OldFile.Longest);
  CloseInputFile(run.NewFile);
  CloseInputFile(run.OldFile);
  r.ok = true;
  return r;
}

// Reports a broken invariant with what it was found in, then aborts, which
// the fuzzer records as a crash with its input.
[[noreturn]] inline void Fail(const std::string& what, const Config& c, const std::vector<std::string>& list) {
  std::fprintf(stderr, "INVARIANT FAILED: %s\n  options: %s\n  listing:\n", what.c_str(), c.Describe().c_str());
  std::size_t shown = 0;
  for (const auto& line : list) {
    if (++shown > 400) {
      std::fprintf(stderr, "  ...\n");
      break;
    }
    std::string v;
    for (unsigned char ch : line) {
      if (ch < 32 || ch > 126) {
        char b[8];
        std::snprintf(b, sizeof b, "\\x%02x", ch);
        v += b;
      } else {
        v += static_cast<char>(ch);
      }
    }
    std::fprintf(stderr, "  [%s]\n", v.c_str());
  }
  std::abort();
}

inline void CheckReadAheadAgrees(const Config& given, const InputFiles& files, bool lineList, const Outcome& first) {
  if (!given.readAhead) return;
  Config own = given;
  own.readAhead = false;
  const Outcome other = Run(own, files, lineList);
  if (other.list1 != first.list1 || other.list2 != first.list2 || other.result != first.result || other.rc != first.rc)
    Fail("reading ahead lists otherwise than the reading by sets", given, first.list1);
}

// A five-digit line number at column at (0-based), or -1.
inline int32_t NumberAt(std::string_view line, std::size_t at) {
  if (line.size() < at + 5) return -1;
  int32_t v = 0;
  for (std::size_t i = at; i < at + 5; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    v = v * 10 + (line[i] - '0');
  }
  return v;
}

// The count a statistics line starts with ("%7d ..."), -1 when no line of
// the statistics section holds the words.
inline int32_t Statistic(const std::vector<std::string>& list, std::string_view words) {
  std::size_t from = list.size();
  while (from > 0 && list[from - 1] != "Lintrova COMPARE TOTALS AND STATISTICS SECTION") --from;
  if (from == 0) return -1;
  for (std::size_t k = from; k < list.size(); ++k) {
    const std::string& l = list[k];
    const std::size_t at = l.find(words);
    if (at == std::string::npos || at != 8) continue;
    return std::atoi(l.substr(0, 7).c_str());
  }
  return -1;
}

inline bool HasTab(const std::string& bytes) { return bytes.find('\t') != std::string::npos; }

}  // namespace lintrova::fuzz
