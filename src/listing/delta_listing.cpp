/*
 * Walks the lines of the New and Old files in step and lists what changed in groups: a matched
 * run, a reformat run, an insert run and a delete run, some of which may be empty. Run lengths and
 * partners come from the stored line records, so they must be set before the walk. A group gets a
 * counts line, then its reformatted, inserted and deleted lines; matched lines are counted but not
 * listed. Totals and carried matches live in the run's options and so outlast a call.
 */
#include <cstring>
#include <string_view>

#include "listing/listing_framework.h"
#include "listing/report_fields.h"
#include "listing/sequential_listing.h"

namespace lintrova {

// Fields of 16, 12, 12 and 12 bytes make a 52-byte line when a number takes its five columns, well
// within the buffer.
void WriteBlockCounts(CompareRun& run, int32_t m, int32_t i, int32_t d, int32_t r) {
  if (run.Opt.Sbsl) BalanceResultLists(run);
  char line[96];
  char* out = line;
  // A count that is 0 leaves its whole field blank.
  auto field = [&](std::string_view label, int32_t value) {
    if (value > 0) {
      std::memcpy(out, label.data(), label.size());
      out = PutLeft5(out + label.size(), value);
    } else {
      std::memset(out, ' ', label.size() + 5);
      out += label.size() + 5;
    }
  };
  field("   MATCH = ", m);
  field(" INS = ", i);
  field(" DEL = ", d);
  field(" RFM = ", r);
  AddPlainLine(run, std::string_view(line, static_cast<std::size_t>(out - line)));
}

// The Delta/Ovsum walk: groups of unchanged lines followed by a reformat run,
// an insert run and a delete run. Ovsum only counts.
void WalkDelta(CompareRun& run) {
  TCompareOptions& o = run.Opt;
  const int32_t NS = run.Set.NewAt.StoredCount;
  const int32_t OS = run.Set.OldAt.StoredCount;
  auto nextNew = [&](int32_t i) { return run.NextNonDpNew(i + 1); };
  auto nextOld = [&](int32_t i) { return run.NextNonDpOld(i + 1); };
  int32_t n = run.NextNonDpNew(1);
  int32_t q = run.NextNonDpOld(1);
  while ((n <= NS || q <= OS) && !run.host->StopRequested()) {
    const int32_t startN = n, startO = q;
    int32_t m = 0, r = 0, i = 0, d = 0;
    // Lines count from 1, so a start of 0 means the group has no such run.
    int32_t reformNew = 0, reformOld = 0, insertStart = 0, deleteStart = 0;
    if (n <= NS && q <= OS && run.New(n).Matched && run.Old(q).Matched && !run.New(n).Reformat) {
      m = MaxInt(run.New(n).RunCount, 1);  // a run is never shorter than its first line
      for (int32_t k = 0; k < m; ++k) {
        // The partner must be read before n moves on; q then lands just after the Old line paired
        // with the run's last New line.
        q = nextOld(run.New(n).Partner);
        n = nextNew(n);
      }
    }
    if (n <= NS && q <= OS && run.New(n).Reformat && run.Old(q).Reformat) {
      r = MaxInt(run.New(n).RunCount, 1);
      reformNew = n;
      reformOld = q;
      for (int32_t k = 0; k < r; ++k) {
        q = nextOld(run.New(n).Partner);
        n = nextNew(n);
      }
    }
    if (n <= NS && !run.New(n).Matched && run.New(n).RunCount > 0) {
      i = run.New(n).RunCount;
      insertStart = n;
      for (int32_t k = 0; k < i; ++k) n = nextNew(n);
    }
    if (q <= OS && !run.Old(q).Matched && run.Old(q).RunCount > 0) {
      d = run.Old(q).RunCount;
      deleteStart = q;
      for (int32_t k = 0; k < d; ++k) q = nextOld(q);
    }
    if (n == startN && q == startO) {
      // Lines no group step takes (a run without its count): list them one
      // at a time as inserted or deleted so the walk ends with nothing lost.
      if (n <= NS && !run.New(n).Matched) {
        i = 1;
        insertStart = n;
        n = nextNew(n);
      } else if (q <= OS && !run.Old(q).Matched) {
        d = 1;
        deleteStart = q;
        q = nextOld(q);
      } else if (n <= NS) {
        m = 1;
        n = nextNew(n);
        q = nextOld(q);
      } else {
        q = nextOld(q);
      }
    }
    // Counted ahead of the Delta test so that a count-only walk has it too: 3 inserts with 5
    // deletes add 3.
    o.Totals.PairedChanges += MinInt(i, d);
    if (!o.Delta) continue;
    if (m > 0 || i > 0 || d > 0 || r > 0) {
      // While more input is to come, a group of matches alone may go on in the next part, so its
      // count waits: 40 carried, then 3 matches with an insert, print as 43.
      if (!o.InputExhausted && i + d + r == 0) {
        o.CarriedMatches += m;
      } else {
        m += o.CarriedMatches;
        o.CarriedMatches = 0;
        WriteBlockCounts(run, m, i, d, r);
      }
    }
    if (r > 0) {
      int32_t p = reformNew, s = reformOld;
      for (int32_t k = 0; k < r; ++k) {
        ListReformatPair(run, p, s, k);
        s = nextOld(run.New(p).Partner);
        p = nextNew(p);
      }
    }
    // Equal counts pair off and are interleaved, I D I D for two of each. Unequal runs go out as
    // blocks, such as I I D, where PairedRow takes the doubled flag as unpaired.
    if (i > 0 && i == d) {
      int32_t p = insertStart, s = deleteStart;
      for (int32_t k = 0; k < i; ++k) {
        ListInsertedLine(run, p, s, k);
        ListDeletedLine(run, p, s, k);
        p = nextNew(p);
        s = nextOld(s);
      }
    } else {
      int32_t p = insertStart;
      for (int32_t k = 0; k < i; ++k) {
        ListInsertedLine(run, p, deleteStart, k);
        p = nextNew(p);
      }
      int32_t s = deleteStart;
      for (int32_t k = 0; k < d; ++k) {
        ListDeletedLine(run, insertStart, s, k);
        s = nextOld(s);
      }
    }
  }
}

}  // namespace lintrova
