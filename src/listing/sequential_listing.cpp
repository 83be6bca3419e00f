/*
 * Lists a sequential compare set as flagged report lines. PrepareSequential reads the lines again,
 * adds up the totals, tests matched pairs for reformatting and leaves the length of each run on
 * its first line. WalkSequential then steps through both sides by those run counts, so it must
 * come second, and an identical set has to be paired by MarkIdenticalSet before either. Each
 * listed line is formatted in a LineBuilder and handed on, directly under Delta, otherwise through
 * EmitListedLine, which under Chng holds unchanged lines back until it is known whether a change
 * is near.
 */
#include "listing/sequential_listing.h"

#include <cstring>

#include "engine/dp_filters.h"
#include "engine/input_reader.h"
#include "listing/listing_framework.h"
#include "listing/report_fields.h"

namespace lintrova {

namespace {

// Builds one report line in place; numbers are formatted by hand because
// this runs once per listed line.
class LineBuilder {
 public:
  LineBuilder& Put(std::string_view s) {
    const std::size_t n = s.size() < kCapacity - len_ ? s.size() : kCapacity - len_;
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
    return *this;
  }
  LineBuilder& Blanks(int n) {
    if (n <= 0) return *this;
    const std::size_t k = static_cast<std::size_t>(n) < kCapacity - len_ ? static_cast<std::size_t>(n) : kCapacity - len_;
    std::memset(buf_ + len_, ' ', k);
    len_ += k;
    return *this;
  }
  // "%.5d": at least five digits, zero-padded.
  LineBuilder& Num5(int32_t v) { return Number(v, PutZeroPadded5); }
  // "%-5d": left-justified in five characters.
  LineBuilder& Left5(int32_t v) { return Number(v, PutLeft5); }
  // Flag and text field: 80 characters padded, or up to 128 with Fscl.
  LineBuilder& Text(const TCompareOptions& o, std::string_view flag, const TLineEntry& E) {
    Put(flag);
    const int width = o.Fscl ? 128 : 80;
    int n = E.Length < width ? E.Length : width;
    if (n < 0 || E.Text == nullptr) n = 0;
    if (!o.Fscl && len_ + 80 <= kCapacity) {
      // The padded field whole, then the text over its start: two copies
      // of known bounds in place of a copy and a fill of any length.
      std::memset(buf_ + len_, ' ', 80);
      CopyShort(buf_ + len_, E.Text, static_cast<std::size_t>(n));
      len_ += 80;
      return *this;
    }
    if (n > 0) Put(std::string_view(E.Text, static_cast<std::size_t>(n)));
    if (!o.Fscl) Blanks(80 - n);
    return *this;
  }
  // The view points into the builder, so it must be used before the builder goes out of scope.
  // Characters past kReportLineMax are built but not shown.
  std::string_view View() const {
    return std::string_view(buf_, len_ > static_cast<std::size_t>(kReportLineMax) ? kReportLineMax : len_);
  }

 private:
  // n bytes (at most 80) in 16-byte pieces, the last one overlapping the
  // one before; nothing past to + n is written.
  static void CopyShort(char* to, const char* from, std::size_t n) {
    // For n = 20 the loop copies bytes 0 to 15 and the last piece bytes 4 to 19; for n = 16 the
    // loop does nothing, as k + 16 < n fails at once.
    if (n >= 16) {
      for (std::size_t k = 0; k + 16 < n; k += 16) std::memcpy(to + k, from + k, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
    }
  }
  LineBuilder& Number(int32_t v, char* (*put)(char*, int32_t)) {
    // The number writers check no bounds, so near the end of the buffer the number is built aside
    // and Put cuts it.
    if (len_ + kNumberFieldMax <= kCapacity) {
      len_ = static_cast<std::size_t>(put(buf_ + len_, v) - buf_);
      return *this;
    }
    char field[kNumberFieldMax];
    return Put(std::string_view(field, static_cast<std::size_t>(put(field, v) - field)));
  }
  static constexpr std::size_t kCapacity = 200;
  char buf_[kCapacity];
  std::size_t len_ = 0;
};

int32_t NewNumber(const CompareRun& run, int32_t n) { return n + run.Set.NewAt.StartSkip; }
int32_t OldNumber(const CompareRun& run, int32_t o) { return o + run.Set.OldAt.StartSkip; }

void Hand(CompareRun& run, std::string_view line) {
  if (run.Opt.Delta)
    AddReportLine(run, line);
  else
    EmitListedLine(run, line);
}

// E's text becomes the line as read again. Where that is the raw copy kept
// behind the compare text, the text points at the copy: the compare text
// is no longer needed, and copying it over costs a pass over every line.
void TakeReadLine(const CompareRun& run, TLineEntry& E, const char* line) {
  // BlankBuffer belongs to the run, and an entry's text may be changed in place later on, so a
  // line delivered there is copied into the entry's own text. The copy takes E.Length bytes, so
  // the length has to be right before the call.
  if (run.Set.RawKept && line != run.BlankBuffer.data()) {
    E.Text = const_cast<char*>(line);  // the kept copy lies in E's own allocation
    E.RawInText = true;
  } else {
    std::memcpy(E.Text, line, static_cast<std::size_t>(E.Length));
  }
}

// The comment part of line k blanked again; a set taken from the readers
// kept what classifying it blanked.
void Reblank(const CompareRun& run, TLineEntry& E, bool isNew, int32_t k, ReblankSpace& space) {
  const auto i = static_cast<std::size_t>(k);
  if (run.Set.LinesPrepared)
    ReblankStretches(run, E, (isNew ? run.Set.NewBlanked : run.Set.OldBlanked)[i]);
  else
    ReblankCommentPart(run, E, (isNew ? run.Set.NewDpBefore : run.Set.OldDpBefore)[i], space);
}

void PrePassOld(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  TInputFile& F = run.OldFile;
  ReblankSpace space;
  int32_t deleteRun = 0;
  for (int32_t k = 1; k <= run.Set.OldAt.StoredCount; ++k) {
    TLineEntry& E = run.Old(k);
    const char* line = ReReadLine(run, F, k);
    E.Length = static_cast<int16_t>(F.LineLength);
    TakeReadLine(run, E, line);
    if (E.PartDp || E.DpLine) {
      // The raw text has to be saved before Reblank changes E.Text.
      if (!o.Xdpl) run.SetListText(false, k, SaveRaw(run, E));
      if (E.PartDp) ++o.Totals.OldPartDpLines;
      if (!E.ShortLine) Reblank(run, E, false, k, space);
    }
    if (E.Matched) {
      deleteRun = 0;
    } else if (!E.DpLine) {
      if (deleteRun == 0) {
        deleteRun = k;
        run.Old(k).RunCount = 0;
      }
      ++run.Old(deleteRun).RunCount;
      ++o.Totals.Deleted;
      if (E.Moved) ++o.Totals.MovedLines;
    } else {
      ++o.Totals.OldDpLines;
    }
  }
}

void PrePassNew(CompareRun& run) {
  // For a differing set this runs after PrePassOld, because the reformat test reads the Old texts.
  // Insert runs are counted as delete runs are there; matched runs also need their partners to
  // follow each other, comment lines aside.
  TCompareOptions& o = run.Opt;
  TInputFile& F = run.NewFile;
  ReblankSpace space;
  int32_t insertRun = 0;
  int32_t matchedRun = 0;
  int32_t lastEqualPartner = 0;
  for (int32_t k = 1; k <= run.Set.NewAt.StoredCount; ++k) {
    // The reformat test reads both lines of a pair: fetched a few pairs
    // ahead, their cache misses overlap.
    if (k + 8 <= run.Set.NewAt.StoredCount) {
      const TLineEntry& A = run.New(k + 8);
      if (A.Matched) __builtin_prefetch(run.Old(A.Partner).Text);
      if (run.Set.RawKept && A.Text != nullptr) __builtin_prefetch(A.RawInText ? A.Text : A.Text + A.Length + 4);
    }
    TLineEntry& E = run.New(k);
    TakeReadLine(run, E, ReReadLine(run, F, k));
    if (E.PartDp || E.DpLine) {
      if (!o.Xdpl) run.SetListText(true, k, SaveRaw(run, E));
      if (E.PartDp) ++o.Totals.NewPartDpLines;
      if (!E.ShortLine) Reblank(run, E, true, k, space);
    }
    if (E.Matched) {
      insertRun = 0;
      const int32_t p = E.Partner;
      TLineEntry& P = run.Old(p);
      bool equal;
      if (o.Rovr || !o.LinesDiffer) {
        equal = true;  // an identical set holds byte-identical pairs
      } else if (run.Set.NewAt.LineLost(k) || run.Set.OldAt.LineLost(p)) {
        equal = true;  // not read again: the compare's match stands
      } else if (o.Icas) {
        // Lower case serves the test only; both texts are put back so that the listing shows them
        // as read.
        char savedNew[kMaxLineLength + 4], savedOld[kMaxLineLength + 4];
        std::memcpy(savedNew, E.Text, static_cast<std::size_t>(E.Length));
        std::memcpy(savedOld, P.Text, static_cast<std::size_t>(P.Length));
        LowerBytes(E.Text, static_cast<std::size_t>(E.Length));
        LowerBytes(P.Text, static_cast<std::size_t>(P.Length));
        equal = SameAfterReformat(o, E, P);
        std::memcpy(E.Text, savedNew, static_cast<std::size_t>(E.Length));
        std::memcpy(P.Text, savedOld, static_cast<std::size_t>(P.Length));
      } else {
        equal = SameAfterReformat(o, E, P);
      }
      if (!equal) {
        // Both sides carry the mark. The count of 1 is provisional: MarkReformatRuns puts the
        // whole length on the first line of the run.
        E.Reformat = true;
        P.Reformat = true;
        matchedRun = 0;
        ++o.Totals.Reformatted;
        E.RunCount = 1;
      } else {
        if (matchedRun == 0 || run.NextNonDpOld(lastEqualPartner + 1) != p) matchedRun = k;
        ++run.New(matchedRun).RunCount;
        ++o.Totals.Matches;
        lastEqualPartner = p;
      }
      // Only now may the raw text return, as the test above had to see the blanked one. The Old
      // text of a matched pair is listed only under Lorl.
      if (!o.Xdpl) {
        if (const char* raw = run.ListText(true, k)) std::memcpy(E.Text, raw, static_cast<std::size_t>(E.Length));
        if (o.Lorl)
          if (const char* raw = run.ListText(false, p)) std::memcpy(P.Text, raw, static_cast<std::size_t>(P.Length));
      }
    } else if (E.DpLine) {
      ++o.Totals.NewDpLines;
    } else {
      matchedRun = 0;
      if (insertRun == 0) insertRun = k;
      ++run.New(insertRun).RunCount;
      ++o.Totals.Inserted;
    }
  }
}

void MarkReformatRuns(CompareRun& run) {
  const int32_t stored = run.Set.NewAt.StoredCount;
  int32_t n = 1;
  while (n <= stored) {
    TLineEntry& first = run.New(n);
    if (!(first.Matched && first.Reformat)) {
      ++n;
      continue;
    }
    int32_t length = 1;
    int32_t prev = n;
    for (;;) {
      const int32_t next = run.NextNonDpNew(prev + 1);
      if (next > stored) break;
      const TLineEntry& E = run.New(next);
      if (!(E.Matched && E.Reformat) || run.NextNonDpOld(run.New(prev).Partner + 1) != E.Partner) break;
      ++length;
      prev = next;
    }
    first.RunCount = length;
    n = prev + 1;
  }
}

// The Long/Chng walk: every New line in order, Old lines beside them.
void WalkLong(CompareRun& run) {
  // n and o2 point at the next line to list on each side; o2 moves by NextNonDpOld, so Old comment
  // lines are passed over. A round takes the changes first, then the matched lines behind them,
  // and each step leaves the cursors past what it listed.
  const TCompareOptions& o = run.Opt;
  const int32_t NS = run.Set.NewAt.StoredCount;
  const int32_t OS = run.Set.OldAt.StoredCount;
  int32_t n = 1;
  int32_t o2 = run.NextNonDpOld(1);
  auto listDp = [&]() {
    TLineEntry& E = run.New(n);
    if (!o.Xdpl) {
      if (const char* raw = run.ListText(true, n)) std::memcpy(E.Text, raw, static_cast<std::size_t>(E.Length));
      ListDpLine(run, n);
    }
    ++n;
  };
  // The loop does not test n against NS, so the entry behind the last New line must be readable
  // and must not be a comment line.
  auto listDps = [&]() {
    while (run.New(n).DpLine) listDp();
  };
  auto unmatchedNew = [&](int32_t i) { return !run.New(i).Matched && !run.New(i).DpLine; };
  while ((n <= NS || o2 <= OS) && !run.host->StopRequested()) {
    const int32_t startN = n, startO = o2;
    if (o.DpActive) listDps();
    // Paired changes: insert and delete runs of one length, interleaved.
    if (n <= NS && o2 <= OS && !run.New(n).Matched && !run.Old(o2).Matched && run.New(n).RunCount > 0 &&
        run.New(n).RunCount == run.Old(o2).RunCount) {
      // Three inserts against three deletes come out as I, D, I, D, I, D and count as 3 paired
      // changes. Runs of unequal length are left to the two blocks below.
      int32_t c = run.New(n).RunCount;
      run.Opt.Totals.PairedChanges += c;
      int32_t k = 0;
      while (c > 0 && n <= NS) {
        listDps();
        while (n <= NS && unmatchedNew(n)) {
          ListInsertedLine(run, n, o2, k);
          ListDeletedLine(run, n, o2, k);
          --c;
          ++k;
          ++n;
          o2 = run.NextNonDpOld(o2 + 1);
        }
        if (n > NS || run.New(n).Matched) break;  // nothing left of the run
      }
    }
    if (n <= NS && unmatchedNew(n)) {
      // With 5 inserts against 2 deletes, 2 count as paired; the 5 are listed together, then the
      // 2.
      if (!run.Old(o2).Matched) run.Opt.Totals.PairedChanges += MinInt(run.New(n).RunCount, run.Old(o2).RunCount);
      // A RunCount of 0 belongs to a line that does not open its run; taking at least one line
      // keeps the walk moving.
      int32_t c = MaxInt(run.New(n).RunCount, 1);
      int32_t k = 0;
      while (c > 0 && n <= NS) {
        listDps();
        if (n <= NS) {
          ListInsertedLine(run, n, o2, k);
          --c;
          ++k;
          ++n;
        }
      }
    }
    if (o2 <= OS && !run.Old(o2).Matched && !run.Old(o2).DpLine) {
      int32_t c = MaxInt(run.Old(o2).RunCount, 1);
      int32_t k = 0;
      while (c > 0 && o2 <= OS) {
        ListDeletedLine(run, n, o2, k);
        --c;
        ++k;
        o2 = run.NextNonDpOld(o2 + 1);
      }
    }
    while (n <= NS && o2 <= OS && run.New(n).Matched && run.Old(o2).Matched) {
      const int32_t count = MaxInt(run.New(n).RunCount, 1);
      if (run.New(n).Reformat) {
        for (int32_t k = 0; k < count && n <= NS; ++k) {
          // The partner decides the Old line, not the cursor, which is then set behind it.
          o2 = run.New(n).Partner;
          ListReformatPair(run, n, o2, k);
          o2 = run.NextNonDpOld(o2 + 1);
          ++n;
          if (o.DpActive) listDps();
        }
      } else {
        for (int32_t k = 0; k < count && n <= NS; ++k) {
          ListMatchedLine(run, n, o2, k);
          o2 = run.NextNonDpOld(run.New(n).Partner + 1);
          ++n;
          if (o.DpActive) listDps();
        }
      }
    }
    if (n == startN && o2 == startO) {
      // No step could take the lines here (pairs out of order); list them
      // one by one so that nothing is lost and the walk ends.
      if (n <= NS) {
        if (run.New(n).Matched)
          ListMatchedLine(run, n, run.New(n).Partner, 0);
        else
          ListInsertedLine(run, n, o2, 0);
        ++n;
      } else {
        ListDeletedLine(run, n, o2, 0);
        o2 = run.NextNonDpOld(o2 + 1);
      }
    }
  }
}

}  // namespace

// The copy belongs to the set's arena and has no terminator; whoever reads it back relies on
// E.Length staying as it is.
char* SaveRaw(CompareRun& run, const TLineEntry& E) {
  char* copy = run.Set.Arena.Allocate(static_cast<std::size_t>(E.Length) + 4);
  std::memcpy(copy, E.Text, static_cast<std::size_t>(E.Length));
  return copy;
}

// The reformat test: equal when the texts are the same byte for byte, or the
// same within the compare columns, or the longer one only adds blanks.
bool SameAfterReformat(const TCompareOptions& o, const TLineEntry& a, const TLineEntry& b) {
  if (a.Length == b.Length && SameBytes(a.Text, b.Text, static_cast<std::size_t>(a.Length))) return true;
  if (o.CcolActive && a.CompLength == b.CompLength &&
      SameBytes(a.Text + o.CcolStart - 1, b.Text + o.CcolStart - 1, static_cast<std::size_t>(a.CompLength)))
    return true;
  // Without compare columns, "A=1;" against the same text with two blanks behind it agrees in the
  // first 4 bytes, and bytes 4 and 5 are blank: equal. "A= 1;" already differs from it at byte 2,
  // so that pair counts as reformatted.
  const TLineEntry& shorter = a.Length <= b.Length ? a : b;
  const TLineEntry& longer = a.Length <= b.Length ? b : a;
  if (!SameBytes(a.Text, b.Text, static_cast<std::size_t>(shorter.Length))) return false;
  int32_t from, to;
  if (!o.CcolActive) {
    from = shorter.Length;
    to = longer.Length;
  } else {
    const TLineEntry& lc = a.CompLength >= b.CompLength ? a : b;
    from = MinInt(a.CompLength, b.CompLength);
    to = lc.CompLength;
    for (int32_t k = from; k < to; ++k)
      if (lc.Text[k] != ' ') return false;
    return true;
  }
  for (int32_t k = from; k < to; ++k)
    if (longer.Text[k] != ' ') return false;
  return true;
}

void MarkIdenticalSet(CompareRun& run) {
  // Pairs line i with line i without comparing, so both sides must hold the same lines. Only the
  // New file is read, as the pairs of an identical set are listed with their New text.
  TCompareOptions& o = run.Opt;
  RewindForListing(run);
  for (int32_t i = 1; i <= run.Set.NewAt.StoredCount; ++i) {
    TLineEntry& N = run.New(i);
    TLineEntry& O = run.Old(i);
    const char* line = ReReadLine(run, run.NewFile, i);
    N.Length = static_cast<int16_t>(run.NewFile.LineLength);
    TakeReadLine(run, N, line);
    // With a Dp option the compare phase has classified the line already;
    // the Old line of an identical set shares its classification.
    if (o.DpActive) {
      if (N.PartDp)
        O.PartDp = true;
      else if (N.DpLine)
        O.DpLine = true;
    }
    // Comment lines stay unmatched: PrePassNew tests Matched first and would otherwise count them
    // as matches.
    if (!N.DpLine) {
      N.Matched = true;
      O.Matched = true;
      N.Partner = i;
      O.Partner = i;
    }
  }
}

void PrepareSequential(CompareRun& run) {
  const TCompareOptions& o = run.Opt;
  // The order matters: files are rewound and earlier saved texts dropped before any reading, Old
  // texts are in place before the New pass compares with them, and all Reformat marks are set
  // before their runs are measured.
  RewindForListing(run);
  run.ClearListTexts();
  // An identical set without Dp options skips the Old pass: no texts are compared and no Old text
  // is listed.
  if (o.LinesDiffer || o.DpActive) PrePassOld(run);
  PrePassNew(run);
  MarkReformatRuns(run);
}

void WalkSequential(CompareRun& run) {
  if (run.Opt.Delta || run.Opt.Ovsum)
    WalkDelta(run);
  else
    WalkLong(run);
}

void ListMatchedLine(CompareRun& run, int32_t n, int32_t o, int32_t k) {
  // k is the line's place in its run, counted from 0; only the first line shows the run's length.
  const TCompareOptions& opt = run.Opt;
  LineBuilder b;
  b.Text(opt, "    ", run.New(n));
  if (!opt.Fscl) {
    b.Put(" ").Num5(NewNumber(run, n)).Put("              ").Num5(OldNumber(run, o));
    if (k == 0) b.Put("   ").Left5(run.New(n).RunCount);
  }
  Hand(run, b.View());
}

void ListInsertedLine(CompareRun& run, int32_t n, int32_t /*o*/, int32_t k) {
  const TCompareOptions& opt = run.Opt;
  const TLineEntry& E = run.New(n);
  LineBuilder b;
  if (E.Moved) {
    b.Text(opt, "IM- ", E);
    if (!opt.Fscl) b.Put(" ").Num5(NewNumber(run, n)).Put(" MOVE(N TO O) ").Num5(OldNumber(run, E.Partner));
  } else {
    b.Text(opt, "I - ", E);
    if (!opt.Fscl) {
      b.Put(" ").Num5(NewNumber(run, n)).Put(" INSERT");
      if (k == 0) b.Put("(NEW)          ").Left5(E.RunCount);
    }
  }
  Hand(run, b.View());
}

void ListDeletedLine(CompareRun& run, int32_t /*n*/, int32_t o, int32_t k) {
  const TCompareOptions& opt = run.Opt;
  const TLineEntry& E = run.Old(o);
  LineBuilder b;
  if (E.Moved) {
    b.Text(opt, "DM- ", E);
    if (!opt.Fscl) b.Put(" ").Num5(NewNumber(run, E.Partner)).Put(" MOVE(O TO N) ").Num5(OldNumber(run, o));
  } else {
    b.Text(opt, "D - ", E);
    if (!opt.Fscl) {
      // Seven blanks, DELETED and six more characters put the Old number 20 places behind the
      // text, where 1 + 5 + 14 put it for a moved line with a five-digit number.
      b.Put("       DELETED");
      if (k == 0)
        b.Put("(OLD) ").Num5(OldNumber(run, o)).Put("   ").Left5(E.RunCount);
      else
        b.Put("      ").Num5(OldNumber(run, o));
    }
  }
  Hand(run, b.View());
}

void ListReformatPair(CompareRun& run, int32_t n, int32_t o, int32_t k) {
  const TCompareOptions& opt = run.Opt;
  {
    LineBuilder b;
    b.Text(opt, "RN- ", run.New(n));
    if (!opt.Fscl) {
      b.Put(" ").Num5(NewNumber(run, n)).Put(" ");
      if (k == 0)
        b.Put("REFORM(NEW)  ").Num5(OldNumber(run, o)).Put("   ").Left5(run.New(n).RunCount);
      else
        b.Put("REFORM       ").Num5(OldNumber(run, o));
    }
    Hand(run, b.View());
  }
  if (!opt.Lorl) return;
  LineBuilder b;
  b.Text(opt, "RO- ", run.Old(o));
  if (!opt.Fscl) {
    b.Put(" ").Num5(OldNumber(run, o)).Put(" REFORM");
    if (k == 0)
      b.Put("(OLD)  ").Num5(OldNumber(run, o));
    else
      b.Put("       ").Num5(OldNumber(run, o));
  }
  Hand(run, b.View());
}

void ListDpLine(CompareRun& run, int32_t n) {
  const TCompareOptions& opt = run.Opt;
  LineBuilder b;
  // The blank flag makes Chng treat a comment line as unchanged, even when it stands inside a
  // change.
  b.Text(opt, "    ", run.New(n));
  if (!opt.Fscl) b.Put(" ").Num5(NewNumber(run, n)).Put(" DPLINE(NEW) ");
  Hand(run, b.View());
}

void EmitListedLine(CompareRun& run, std::string_view line) {
  TCompareOptions& o = run.Opt;
  if (!o.Chng) {
    AddReportLine(run, line);
    return;
  }
  // Slots 1 to 7 hold lines not yet written. Each path below leaves at most 6 in use, so the next
  // call has room for its line.
  ++o.ChngSavedCount;
  o.ContextWindow[static_cast<std::size_t>(o.ChngSavedCount)].assign(line.data(), line.size());
  if (!line.empty() && line[0] != ' ') {
    // A change releases up to six held lines as its leading context, then itself from the last
    // slot. With 20 unchanged lines since the last change, six went out behind that one, six are
    // held and 8 were dropped, so the line says 8; with 10, nothing was dropped and no such line
    // appears.
    if (o.ChngSkipping && o.ChngNotShown != 0) WriteNotShownLine(run);
    for (int32_t s = 1; s <= o.ChngSavedCount; ++s) AddReportLine(run, o.ContextWindow[static_cast<std::size_t>(s)]);
    o.ChngSavedCount = 0;
    o.ChngTrailing = true;
    o.ChngSkipping = false;
    o.ChngNotShown = 0;
  } else if (o.ChngSavedCount == 7) {
    if (o.ChngTrailing) {
      for (int32_t s = 1; s <= 6; ++s) AddReportLine(run, o.ContextWindow[static_cast<std::size_t>(s)]);
      // The seventh line no longer trails the change and becomes the first one held for the next.
      // Swapping keeps the strings' storage in use.
      std::swap(o.ContextWindow[1], o.ContextWindow[7]);
      o.ChngSavedCount = 1;
      o.ChngTrailing = false;
      o.ChngSkipping = true;
    } else {
      // The window slides by one: the oldest line moves to slot 7, where the next call overwrites
      // it, and counts as not shown.
      for (int32_t s = 1; s <= 6; ++s) std::swap(o.ContextWindow[static_cast<std::size_t>(s)], o.ContextWindow[static_cast<std::size_t>(s) + 1]);
      o.ChngSavedCount = 6;
      ++o.ChngNotShown;
    }
  }
}

void WriteNotShownLine(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  // The count itself is left for the caller to clear, as EmitListedLine does after a change.
  o.ChngSkipping = false;
  AddPlainLine(run, "   ************* " + std::to_string(o.ChngNotShown) +
                        " Unchanged New File Lines Not Shown *****************************");
}

}  // namespace lintrova
