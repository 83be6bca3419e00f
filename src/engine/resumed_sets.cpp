#include "engine/resumed_sets.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>
#include <tuple>
#include <utility>

#include "engine/huge_pages.h"
#include "engine/line_feed.h"
#include "engine/line_matcher.h"

namespace lintrova {

namespace {
// Set sizes the window takes; larger sets are read the usual way.
constexpr int32_t kMostSetLines = 65536;
constexpr uint32_t kBucketMask = kKeyHashEntries - 1;  // the matcher's key buckets

}  // namespace

// --- LazyLines ---------------------------------------------------------------

void LazyLines::Start(int32_t count) {
  if (++set_ == 0) {
    std::fill(stamp_.get(), stamp_.get() + entryCount_, 0);
    set_ = 1;
  }
  count_ = count;
  cleared_ = INT32_MAX;
  made_.clear();
  anchors_.clear();
}

void LazyLines::NoteAnchor(int32_t k) {
  const auto at = std::lower_bound(anchors_.begin(), anchors_.end(), k);
  if (at == anchors_.end() || *at != k) anchors_.insert(at, k);
}

int32_t LazyLines::FirstAnchorFrom(int32_t k) const {
  // Besides the noted ones only the end-of-set entry has an anchor, unless
  // a cut emptied it.
  const auto at = std::lower_bound(anchors_.begin(), anchors_.end(), k);
  int32_t found = count_ + 1 < cleared_ && k <= count_ + 1 ? count_ + 1 : INT32_MAX;
  for (auto it = at; it != anchors_.end() && *it < found; ++it)
    if (*it < cleared_) return *it;
  return found;
}

void LazyLines::ClearFrom(int32_t k) {
  cleared_ = k;
  // Entries already made there are made again, empty, when next asked for.
  for (const int32_t m : made_)
    if (m >= k) stamp_.get()[static_cast<std::size_t>(m)] = 0;
}

void LazyLines::Make(int32_t k) {
  const auto i = static_cast<std::size_t>(k);
  stamp_.get()[i] = set_;
  made_.push_back(k);
  TLineEntry& E = entries_.get()[i];
  const ResumedSets& R = *owner_;
  const int32_t otherCount = isNew_ ? R.old_.count : R.new_.count;
  const int32_t otherEnd = otherCount + 1;
  if (k <= 0 || k >= cleared_ || k > count_ + 1) {
    E = TLineEntry{};
    return;
  }
  if (k == count_ + 1) {
    E = EndOfSetEntry(otherCount);
    return;
  }
  const ResumedSets::Side& s = isNew_ ? R.new_ : R.old_;
  const std::size_t at = ResumedSets::Index(s, s.start + k - 1);
  E = s.entry[at]->entry;
  const ResumedSets::Text& T = R.texts_[static_cast<std::size_t>(s.id[at])];
  if (isNew_) {
    // The lowest equal Old line of the set, or none.
    if (T.headOld != ResumedSets::kNone) {
      E.Partner = T.headOld - R.old_.start + 1;
    } else {
      E.Settled = true;
      E.Partner = otherEnd;
    }
  } else {
    const int32_t oldEnd = count_ + 1;
    // The key bucket's next line, and the chain of equal lines for a text
    // some New line has.
    E.Partner = s.nextBucket[at] != ResumedSets::kNone ? s.nextBucket[at] - s.start + 1 : oldEnd;
    E.SameTextLink =
        T.headNew != ResumedSets::kNone && s.nextSame[at] != ResumedSets::kNone ? s.nextSame[at] - s.start + 1 : oldEnd;
  }
}

// --- the paired bits ------------------------------------------------------------

int32_t PairedBits::RowStart(int32_t i, int32_t from) const {
  // Back from i to the nearest clear bit, a word at a time.
  int32_t at = i;
  for (;;) {
    const auto w = static_cast<std::size_t>(at) >> 6;
    const int shift = 63 - (at & 63);
    const uint64_t clear = ~bits_[w] << shift;  // bits up to `at`, at the top
    if (clear != 0) {
      at -= __builtin_clzll(clear);
      return MaxInt(at + 1, from);
    }
    at -= (at & 63) + 1;
    if (at < from) return from;
  }
}

int32_t PairedBits::Most(int32_t from, int32_t to) const {
  int32_t most = 0, row = 0;  // row: set bits running up to `at`
  for (int32_t at = from; at < to;) {
    const auto w = static_cast<std::size_t>(at) >> 6;
    const int lo = at & 63;
    const int n = MinInt(64 - lo, to - at);
    const uint64_t ones = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const uint64_t x = (bits_[w] >> lo) & ones;  // the n bits from `at`, lowest first
    if (x == ones) {
      row += n;
    } else {
      // The row running in from before, the rows inside, and the row that
      // runs on past these bits.
      most = MaxInt(most, row + __builtin_ctzll(~x));
      int inside = 0;
      for (uint64_t y = x; y != 0; y &= y >> 1) ++inside;
      most = MaxInt(most, inside);
      row = __builtin_clzll(~(x << (64 - n)));
    }
    at += n;
  }
  return MaxInt(most, row);
}

void PairedBits::MoveDown(int32_t from, int32_t count) {
  const auto word = static_cast<std::size_t>(from) >> 6;
  const int shift = from & 63;
  const std::size_t words = (static_cast<std::size_t>(count) + 63) >> 6;
  for (std::size_t k = 0; k < words; ++k) {
    const uint64_t lo = bits_[k + word] >> shift;
    const uint64_t hi = shift == 0 || k + word + 1 >= bits_.size() ? 0 : bits_[k + word + 1] << (64 - shift);
    bits_[k] = lo | hi;
  }
  if (count & 63) bits_[words - 1] &= (uint64_t{1} << (count & 63)) - 1;
  std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(words), bits_.end(), 0);
}

// --- the window ----------------------------------------------------------------

ResumedSets::ResumedSets() {
  newLines_.owner_ = this;
  newLines_.isNew_ = true;
  oldLines_.owner_ = this;
  oldLines_.isNew_ = false;
}

bool ResumedSets::Suits(const CompareRun& run, bool afterShortCut) {
  const TCompareOptions& o = run.Opt;
  return afterShortCut && run.Tuning.ResumeCutSets && o.LinesDiffer && !o.DpActive && !o.AnyDpOption() && !o.Fmvl &&
         run.SetLimit() > 0 && run.SetLimit() <= kMostSetLines;
}

void ResumedSets::Reset(int32_t limit) {
  limit_ = limit;
  capacity_ = 1024;
  while (capacity_ < 2 * (limit + 2)) capacity_ *= 2;
  for (Side* s : {&new_, &old_}) {
    s->base = s->start = s->end = 0;
    s->count = 0;
    const auto capacity = static_cast<std::size_t>(capacity_);
    s->entry.reset(new const LineFeed::Line*[capacity]);
    s->id.reset(new int32_t[capacity]);
    s->nextSame.reset(new int32_t[capacity]);
    s->nextBucket.reset(new int32_t[capacity]);
    s->rowStart.reset(new int32_t[capacity]);
    s->rowEnd.reset(new int32_t[capacity]);
    s->paired.Reset(capacity_);
  }
  // The first set's lines fill at most half the table; a table for the
  // sets after it is made when the first renumbering would be due, which
  // short runs never reach.
  std::size_t slots = 1024;
  while (slots < 4 * static_cast<std::size_t>(limit + 2)) slots *= 2;
  textSlots_.assign(slots, kNone);
  texts_.clear();
  texts_.reserve(slots);  // half the larger table: numbered again before it holds more
  lastInBucket_.assign(kBucketMask + 1, kNone);
  static_assert(std::is_trivially_copyable_v<TLineEntry> && std::is_trivially_destructible_v<TLineEntry>);
  const std::size_t entries = static_cast<std::size_t>(limit) + 16;
  for (LazyLines* lines : {&newLines_, &oldLines_}) {
    if (lines->entryCount_ != entries) {
      lines->entries_.reset(static_cast<TLineEntry*>(std::malloc(entries * sizeof(TLineEntry))));
      // Zeroed by calloc: fresh heap pages are not written until an entry
      // is first made on them.
      lines->stamp_.reset(static_cast<uint32_t*>(std::calloc(entries, sizeof(uint32_t))));
      if (lines->entries_ == nullptr || lines->stamp_ == nullptr) throw std::bad_alloc();
      lines->entryCount_ = entries;
    } else {
      std::fill(lines->stamp_.get(), lines->stamp_.get() + entries, 0);
    }
    lines->set_ = 0;
  }
  holding_ = false;
}

template <bool isNew>
void ResumedSets::LeaveBefore(int32_t start) {
  Side& s = isNew ? new_ : old_;
  const int32_t to = MinInt(start, s.end);
  for (int32_t line = s.start; line < to; ++line) {
    const std::size_t at = Index(s, line);
    Text& T = texts_[static_cast<std::size_t>(s.id[at])];
    int32_t& head = isNew ? T.headNew : T.headOld;
    if (head != line) continue;
    head = s.nextSame[at];
    // The side's last line of the text gone: the other side's lines of it
    // can no longer be paired.
    if (head == kNone) SetChainPaired(!isNew, isNew ? T.headOld : T.headNew, false);
  }
  s.start = start;
  if (s.end <= s.start) {
    s.end = s.start;
    s.base = s.start;
  }
}

void ResumedSets::Begin(int32_t newStart, int32_t oldStart, int32_t limit) {
  // Sets only move on, and a run keeps its set size: anything else starts
  // the window afresh.
  if (limit != limit_ || newStart < new_.start || oldStart < old_.start) Reset(limit);
  holding_ = false;
  LeaveBefore<true>(newStart);
  LeaveBefore<false>(oldStart);
  const int32_t entering = 2 * limit - (new_.end - new_.start) - (old_.end - old_.start);
  // The window holds at most a set's lines a side and as many enter: with
  // eight slots a line of the set size, those still in it and those to
  // come fill half the table at the most. Texts whose lines have all left
  // keep their numbers until they would fill more.
  if (texts_.size() + static_cast<std::size_t>(entering) > textSlots_.size() / 2) {
    std::size_t slots = textSlots_.size();
    while (slots < 8 * static_cast<std::size_t>(limit + 2)) slots *= 2;
    if (slots != textSlots_.size()) textSlots_.assign(slots, kNone);
    Compact();
  }
}

void ResumedSets::SetChainPaired(bool isNew, int32_t head, bool paired) {
  Side& s = isNew ? new_ : old_;
  for (int32_t g = head; g != kNone; g = s.nextSame[Index(s, g)]) s.paired.Set(static_cast<int32_t>(Index(s, g)), paired);
}

// Number and Enter run for every line that enters, on the compare's thread:
// inline in the loop over the feed's lines, one copy for each side.
[[gnu::always_inline]] inline int32_t ResumedSets::Number(const LineFeed::Line& line) {
  const TLineEntry& E = line.entry;
  const std::size_t mask = textSlots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(line.hash >> 20) & mask;; i = (i + 1) & mask) {
    const int32_t id = textSlots_[i];
    if (id == kNone) {
      Text& T = texts_.emplace_back();
      T.key = E.Key;
      T.keyLength = E.KeyLength;
      textSlots_[i] = static_cast<int32_t>(texts_.size() - 1);
      return textSlots_[i];
    }
    const Text& T = texts_[static_cast<std::size_t>(id)];
    if (T.key != E.Key || T.keyLength != E.KeyLength) continue;
    // A text whose lines have all left the window is not compared: an
    // equal text takes a new number.
    const TLineEntry* rep = nullptr;
    if (T.lastOld != kNone && T.lastOld >= old_.start && T.lastOld < old_.end)
      rep = &old_.entry[Index(old_, T.lastOld)]->entry;
    else if (T.lastNew != kNone && T.lastNew >= new_.start && T.lastNew < new_.end)
      rep = &new_.entry[Index(new_, T.lastNew)]->entry;
    if (rep != nullptr && SameBytes(rep->Text, E.Text, static_cast<std::size_t>(E.KeyLength))) return id;
  }
}

void ResumedSets::Rebase(Side& s) {
  // The row of one text that runs into the window from before it starts at
  // the window from now on.
  if (s.end > s.start && s.rowStart[Index(s, s.start)] < s.start) {
    const int32_t end = s.rowEnd[Index(s, s.rowStart[Index(s, s.start)])];
    for (int32_t g = s.start; g < MinInt(end, s.end); ++g) s.rowStart[Index(s, g)] = s.start;
    s.rowEnd[Index(s, s.start)] = end;
  }
  const auto from = static_cast<std::size_t>(s.start - s.base);
  const auto n = static_cast<std::size_t>(s.end - s.start);
  std::memmove(s.rowStart.get(), s.rowStart.get() + from, n * sizeof(s.rowStart[0]));
  std::memmove(s.rowEnd.get(), s.rowEnd.get() + from, n * sizeof(s.rowEnd[0]));
  std::memmove(s.entry.get(), s.entry.get() + from, n * sizeof(s.entry[0]));
  std::memmove(s.id.get(), s.id.get() + from, n * sizeof(s.id[0]));
  std::memmove(s.nextSame.get(), s.nextSame.get() + from, n * sizeof(s.nextSame[0]));
  std::memmove(s.nextBucket.get(), s.nextBucket.get() + from, n * sizeof(s.nextBucket[0]));
  s.paired.MoveDown(static_cast<int32_t>(from), static_cast<int32_t>(n));
  s.base = s.start;
}

template <bool isNew>
[[gnu::always_inline]] inline void ResumedSets::Enter(Side& s, const LineFeed::Line* entry) {
  const int32_t line = s.end;
  if (line - s.base >= capacity_) Rebase(s);
  const std::size_t at = Index(s, line);
  s.entry[at] = entry;
  s.end = line + 1;
  const int32_t id = Number(*entry);
  s.id[at] = id;
  if (line > s.start && s.id[at - 1] == id) {
    s.rowStart[at] = s.rowStart[at - 1];
  } else {
    s.rowStart[at] = line;
  }
  s.rowEnd[Index(s, s.rowStart[at])] = line + 1;
  Text& T = texts_[static_cast<std::size_t>(id)];
  int32_t& head = isNew ? T.headNew : T.headOld;
  int32_t& last = isNew ? T.lastNew : T.lastOld;
  const int32_t otherHead = isNew ? T.headOld : T.headNew;
  s.nextSame[at] = kNone;
  if (head != kNone && last != kNone && last >= s.start) {
    s.nextSame[Index(s, last)] = line;
  } else {
    // The side's first line of the text: the other side's lines of it can
    // be paired from now on.
    if (head == kNone) SetChainPaired(!isNew, otherHead, true);
    head = line;
  }
  last = line;
  s.paired.Set(static_cast<int32_t>(at), otherHead != kNone);
  if (!isNew) {
    int32_t& bucketLast = lastInBucket_[static_cast<std::size_t>(static_cast<uint16_t>(entry->entry.Key) & kBucketMask)];
    s.nextBucket[at] = kNone;
    if (bucketLast != kNone && bucketLast >= s.start) s.nextBucket[Index(s, bucketLast)] = line;
    bucketLast = line;
  }
}

template <bool isNew>
int32_t ResumedSets::TakeLines(TInputFile& F, LineFeed& feed, int32_t held, int32_t limit) {
  Side& s = isNew ? new_ : old_;
  // Each line's first look into the table of texts misses the cache: made
  // some lines ahead, the misses overlap.
  constexpr int32_t kAhead = 8;
  const std::size_t mask = textSlots_.size() - 1;
  return feed.HandOut(F, held, limit, [&](const LineFeed::Line* lines, const LineFeed::LineDp*, int32_t n, int32_t) {
    for (int32_t k = 0; k < n; ++k) {
      if (k + kAhead < n) __builtin_prefetch(&textSlots_[(lines[k + kAhead].hash >> 20) & mask]);
      Enter<isNew>(s, &lines[k]);
    }
  });
}

int32_t ResumedSets::Take(bool isNew, TInputFile& F, LineFeed& feed, int32_t start, int32_t limit) {
  Side& s = isNew ? new_ : old_;
  // The lines still in the window were taken by an earlier set: the file's
  // longest line and end-of-file flag have seen them.
  const int32_t held = s.end > start ? s.end - start : 0;
  if (held > 0) F.LineLength = s.entry[Index(s, start + held - 1)]->entry.Length;
  F.LinesRead = start + held;
  s.count = isNew ? TakeLines<true>(F, feed, held, limit) : TakeLines<false>(F, feed, held, limit);
  return s.count;
}

void ResumedSets::Compact() {
  // A text whose lines have all left keeps its number until the table
  // fills. The lines' chains, rows and paired bits do not depend on the
  // numbers: only the numbers of the lines in the window change.
  std::vector<int32_t> renamed(texts_.size(), kNone);
  std::fill(textSlots_.begin(), textSlots_.end(), kNone);
  const std::size_t mask = textSlots_.size() - 1;
  std::size_t kept = 0;
  for (std::size_t id = 0; id < texts_.size(); ++id) {
    const Text& T = texts_[id];
    const LineFeed::Line* one = T.headOld != kNone   ? old_.entry[Index(old_, T.headOld)]
                                : T.headNew != kNone ? new_.entry[Index(new_, T.headNew)]
                                                     : nullptr;
    if (one == nullptr) continue;
    std::size_t i = static_cast<std::size_t>(one->hash >> 20) & mask;
    while (textSlots_[i] != kNone) i = (i + 1) & mask;
    textSlots_[i] = static_cast<int32_t>(kept);
    renamed[id] = static_cast<int32_t>(kept);
    texts_[kept++] = T;
  }
  texts_.resize(kept);
  for (Side* s : {&new_, &old_})
    for (int32_t g = s->start; g < s->end; ++g) s->id[Index(*s, g)] = renamed[static_cast<std::size_t>(s->id[Index(*s, g)])];
}

void ResumedSets::Slide() {
  newLines_.Start(new_.count);
  oldLines_.Start(old_.count);
  oldStretchMost_ = -1;
  holding_ = true;
}

bool ResumedSets::TimeToLook() {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (lookedAtNs_ != INT64_MIN && now - lookedAtNs_ < 20'000'000) return false;
  lookedAtNs_ = now;
  return true;
}

bool ResumedSets::Holds(const CompareRun& run) const {
  return holding_ && run.Set.NewAt.StartSkip == new_.start && run.Set.OldAt.StartSkip == old_.start &&
         run.Set.NewAt.StoredCount == new_.count && run.Set.OldAt.StoredCount == old_.count;
}

int32_t ResumedSets::NewStretchFrom(int32_t r) const {
  if (r >= new_.count) return 0;
  const auto from = static_cast<int32_t>(Index(new_, new_.start));
  const int32_t at = from + r, to = from + new_.count;
  // A row that line r is in counts from its start.
  return new_.paired.Most(new_.paired.Get(at) ? new_.paired.RowStart(at, from) : at, to);
}

int32_t ResumedSets::OldStretchMost() const {
  if (oldStretchMost_ < 0) {
    const auto from = static_cast<int32_t>(Index(old_, old_.start));
    oldStretchMost_ = old_.paired.Most(from, from + old_.count);
  }
  return oldStretchMost_;
}

void ResumedSets::DeliverAsRead(CompareRun& run) {
  for (auto [s, table, other] : {std::tuple{&new_, &run.Set.NewLineTable, old_.count},
                                 std::tuple{&old_, &run.Set.OldLineTable, new_.count}}) {
    if (table->size() < static_cast<std::size_t>(s->count) + 3) table->resize(static_cast<std::size_t>(s->count) + 3);
    (*table)[0] = TLineEntry{};
    for (int32_t k = 1; k <= s->count; ++k)
      (*table)[static_cast<std::size_t>(k)] = s->entry[Index(*s, s->start + k - 1)]->entry;
    (*table)[static_cast<std::size_t>(s->count) + 1] = EndOfSetEntry(other);
  }
  holding_ = false;
}

void ResumedSets::FindEqualLines(std::vector<TLineEntry>& N, EqualOldLines& equal, std::vector<int32_t>& first) const {
  const int32_t oldEnd = old_.count + 1;
  auto inSet = [](const Side& s, int32_t line, int32_t end) {
    return line == kNone || line >= s.start + s.count ? end : line - s.start + 1;
  };
  equal.oldEnd_ = oldEnd;
  AssignAdvised(equal.next_, static_cast<std::size_t>(oldEnd) + 1, oldEnd);
  AssignAdvised(first, static_cast<std::size_t>(oldEnd) + 1, 0);
  for (int32_t o = 1; o <= old_.count; ++o) {
    const std::size_t at = Index(old_, old_.start + o - 1);
    equal.next_[static_cast<std::size_t>(o)] = inSet(old_, old_.nextSame[at], oldEnd);
    first[static_cast<std::size_t>(o)] = inSet(old_, texts_[static_cast<std::size_t>(old_.id[at])].headOld, oldEnd);
  }
  for (int32_t n = 1; n <= new_.count; ++n) {
    const Text& T = texts_[static_cast<std::size_t>(new_.id[Index(new_, new_.start + n - 1)])];
    N[static_cast<std::size_t>(n)].Partner = inSet(old_, T.headOld, oldEnd);
  }
}

void ResumedSets::Release() {
  for (Side* s : {&new_, &old_}) *s = Side{};
  std::vector<Text>().swap(texts_);
  std::vector<int32_t>().swap(textSlots_);
  std::vector<int32_t>().swap(lastInBucket_);
  for (LazyLines* lines : {&newLines_, &oldLines_}) {
    lines->entries_.reset();
    lines->stamp_.reset();
    lines->entryCount_ = 0;
    lines->count_ = lines->cleared_ = 0;
  }
  limit_ = 0;  // the next Begin resets
  holding_ = false;
  oldStretchMost_ = -1;
}

void ResumedSets::Deliver(CompareRun& run) {
  for (auto [lines, table, count] : {std::tuple{&newLines_, &run.Set.NewLineTable, run.Set.NewAt.LineCount},
                                     std::tuple{&oldLines_, &run.Set.OldLineTable, run.Set.OldAt.LineCount}}) {
    if (table->size() < static_cast<std::size_t>(count) + 3) table->resize(static_cast<std::size_t>(count) + 3);
    for (int32_t k = 0; k <= count + 1; ++k) (*table)[static_cast<std::size_t>(k)] = (*lines)[k];
  }
  holding_ = false;
}

}  // namespace lintrova
