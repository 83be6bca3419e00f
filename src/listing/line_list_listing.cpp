#include "listing/line_list_listing.h"

#include "listing/sequential_listing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/dp_filters.h"
#include "engine/huge_pages.h"
#include "engine/input_reader.h"
#include "engine/line_list_compare.h"
#include "engine/run_in_parts.h"
#include "listing/listing_framework.h"
#include "listing/report_fields.h"

namespace lintrova {

namespace {

// Old lists at least this long are re-read on a thread of their own.
constexpr int32_t kOverlapLines = 16384;
// Old lists at least this long are counted in parts on several threads.
constexpr int32_t kCountInPartsAbove = 65536;
// Sides listed apart in Long at least this long are formatted on helpers.
constexpr int32_t kChunkedAbove = 65536;

constexpr std::string_view kRuler =
    "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";

// One of the two lists as the listing walks it; apart from the other in
// memory, as each may be listed on a thread of its own.
struct alignas(128) Side {
  bool isNew;
  TInputFile& F;
  TSetPositions& at;  // where the list lies in F
  std::vector<TLineEntry>& L;
  int32_t skip;         // this file's StartSkip: position + skip = line number
  int32_t partnerSkip;  // the other file's StartSkip
  ResultList& list;
  TLineEntry& At(int32_t k) { return L[static_cast<std::size_t>(k)]; }
  // Flag, at most 80 text characters, the numbers and their labels.
  char line[192] = {};
  int32_t handed = 0;  // lines handed on while the sides are listed apart
};

// Raised at every line re-read or listed in Long and at every group in
// Delta and Chng; every 400th lets the window run. The status text is set
// at the first step and at every 400th, not at every line.
class Ticker {
 public:
  explicit Ticker(CompareRun& run) : run_(run) {}
  void Step(const char* format, int32_t a, int32_t b) {
    ++count_;
    CompareHost& host = *run_.host;
    if (!host.ProgressEnabled()) return;
    const bool due = count_ % 400 == 0;
    if (count_ == 1 || due) run_.Status(format, a, b);
    if (due) {
      host.InvertImages();
      host.ProcessEvents();
    }
  }

 private:
  CompareRun& run_;
  int32_t count_ = 0;
};

// Heading, group and "not shown" lines go straight into the list of their
// side: no cleanup, no routing, and a refusal met by AddReportLine does not
// hold them back.
void Direct(ResultList& list, std::string_view line) {
  if (line.size() > static_cast<std::size_t>(kReportLineMax)) line = line.substr(0, kReportLineMax);
  (void)list.Append(line);
}

std::string Format(const char* format, int32_t a) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, a);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Re-read line into Text (unless it is Text already); a line longer than
// the block it had gets a new one.
void TakeLine(TextArena& arena, const char* line, int32_t length, TLineEntry& E) {
  if (line == E.Text) return;
  if (E.Text == nullptr || length > E.Length) E.Text = arena.Allocate(static_cast<std::size_t>(length) + 4);
  E.Length = static_cast<int16_t>(length);
  std::memcpy(E.Text, line, static_cast<std::size_t>(length));
}

char* Put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// A New line's text as the Old side's reformat test reads it: short texts
// whole in 32 bytes, as that test meets the New lines in random order. The
// copies live in memory from malloc, which promises 16-byte alignment.
struct alignas(16) NewCopy {
  int16_t length;  // -1: too long, read from the line's entry
  char text[30];
};

class LineListLister {
 public:
  explicit LineListLister(CompareRun& run)
      : run_(run),
        o_(run.Opt),
        new_{true, run.NewFile, run.Set.NewAt, run.Set.NewLineTable, run.Set.NewAt.StartSkip, run.Set.OldAt.StartSkip,
             run.host->ResultList1()},
        old_{false, run.OldFile, run.Set.OldAt, run.Set.OldLineTable, run.Set.OldAt.StartSkip, run.Set.NewAt.StartSkip,
             run.host->ResultList2()} {
    rulerWidth_ = MaxInt(MaxInt(o_.Totals.NewLongest, o_.Totals.OldLongest), 30) + 4;
    width_ = MinInt(rulerWidth_ - 4, 80);
  }

  void Run();

 private:
  bool Stopped() const { return run_.host->StopRequested(); }
  void PairIdentical();
  void WriteHeading();
  bool ReRead(Side& s, bool taken);
  void Count(Side& s, int32_t i, TCompareTotals& t);
  bool CountOldInParts();
  bool ReReadOverlapped();
  void MarkReformattedDupes();
  void PrefetchPartner(Side& s, int32_t i);
  bool SameAsNewLine(const TLineEntry& E);
  bool CanOverlapReRead() const {
    return !o_.DpActive && run_.Set.OldAt.StoredCount >= kOverlapLines;
  }
  void ListLong(Side& s);
  void ListDelta(Side& s);
  void ListChng(Side& s);
  void List(Side& s) {
    if (o_.Delta)
      ListDelta(s);
    else if (o_.Chng)
      ListChng(s);
    else
      ListLong(s);
  }
  // Ovsum lists no lines, and neither does a type text that names no type:
  // unlike the sequential walk, the line-list listing has no typeless form.
  bool ListsLines() const { return o_.Long || o_.Delta || o_.Chng; }
  std::string_view ReportLine(const Side& s, int32_t k, char* line) const;
  std::string_view ReportLine(Side& s, int32_t k) { return ReportLine(s, k, s.line); }
  bool ListLongInChunks(Side& s);
  void Report(Side& s, int32_t k) {
    if (!apart_) {
      AddReportLine(run_, ReportLine(s, k));
      return;
    }
    AddSideLine(run_, ReportLine(s, k), s.isNew);
    ++s.handed;
  }
  bool ListApart();

  CompareRun& run_;
  TCompareOptions& o_;
  Side new_, old_;
  int32_t rulerWidth_ = 0;
  int32_t width_ = 0;
  bool apart_ = false;  // the sides listed at once, each on its own thread
  struct Free {
    void operator()(NewCopy* p) const { std::free(p); }
  };
  std::unique_ptr<NewCopy[], Free> newCopies_;  // without Dp lines and compare columns
};

// Matching was skipped for files without a difference: line i is line i.
void LineListLister::PairIdentical() {
  const int32_t n = MinInt(run_.Set.NewAt.LineCount, run_.Set.OldAt.LineCount);
  for (int32_t i = 1; i <= n; ++i) {
    new_.At(i).Matched = true;
    new_.At(i).Partner = i;
    old_.At(i).Matched = true;
    old_.At(i).Partner = i;
  }
}

void LineListLister::WriteHeading() {
  o_.HeaderWritten = true;
  Direct(new_.list, "New File = " + run_.NewFile.FileName + "  " + FileDateText(run_.NewFile));
  Direct(old_.list, "Old File = " + run_.OldFile.FileName + "  " + FileDateText(run_.OldFile));
  if (o_.Fscl) return;
  const std::string ruler(kRuler.substr(0, static_cast<std::size_t>(MinInt(rulerWidth_, 84))));
  Direct(new_.list, ruler + " N-REF# CHG-TYPE O-REF#");
  Direct(old_.list, ruler + " O-REF# CHG-TYPE N-REF#");
}

// The reformat test of the Old side meets the New partners in random order;
// fetching the entries and then their texts some lines ahead lets those
// cache misses overlap instead of costing one after the other.
void LineListLister::PrefetchPartner(Side& s, int32_t i) {
  constexpr int32_t kAhead = 16;
  const int32_t n = s.at.StoredCount;
  const int32_t newCount = run_.Set.NewAt.StoredCount;
  if (newCopies_) {
    if (i + kAhead > n) return;
    const int32_t p = s.At(i + kAhead).Partner;
    if (p >= 1 && p <= newCount) PrefetchLine(&newCopies_[static_cast<std::size_t>(p)]);
    return;
  }
  if (i + 2 * kAhead <= n) {
    const int32_t p = s.At(i + 2 * kAhead).Partner;
    if (p >= 1 && p <= newCount) {
      PrefetchLine(&new_.At(p).Length);  // an entry may span two cache lines
      PrefetchLine(&new_.At(p).Text);
    }
  }
  if (i + kAhead <= n) {
    const int32_t p = s.At(i + kAhead).Partner;
    if (p >= 1 && p <= newCount) PrefetchLine(new_.At(p).Text);
  }
}

// The reformat test of Old line E against its New partner.
bool LineListLister::SameAsNewLine(const TLineEntry& E) {
  if (newCopies_) {
    const NewCopy& c = newCopies_[static_cast<std::size_t>(E.Partner)];
    if (c.length >= 0) {
      TLineEntry P;
      P.Length = c.length;
      P.Text = const_cast<char*>(c.text);
      return SameAfterReformat(o_, E, P);
    }
  }
  return SameAfterReformat(o_, E, new_.At(E.Partner));
}

// Without Dp lines the second reading of the Old file needs nothing of the
// New side and no shared working space, so it runs beside the New side's
// re-reading and counting; the counts and the reformat test of the Old side
// follow as before, with their progress texts.
bool LineListLister::ReReadOverlapped() {
  std::atomic<bool> cancel{false};
  std::exception_ptr failure;
  std::thread oldSide;
  try {
    oldSide = std::thread([&] {
      try {
        const int32_t n = old_.at.StoredCount;
        for (int32_t i = 1; i <= n && !cancel.load(std::memory_order_relaxed); ++i) {
          TLineEntry& E = old_.At(i);
          const char* line = ReReadLine(run_, old_.F, i);
          TakeLine(run_.Set.OldListArena, line, old_.F.LineLength, E);
        }
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return ReRead(new_, false) && ReRead(old_, false);  // no thread to be had
  }
  bool newDone = false;
  try {
    newDone = ReRead(new_, false);
  } catch (...) {
    cancel = true;
    oldSide.join();
    throw;
  }
  if (!newDone) cancel = true;
  oldSide.join();
  if (failure) std::rethrow_exception(failure);
  return newDone && CountOldInParts();
}

// Each line as it stands in the file (unless taken already), the comment
// part blanked again, and the counts; on the Old side the reformat test
// against the New partner.
bool LineListLister::ReRead(Side& s, bool taken) {
  TCompareTotals& t = o_.Totals;
  const std::vector<TDpScanState>& before = s.isNew ? run_.Set.NewDpBefore : run_.Set.OldDpBefore;
  const int32_t n = s.at.StoredCount;
  ReblankSpace space;
  Ticker ticker(run_);
  for (int32_t i = 1; i <= n; ++i) {
    if (Stopped()) return false;
    ticker.Step(s.isNew ? "Re-reading File - New File Line %d up to Line %d."
                        : "Re-reading File - Old File Line %d up to Line %d.",
                i, n);
    if (!s.isNew) PrefetchPartner(s, i);
    TLineEntry& E = s.At(i);
    if (!taken) {
      const char* line = ReReadLine(run_, s.F, i);
      TakeLine(run_.Set.Arena, line, s.F.LineLength, E);
    }
    if (E.PartDp || E.DpLine) {
      if (!o_.Xdpl) run_.SetListText(s.isNew, i, SaveRaw(run_, E));
      if (E.PartDp)
        ++(s.isNew ? t.NewPartDpLines : t.OldPartDpLines);
      else
        ++(s.isNew ? t.NewDpLines : t.OldDpLines);
      if (!E.ShortLine) {
        const std::size_t k = static_cast<std::size_t>(i);
        ReblankCommentPart(run_, E, k < before.size() ? before[k] : TDpScanState{}, space);
      }
    }
    if (s.isNew && newCopies_) {
      NewCopy& c = newCopies_[static_cast<std::size_t>(i)];
      c.length = E.Length <= static_cast<int16_t>(sizeof c.text) ? E.Length : int16_t{-1};
      if (c.length > 0) std::memcpy(c.text, E.Text, static_cast<std::size_t>(c.length));
    }
    Count(s, i, t);
  }
  return true;
}

// Line i's share of the counts, on the Old side after the reformat test
// against its New partner. Of the entries it changes only line i's and,
// for a paired line, its partner's: the Old side's lines can be counted
// in parts at once.
void LineListLister::Count(Side& s, int32_t i, TCompareTotals& t) {
  TLineEntry& E = s.At(i);
  // A line with a comment part is still matched, excluded or a duplicate
  // by the rest of it; leaving it uncounted would report files whose
  // listing shows exclusions as equivalent.
  if (E.DpLine) {
  } else if (s.isNew) {
    if (E.Anchor)
      ++t.NewDupes;
    else if (!E.Matched)
      ++t.Inserted;
  } else if (!E.Matched && !E.Anchor) {
    ++t.Deleted;
  } else {
    // A line not read again keeps the compare's match.
    if (!o_.Rovr && E.Partner >= 1 && E.Partner <= run_.Set.NewAt.StoredCount && !s.at.LineLost(i) &&
        !run_.Set.NewAt.LineLost(E.Partner)) {
      if (!SameAsNewLine(E)) {
        TLineEntry& P = new_.At(E.Partner);
        if (E.Matched) {
          E.Matched = false;
          P.Matched = false;
          E.Reformat = true;
          P.Reformat = true;
          ++t.Reformatted;
        } else {
          E.Reformat = true;  // a duplicate: nothing else changes
        }
      }
    }
    if (E.Matched)
      ++t.Matches;
    else if (E.Anchor)
      ++t.OldDupes;
  }
}

// ReRead(old_, true) for lists without Dp lines, in parts on several
// threads when no progress is shown: the Old lines' tests are apart from
// each other, and each part counts on its own.
bool LineListLister::CountOldInParts() {
  const int32_t n = old_.at.StoredCount;
  const int parts = n < kCountInPartsAbove || run_.host->ProgressEnabled() || o_.DpActive || o_.CcolActive
                        ? 1
                        : static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
  if (parts == 1) return ReRead(old_, true);
  struct alignas(64) Part {
    TCompareTotals counts;
    bool done = false;
  };
  std::vector<Part> results(static_cast<std::size_t>(parts));
  const int32_t share = n / parts + 1;
  RunInParts(parts, [&](int p) {
    Part& r = results[static_cast<std::size_t>(p)];
    const int32_t last = MinInt((p + 1) * share, n);
    for (int32_t i = p * share + 1; i <= last; ++i) {
      if (Stopped()) return;
      PrefetchPartner(old_, i);
      Count(old_, i, r.counts);
    }
    r.done = true;
  });
  TCompareTotals& t = o_.Totals;
  bool done = true;
  for (const Part& r : results) {
    done = done && r.done;
    t.Matches += r.counts.Matches;
    t.Reformatted += r.counts.Reformatted;
    t.Deleted += r.counts.Deleted;
    t.OldDupes += r.counts.OldDupes;
  }
  return done;
}

void LineListLister::MarkReformattedDupes() {
  const int32_t n = run_.Set.NewAt.StoredCount;
  for (int32_t i = 1; i <= n; ++i) {
    TLineEntry& E = new_.At(i);
    if (!E.Anchor || E.DpLine || E.Partner < 1 || E.Partner > run_.Set.OldAt.StoredCount) continue;
    if (run_.Set.NewAt.LineLost(i) || run_.Set.OldAt.LineLost(E.Partner)) continue;
    if (!SameAfterReformat(o_, E, old_.At(E.Partner))) E.Reformat = true;
  }
}

std::string_view LineListLister::ReportLine(const Side& s, int32_t k, char* line) const {
  const TLineEntry& E = s.L[static_cast<std::size_t>(k)];
  std::string_view flag;
  std::string_view refs;  // what follows the line's number, before the partner's
  bool withPartner = true;
  const char* text = E.Text;
  if (E.Matched) {
    flag = "    ";
    refs = "           ";
    if (const char* raw = run_.ListText(s.isNew, k)) text = raw;
  } else if (E.DpLine) {
    flag = "    ";
    refs = " Comment";
    withPartner = false;
    if (const char* raw = run_.ListText(s.isNew, k)) text = raw;
  } else if (E.Anchor) {
    flag = s.isNew ? "XN- " : "XO- ";
    if (E.Reformat)
      refs = s.isNew ? " Dup-NRefm " : " Dup-ORefm ";
    else
      refs = s.isNew ? " New-Dupe  " : " Old-Dupe  ";
  } else if (E.Reformat) {
    flag = s.isNew ? "RN- " : "RO- ";
    refs = s.isNew ? "  New-Refm " : "  Old-Refm ";
  } else {
    flag = s.isNew ? "I - " : "D - ";
    refs = s.isNew ? " Insert" : " Delete";
    withPartner = false;
  }
  char* out = line;
  std::memcpy(out, flag.data(), 4);  // every flag has four characters
  out += 4;
  const int32_t shown = text != nullptr ? MinInt(MaxInt(E.Length, 0), width_) : 0;
  if (shown > 0) out = Put(out, std::string_view(text, static_cast<std::size_t>(shown)));
  std::memset(out, ' ', static_cast<std::size_t>(width_ - shown));
  out += width_ - shown;
  if (!o_.Fscl) {
    *out++ = ' ';
    out = PutZeroPadded5(out, k + s.skip);
    out = Put(out, refs);
    if (withPartner) out = PutZeroPadded5(out, E.Partner + s.partnerSkip);
  }
  return std::string_view(line, static_cast<std::size_t>(out - line));
}

// A side listed apart in Long hands every line's report line to its own
// list in order, and nothing on the way reads or changes other state: its
// lines are formatted a chunk at a time on helper threads, and the list
// takes each chunk whole, in order. False when no helper could be had
// (nothing is listed then).
bool LineListLister::ListLongInChunks(Side& s) {
  constexpr int32_t kLines = 16384;
  constexpr int32_t kSlots = 8;  // chunks formatted ahead of the list
  const int helperCount = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u));
  // Each on cache lines of its own: its helper writes it at every line.
  struct alignas(64) Chunk {
    std::string text;
    int32_t lines = 0;
    bool stopped = false;  // a stop request ended it early
    int32_t number = -1;   // of the chunk formatted here
  };
  const int32_t n = s.at.StoredCount;
  const int32_t chunks = (n + kLines - 1) / kLines;
  std::vector<Chunk> slots(static_cast<std::size_t>(kSlots));
  std::mutex mutex;
  std::condition_variable cv;
  int32_t taken = 0;  // chunks handed to the list
  bool quit = false;
  std::exception_ptr failure;
  auto format = [&](int32_t c, Chunk& out) {
    char line[sizeof s.line];
    char clean[kReportLineMax + 8];
    out.text.clear();
    out.text.reserve(static_cast<std::size_t>(kLines) * static_cast<std::size_t>(kReportLineMax + 1));
    out.lines = 0;
    out.stopped = false;
    const int32_t last = MinInt(n, (c + 1) * kLines);
    for (int32_t k = c * kLines + 1; k <= last; ++k) {
      if (Stopped()) {
        out.stopped = true;
        break;
      }
      const TLineEntry& E = s.L[static_cast<std::size_t>(k)];
      if (!E.Matched && E.DpLine && o_.Xdpl) continue;
      const std::string_view text = CleanLine(run_, ReportLine(s, k, line), clean);
      out.text.append(text);
      out.text += '\n';
      ++out.lines;
    }
  };
  auto helper = [&](int h) {
    try {
      for (int32_t c = h; c < chunks; c += helperCount) {
        Chunk& out = slots[static_cast<std::size_t>(c % kSlots)];
        {
          std::unique_lock<std::mutex> lock(mutex);
          cv.wait(lock, [&] { return quit || c - taken < kSlots; });
          if (quit) return;
        }
        format(c, out);
        {
          std::lock_guard<std::mutex> lock(mutex);
          out.number = c;
        }
        cv.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      quit = true;
      cv.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  // Whatever leaves here, the helpers are told to end and waited for.
  struct Joiner {
    std::vector<std::thread>& helpers;
    std::mutex& mutex;
    std::condition_variable& cv;
    bool& quit;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
      }
      cv.notify_all();
      for (std::thread& t : helpers) t.join();
    }
  } joiner{helpers, mutex, cv, quit};
  try {
    for (int h = 0; h < helperCount; ++h) helpers.emplace_back(helper, h);
  } catch (const std::system_error&) {
    // Fewer helpers than planned: the chunks of the missing ones would
    // never come, so none is listed this way (the joiner ends the others).
    return false;
  }
  for (int32_t c = 0; c < chunks; ++c) {
    Chunk& chunk = slots[static_cast<std::size_t>(c % kSlots)];
    {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [&] { return chunk.number == c || quit; });
      if (failure) std::rethrow_exception(failure);
      if (quit) break;
    }
    if (run_.host->ProgressEnabled())
      run_.Status(s.isNew ? "Generating Long Report - New File Line %d up to Line %d."
                          : "Generating Long Report - Old File Lines %d up to Line %d",
                  c * kLines + 1, n);
    (void)s.list.AppendLines(chunk.text, static_cast<std::size_t>(chunk.lines));  // the list has room
    s.handed += chunk.lines;
    const bool stopped = chunk.stopped;
    {
      std::lock_guard<std::mutex> lock(mutex);
      taken = c + 1;
    }
    cv.notify_all();
    if (stopped || Stopped()) break;
  }
  return true;
}

void LineListLister::ListLong(Side& s) {
  const int32_t n = s.at.StoredCount;
  // Apart, each side's lines all go to the side's own list.
  if (apart_ && o_.Clnc && n >= kChunkedAbove && ListLongInChunks(s)) return;
  Ticker ticker(run_);
  for (int32_t k = 1; k <= n; ++k) {
    if (Stopped()) return;
    ticker.Step(s.isNew ? "Generating Long Report - New File Line %d up to Line %d."
                        : "Generating Long Report - Old File Lines %d up to Line %d",
                k, n);
    const TLineEntry& E = s.At(k);
    if (!E.Matched && E.DpLine && o_.Xdpl) continue;
    Report(s, k);
  }
}

void LineListLister::ListDelta(Side& s) {
  const int32_t n = s.at.StoredCount;
  Ticker ticker(run_);
  int32_t k = 1;
  while (k <= n && !Stopped()) {
    ticker.Step(s.isNew ? "Generating Delta Report - New File Line %d up to Line %d."
                        : "Generating Delta Report - Old File Line %d up to Line %d.",
                k, n);
    int32_t unchanged = 0;
    while (k <= n && (s.At(k).Matched || s.At(k).DpLine)) {
      if (s.At(k).Matched || !o_.Xdpl) ++unchanged;
      ++k;
    }
    const int32_t first = k;
    int32_t dupes = 0, reformatted = 0, exclusions = 0;
    while (k <= n && !s.At(k).Matched && !(s.At(k).DpLine && !o_.Xdpl)) {
      const TLineEntry& E = s.At(k);
      if (E.DpLine) {
        // excluded by Xdpl: passed over
      } else if (E.Anchor) {
        ++dupes;
      } else if (E.Reformat) {
        ++reformatted;
      } else {
        ++exclusions;
      }
      ++k;
    }
    if (k == first || Stopped()) continue;
    char group[160];
    std::snprintf(group, sizeof group, "******* %s %6d Unchg %6d Ins %6d Refm %6d Dupes *******",
                  s.isNew ? "NFile" : "OFile", unchanged, exclusions, reformatted, dupes);
    Direct(s.list, group);
    for (int32_t j = first; j < k; ++j) {
      if (Stopped()) return;
      if (!s.At(j).DpLine) Report(s, j);
    }
  }
}

void LineListLister::ListChng(Side& s) {
  const int32_t n = s.at.StoredCount;
  Ticker ticker(run_);
  const char* notShown = s.isNew ? "******* %d Unchanged NewFile Lines not shown  *******"
                                 : "******* %d Unchanged OldFile Lines not shown  *******";
  int32_t k = 1;
  while (k <= n && !Stopped()) {
    ticker.Step(s.isNew ? "Generating Chng Report - New File Lines %d up to Line %d."
                        : "Generating Chng Report - Old File Lines %d up to Line %d.",
                k, n);
    const int32_t start = k;
    int32_t unchanged = 0;
    while (k <= n && (s.At(k).Matched || s.At(k).DpLine)) {
      if (s.At(k).Matched || !o_.Xdpl) ++unchanged;
      ++k;
    }
    // Counted lines c in [skipFrom, skipTo) are replaced by one line.
    int32_t skipFrom = 0, skipTo = 0;
    if (start == 1 && unchanged > 3) {
      skipTo = unchanged - 3;
    } else if (start != 1 && unchanged > 6) {
      skipFrom = 3;
      skipTo = unchanged - 3;
    }
    int32_t c = 0;
    for (int32_t j = start; j < k; ++j) {
      if (Stopped()) return;
      if (!s.At(j).Matched && o_.Xdpl) continue;  // an excluded Dp line
      if (c == skipFrom && skipTo > skipFrom) Direct(s.list, Format(notShown, skipTo - skipFrom));
      if (c < skipFrom || c >= skipTo) Report(s, j);
      ++c;
    }
    while (k <= n && !s.At(k).Matched && !(s.At(k).DpLine && !o_.Xdpl)) {
      if (Stopped()) return;
      if (!s.At(k).DpLine) Report(s, k);
      ++k;
    }
  }
}

void LineListLister::Run() {
  if (!o_.LinesDiffer && !o_.DpActive) PairIdentical();
  if (!o_.Ovsum && o_.LinesDiffer) WriteHeading();
  RewindForListing(run_);
  if (!o_.DpActive && !o_.CcolActive && !o_.Rovr) {
    // Every copy is written by the New side's reading before the Old side
    // reads one, so left-over bytes of the compare's table do.
    const std::size_t count = static_cast<std::size_t>(run_.Set.NewAt.StoredCount) + 1;
    if (run_.Set.SpareBytes >= count * sizeof(NewCopy)) {
      newCopies_.reset(static_cast<NewCopy*>(run_.Set.Spare.release()));
      run_.Set.SpareBytes = 0;
    } else {
      newCopies_.reset(static_cast<NewCopy*>(std::calloc(count, sizeof(NewCopy))));
      if (!newCopies_) throw std::bad_alloc();
      AdviseHugePages(newCopies_.get(), count * sizeof(NewCopy));
    }
  }
  run_.ClearListTexts();
  if (CanOverlapReRead()) {
    if (!ReReadOverlapped()) return;
  } else if (!ReRead(new_, false) || !ReRead(old_, false)) {
    return;
  }
  newCopies_.reset();
  if (!o_.Rovr && o_.Totals.NewDupes >= 1) MarkReformattedDupes();
  if (!ListsLines()) return;
  if (ListApart()) return;
  o_.NewSideListing = true;
  List(new_);
  o_.NewSideListing = false;
  List(old_);
}

// Each side goes to a list of its own and reads only what the re-reading
// left, so the Old side can be listed beside the New side, where the host
// takes that and both lists have room for all a side can write (a refusal
// would otherwise stop the Old side early, as the sides' order decides).
// A side writes at most two lines per line (Delta groups, Chng gaps).
bool LineListLister::ListApart() {
  const int32_t n = new_.at.StoredCount, m = old_.at.StoredCount;
  if (!run_.host->ListsBeside() || MinInt(n, m) < kOverlapLines ||
      !new_.list.HasRoomFor(2 * static_cast<std::size_t>(n) + 2) ||
      !old_.list.HasRoomFor(2 * static_cast<std::size_t>(m) + 2))
    return false;
  std::exception_ptr failure;
  std::thread oldSide;
  apart_ = true;
  try {
    oldSide = std::thread([&] {
      try {
        List(old_);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    apart_ = false;  // no thread to be had: in turn
    return false;
  }
  try {
    List(new_);
  } catch (...) {
    oldSide.join();
    throw;
  }
  oldSide.join();
  run_.host->ReportLinesAdded += new_.handed + old_.handed;
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace

void ListLineList(CompareRun& run) { LineListLister(run).Run(); }

}  // namespace lintrova
