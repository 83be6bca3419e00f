#include "listing/unified_diff.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <tuple>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/input_reader.h"
#include "engine/run_context.h"
#include "listing/terminal_text.h"

namespace lintrova {

namespace {

// A window onto an input file, read with pread so that the compare's own
// readers of the same descriptor keep their places. Reads go forward in
// large blocks; a range longer than the window grows it.
class ByteWindow {
 public:
  struct Block {
    explicit Block(std::size_t n) : data(new char[n]), size(n) {}
    std::unique_ptr<char[]> data;
    std::size_t size;
  };

  // Bytes [start, end) of the file, cut short at its end; valid until the
  // next call, and for as long as Held() is held. Sets `error` (and
  // returns nothing) on a read error.
  std::string_view Get(int fd, int64_t start, int64_t end, int& error) {
    if (start >= from_ && end <= from_ + size_) return View(start, end);
    if (end > knownEnd_ && start >= from_ && from_ + size_ == knownEnd_) return View(start, knownEnd_);
    Refill(start, static_cast<std::size_t>(end - start));
    Block& b = *buffer_;
    while (size_ < static_cast<int64_t>(b.size)) {
      const ssize_t got = pread(fd, b.data.get() + size_, b.size - static_cast<std::size_t>(size_), from_ + size_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = errno;
        size_ = 0;
        return {};
      }
      if (got == 0) {
        knownEnd_ = from_ + size_;
        break;
      }
      size_ += got;
    }
    return View(start, std::min(end, from_ + size_));
  }
  const std::shared_ptr<Block>& Held() const { return buffer_; }
  // The bytes from `start` to the end of what the window holds; `start`
  // must lie in it.
  std::string_view Rest(int64_t start) const { return View(start, from_ + size_); }

 private:
  static constexpr std::size_t kBlock = 512 * 1024;
  // A block that no one else holds any longer is read into again: fresh
  // pages for each block would cost more than the reading.
  void Refill(int64_t start, std::size_t wanted) {
    from_ = start;
    size_ = 0;
    buffer_.reset();
    for (auto& b : pool_)
      if (b.use_count() == 1 && b->size >= wanted) {
        buffer_ = b;
        return;
      }
    buffer_ = std::make_shared<Block>(std::max(wanted, kBlock));
    if (pool_.size() < kPooled) pool_.push_back(buffer_);
  }
  static constexpr std::size_t kPooled = 32;
  std::string_view View(int64_t start, int64_t end) const {
    if (end <= start) return {};
    return std::string_view(buffer_->data.get() + (start - from_), static_cast<std::size_t>(end - start));
  }
  std::shared_ptr<Block> buffer_;
  std::vector<std::shared_ptr<Block>> pool_;
  int64_t from_ = 0, size_ = 0;
  int64_t knownEnd_ = INT64_MAX;
};

// The first LF, CR or end-of-file character among the n bytes at p, or n:
// where a line that is one piece ends. Sixteen bytes at a time, as most
// lines are a few dozen bytes.
std::size_t FirstLineByte(const char* p, std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(static_cast<char>(kEofChar));
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, eof));
    if (const int mask = _mm_movemask_epi8(hit)) return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; k < n; ++k)
    if (p[k] == '\n' || p[k] == '\r' || static_cast<unsigned char>(p[k]) == kEofChar) return k;
  return n;
}

// What the compare said of one of its lines (a piece of a diff line).
struct Piece {
  int64_t partner = -1;  // the other file's piece it is matched with
  int64_t line = -1;     // the diff line it belongs to
  int32_t length = 0;    // its length as read
  bool known = false;    // a compare set has taken it
  bool clean = false;    // matched, and not shown as reformatted
  bool dp = false;
};

struct DiffLine {
  int64_t start = 0, end = 0;  // bytes, the line end included
  const char* bytes = nullptr;  // the same in a block the scan read, when one holds them
  int64_t firstPiece = 0;
  int32_t pieces = 0;
  bool newline = false;
};

// Splits one file into diff lines, and each diff line into the lines the
// compare reads in it (pieces), as the compare's reading splits them. The
// split depends on the file's bytes alone, so it runs ahead of the compare
// sets on a thread of its own (in turn with them where no thread can be
// had), a batch of lines at a time.
class LineScanner {
 public:
  struct Batch {
    std::vector<DiffLine> lines;
    std::vector<Piece> pieces;  // theirs, in order, with only line and length set
    std::vector<std::shared_ptr<ByteWindow::Block>> blocks;  // that hold their bytes
    int error = 0;              // the read error that ended the scan
  };

  LineScanner(int fd, bool ieof, bool ahead) : fd_(fd), ieof_(ieof) {
    reader_.Handle = fd;
    reader_.ReadBuffer.assign(64 * 1024, 0);
    if (!ahead) return;
    try {
      thread_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
      // Scanned in turn with the sets.
    }
  }
  ~LineScanner() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;

  // The next batch; false once the file has no more lines (with the error
  // that ended it, if one did).
  bool Next(Batch& batch) {
    if (!thread_.joinable()) {
      batch = Batch{};
      Fill(batch);
      return !batch.lines.empty();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return !queue_.empty() || done_; });
    if (queue_.empty()) {
      batch = Batch{};
      batch.error = error_;
      return false;
    }
    batch = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    cv_.notify_all();
    return !batch.lines.empty();
  }

 private:
  static constexpr std::size_t kBatchLines = 4096;
  static constexpr std::size_t kBatchesAhead = 4;

  void Produce() {
    for (;;) {
      Batch batch;
      const bool more = Fill(batch);
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return queue_.size() < kBatchesAhead || stop_; });
      if (stop_) return;
      queue_.push_back(std::move(batch));
      if (!more) done_ = true;
      lock.unlock();
      cv_.notify_all();
      if (!more) return;
    }
  }

  // Scans up to a batch of lines; false when the file has ended.
  bool Fill(Batch& batch) {
    batch.lines.reserve(kBatchLines);
    batch.pieces.reserve(kBatchLines);
    while (batch.lines.size() < kBatchLines) {
      if (QuickLines(batch) > 0) continue;
      if (!ScanLine(batch)) {
        batch.error = error_;
        return false;
      }
    }
    return true;
  }

  // Lines of one piece that end with an LF, as many as follow each other in
  // the window (and fit the batch): the common case in one loop. The lines
  // near the window's end, and any other line, are left to ScanLine.
  std::size_t QuickLines(Batch& batch) {
    if (textEnded_ || ended_ || error_ != 0) return 0;
    if (scan_.Get(fd_, pos_, pos_ + kMaxLineLength + 2, error_).size() < kMaxLineLength + 2) return 0;
    const std::string_view v = scan_.Rest(pos_);
    const char* p = v.data();
    std::size_t at = 0, added = 0;
    while (batch.lines.size() < kBatchLines && v.size() - at >= kMaxLineLength + 2) {
      const std::size_t length = FirstLineByte(p + at, kMaxLineLength + 1);
      if (length > static_cast<std::size_t>(kMaxLineLength) || p[at + length] != '\n') break;
      DiffLine line;
      line.start = pos_;
      line.end = pos_ + static_cast<int64_t>(length) + 1;
      line.bytes = p + at;
      line.firstPiece = pieces_;
      line.newline = true;
      AddLine(batch, line);
      AddPiece(batch, std::max<int32_t>(static_cast<int32_t>(length), 1));
      pos_ = line.end;
      at += length + 1;
      ++added;
    }
    if (added > 0 && (batch.blocks.empty() || batch.blocks.back() != scan_.Held())) batch.blocks.push_back(scan_.Held());
    return added;
  }

  void AddPiece(Batch& batch, int32_t length) {
    Piece p;
    p.line = lines_ - 1;
    p.length = length;
    batch.pieces.push_back(p);
    ++batch.lines.back().pieces;
    ++pieces_;
  }
  void AddLine(Batch& batch, const DiffLine& line) {
    batch.lines.push_back(line);
    ++lines_;
  }

  // The end of the diff line that goes on at `from`: past its LF, or the
  // end of the file.
  void FindLineEnd(int64_t from, int64_t& end, bool& newline) {
    for (;;) {
      const std::string_view v = scan_.Get(fd_, from, from + 65536, error_);
      if (v.empty()) {
        end = from;
        newline = false;
        return;
      }
      if (const void* lf = std::memchr(v.data(), '\n', v.size())) {
        end = from + (static_cast<const char*>(lf) - v.data()) + 1;
        newline = true;
        return;
      }
      from += static_cast<int64_t>(v.size());
    }
  }

  // Whether the compare's reader took an LF last.
  bool TookLineFeed() {
    if (reader_.BufPos > 0) return reader_.ReadBuffer[static_cast<std::size_t>(reader_.BufPos - 1)] == '\n';
    const int64_t at = reader_.ConsumedOffset() - 1;
    const std::string_view v = scan_.Get(fd_, at, at + 1, error_);
    return !v.empty() && v[0] == '\n';
  }

  // Scans the next diff line into `batch`; false when the file has no more.
  bool ScanLine(Batch& batch) {
    if (ended_ || error_ != 0) return false;
    DiffLine line;
    line.start = pos_;
    line.firstPiece = pieces_;
    if (textEnded_) {
      FindLineEnd(pos_, line.end, line.newline);
      if (line.end == pos_) {
        ended_ = true;
        return false;
      }
      AddLine(batch, line);
      pos_ = line.end;
      return true;
    }
    // Most lines are one piece: no CR and no end-of-file character in them,
    // at most the compare's longest line.
    const std::string_view v = scan_.Get(fd_, pos_, pos_ + kMaxLineLength + 2, error_);
    if (v.empty()) {
      ended_ = true;
      return false;
    }
    const std::size_t most = std::min<std::size_t>(v.size(), kMaxLineLength + 1);
    const std::size_t length = FirstLineByte(v.data(), most);
    const bool lf = length < most && v[length] == '\n';
    const bool atEnd = length == most && v.size() < kMaxLineLength + 2;  // the file ends first
    if (length <= static_cast<std::size_t>(kMaxLineLength) && (lf || atEnd)) {
      line.end = pos_ + static_cast<int64_t>(length) + (lf ? 1 : 0);
      line.newline = lf;
      line.bytes = v.data();
      if (batch.blocks.empty() || batch.blocks.back() != scan_.Held()) batch.blocks.push_back(scan_.Held());
      AddLine(batch, line);
      AddPiece(batch, std::max<int32_t>(static_cast<int32_t>(length), 1));
      pos_ = line.end;
      return true;
    }
    // Any other line is read piece by piece as the compare reads it.
    AddLine(batch, line);
    reader_.BufFileOffset = pos_;
    reader_.BufPos = reader_.BufRemaining = 0;
    reader_.AtEof = false;
    for (;;) {
      ReadLineWith(reader_, false, ieof_);
      DiffLine& l = batch.lines.back();
      if (reader_.AtEof) {
        // The compare reads no further: the rest of this line, and the
        // lines after it, are bytes that no compare set holds.
        textEnded_ = true;
        FindLineEnd(reader_.ConsumedOffset(), l.end, l.newline);
        if (l.end == l.start) {
          batch.lines.pop_back();
          --lines_;
          ended_ = true;
          return false;
        }
        break;
      }
      AddPiece(batch, reader_.LineLength);
      if (TookLineFeed()) {
        l.end = reader_.ConsumedOffset();
        l.newline = true;
        break;
      }
    }
    pos_ = batch.lines.back().end;
    return error_ == 0;
  }

  const int fd_;
  const bool ieof_;
  ByteWindow scan_;
  TInputFile reader_;  // the compare's reading, for lines the quick scan does not take
  int64_t pos_ = 0;         // where the next diff line starts
  int64_t lines_ = 0;       // diff lines scanned
  int64_t pieces_ = 0;      // pieces scanned
  bool ended_ = false;      // no diff line after the last one scanned
  bool textEnded_ = false;  // the compare's reading has ended; the rest is bytes only
  int error_ = 0;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Batch> queue_;
  bool done_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

// One input file: its diff lines and the pieces in them as the scan found
// them, and what the compare sets said of each piece.
struct UnifiedDiffWriter::Side {
  const char* which = "";
  int fd = -1;
  int error = 0;
  struct stat st {};
  ByteWindow compare, out;
  std::unique_ptr<LineScanner> scanner;
  LineScanner::Batch batch;

  std::vector<DiffLine> lines;
  int64_t lineBase = 0;      // diff line number of lines[0]
  std::vector<Piece> pieces;
  int64_t pieceBase = 0;
  int64_t taken = 0;         // pieces a compare set has taken
  // The blocks that hold the bytes of the lines kept, each with the line
  // after the last one of its batch.
  std::deque<std::pair<int64_t, std::vector<std::shared_ptr<ByteWindow::Block>>>> blocks;

  ~Side() {
    scanner.reset();  // its thread reads fd
    if (fd >= 0) ::close(fd);
  }
  int64_t LineCount() const { return lineBase + static_cast<int64_t>(lines.size()); }
  int64_t PieceCount() const { return pieceBase + static_cast<int64_t>(pieces.size()); }
  DiffLine& Line(int64_t i) { return lines[static_cast<std::size_t>(i - lineBase)]; }
  Piece& PieceAt(int64_t i) { return pieces[static_cast<std::size_t>(i - pieceBase)]; }

  // The scan's next lines; false when the file has no more.
  bool Pull() {
    const bool more = scanner->Next(batch);
    if (batch.error != 0 && error == 0) error = batch.error;
    lines.insert(lines.end(), batch.lines.begin(), batch.lines.end());
    pieces.insert(pieces.end(), batch.pieces.begin(), batch.pieces.end());
    if (!batch.blocks.empty()) blocks.emplace_back(LineCount(), std::move(batch.blocks));
    return more;
  }

  // Drops what no later step asks for: lines before `line`, and their pieces.
  void DropBefore(int64_t line) {
    const int64_t drop = line - lineBase;
    if (drop < 16384 || drop * 2 < static_cast<int64_t>(lines.size())) return;
    const int64_t piece = line < LineCount() ? Line(line).firstPiece : PieceCount();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
    lineBase = line;
    const int64_t dropPieces = std::min(piece, taken) - pieceBase;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(dropPieces));
    pieceBase += dropPieces;
    while (!blocks.empty() && blocks.front().first <= lineBase) blocks.pop_front();
  }

  // Whether every piece of `line` has been taken by a set.
  bool Complete(const DiffLine& line) const { return line.firstPiece + line.pieces <= taken; }

  // Whether every piece of `line` is a Dp line; a line of no piece, or one
  // the compare never held, is not.
  bool AllDp(const DiffLine& line) {
    if (line.pieces == 0) return false;
    for (int32_t i = 0; i < line.pieces; ++i) {
      const Piece& p = PieceAt(line.firstPiece + i);
      if (!p.known || !p.dp) return false;
    }
    return true;
  }
};

UnifiedDiffWriter::UnifiedDiffWriter(UnifiedDiffSettings settings, Output output)
    : settings_(std::move(settings)), output_(std::move(output)) {
  if (settings_.Context < 0) settings_.Context = 0;
}

UnifiedDiffWriter::~UnifiedDiffWriter() { Finish(); }

std::string UnifiedDiffWriter::HeaderTime(int64_t seconds, int64_t nanoseconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local {};
  localtime_r(&t, &local);
  char date[64], zone[16];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char text[96];
  std::snprintf(text, sizeof text, "%s.%09lld %s", date, static_cast<long long>(nanoseconds), zone);
  return text;
}

std::string UnifiedDiffWriter::HeaderName(std::string_view name) {
  bool quote = false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c >= 127 || c == '"' || c == '\\') quote = true;
  }
  if (!quote) return std::string(name);
  std::string out = "\"";
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < ' ' || c >= 127) {
          char octal[8];
          std::snprintf(octal, sizeof octal, "\\%03o", c);
          out += octal;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

void UnifiedDiffWriter::Fail(std::string text) {
  if (failure_.empty()) failure_ = std::move(text);
  finished_ = true;
}

void UnifiedDiffWriter::Start(const CompareRun& run) {
  started_ = true;
  const TCompareOptions& o = run.Opt;
  ignoring_ = o.Icas || o.Rovr || o.CcolActive || o.AnyDpOption();
  new_ = std::make_unique<Side>();
  old_ = std::make_unique<Side>();
  for (auto [side, F, which] : {std::tuple{new_.get(), &run.NewFile, "New"}, std::tuple{old_.get(), &run.OldFile, "Old"}}) {
    side->which = which;
    // A descriptor of its own: the run closes its own when it ends.
    side->fd = F->Handle >= 0 ? fcntl(F->Handle, F_DUPFD_CLOEXEC, 0) : -1;
    if (side->fd < 0 || fstat(side->fd, &side->st) != 0) {
      Fail(std::string("cannot read the ") + which + " input file: " + std::strerror(errno));
      return;
    }
  }
  // Small files are diffed in turn with their sets: threads would cost more
  // than they save.
  const bool ahead = new_->st.st_size + old_->st.st_size >= settings_.ThreadsAbove;
  for (Side* side : {new_.get(), old_.get()}) side->scanner = std::make_unique<LineScanner>(side->fd, o.Ieof, ahead);
  if (!ahead) return;
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the diff is made on the listing's thread.
  }
}

// What a compare set said of its lines, taken from its tables on the
// listing's thread, so that the set goes on at once and the diff is made
// beside the next sets.
struct UnifiedDiffWriter::SetFacts {
  struct Line {
    int64_t partner = -1;  // the other file's line it is matched with
    int16_t length = 0;
    bool known = false;  // false: the file changed under the run there
    bool clean = false;
    bool dp = false;
  };
  int64_t start[2] = {0, 0};  // lines of each file before the set (New, Old)
  std::vector<Line> lines[2];
  bool last = false;
};

namespace {

void TakeFacts(const CompareRun& run, bool isNew, int64_t& start, std::vector<UnifiedDiffWriter::SetFacts::Line>& out) {
  const TSetPositions& at = isNew ? run.Set.NewAt : run.Set.OldAt;
  const std::vector<TLineEntry>& table = isNew ? run.Set.NewLineTable : run.Set.OldLineTable;
  const int64_t otherStart = (isNew ? run.Set.OldAt : run.Set.NewAt).StartSkip;
  // A set without differences and without a Dp option is neither matched
  // nor marked: its lines pair by number.
  const bool byNumber = !run.Opt.LinesDiffer && !run.Opt.DpActive;
  start = at.StartSkip;
  out.resize(static_cast<std::size_t>(at.StoredCount));
  for (int32_t k = 1; k <= at.StoredCount; ++k) {
    const TLineEntry& E = table[static_cast<std::size_t>(k)];
    UnifiedDiffWriter::SetFacts::Line& l = out[static_cast<std::size_t>(k - 1)];
    l.length = E.Length;
    l.known = !at.LineLost(k);
    l.dp = E.DpLine;
    if (byNumber) {
      l.partner = otherStart + k - 1;
      l.clean = true;
    } else if (E.Matched) {
      l.partner = otherStart + E.Partner - 1;
      l.clean = !E.Reformat;
    }
  }
}

}  // namespace

std::string UnifiedDiffWriter::TakePieces(const SetFacts& facts, bool isNew) {
  Side& side = isNew ? *new_ : *old_;
  const std::vector<SetFacts::Line>& lines = facts.lines[isNew ? 0 : 1];
  const auto readError = [&] {
    return std::string("error reading the ") + side.which + " input file: " + std::strerror(side.error);
  };
  if (side.taken != facts.start[isNew ? 0 : 1])
    return std::string("the ") + side.which + " input file's lines are not where the compare read them";
  const int64_t end = side.taken + static_cast<int64_t>(lines.size());
  while (side.PieceCount() < end)
    if (!side.Pull())
      return side.error != 0 ? readError() : std::string("the ") + side.which + " input file changed during the compare";
  const int64_t first = side.taken;
  side.taken = end;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    Piece& p = side.PieceAt(first + static_cast<int64_t>(k));
    const SetFacts::Line& l = lines[k];
    // A file that changed under the run no longer splits as the compare
    // read it: such a piece pairs with nothing.
    if (p.length != l.length || !l.known) continue;
    p.known = true;
    p.dp = l.dp;
    p.partner = l.partner;
    p.clean = l.clean;
  }
  // After the last set, the lines no set holds.
  if (facts.last)
    while (side.Pull()) {
    }
  return side.error != 0 ? readError() : std::string();
}

void UnifiedDiffWriter::TakeSet(const CompareRun& run) {
  if (!started_) Start(run);
  auto facts = std::make_unique<SetFacts>();
  TakeFacts(run, true, facts->start[0], facts->lines[0]);
  TakeFacts(run, false, facts->start[1], facts->lines[1]);
  facts->last = run.Opt.InputExhausted;
  if (!worker_.joinable()) {
    MakeDiff(*facts);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return queue_.size() < kSetsAhead; });
  queue_.push_back(std::move(facts));
  lock.unlock();
  cv_.notify_all();
}

void UnifiedDiffWriter::Work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return;
    std::unique_ptr<SetFacts> facts = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    cv_.notify_all();
    MakeDiff(*facts);
  }
}

void UnifiedDiffWriter::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void UnifiedDiffWriter::MakeDiff(const SetFacts& facts) {
  if (finished_) return;
  for (bool isNew : {true, false}) {
    std::string failure = TakePieces(facts, isNew);
    if (!failure.empty()) Fail(std::move(failure));
  }
  if (finished_) return;
  Decide(facts.last);
  if (facts.last && !finished_) {
    finished_ = true;
    if (!buffer_.empty() && !output_(buffer_)) Fail("");
    buffer_.clear();
  }
}

void UnifiedDiffWriter::Decide(bool last) {
  Side& N = *new_;
  Side& O = *old_;
  const auto changedOp = [&](Side& side, int64_t line, char kind) {
    const DiffLine& l = side.Line(line);
    Op op{};
    op.kind = kind;
    op.newline = l.newline;
    op.start = l.start;
    op.end = l.end;
    op.oldPos = kind == '-' ? line : oldNext_;
    op.newPos = kind == '+' ? line : insertFrom_;
    op.ignorable = side.AllDp(l);
    return op;
  };
  const auto sameBytes = [&](const DiffLine& a, const DiffLine& b) {
    if (a.end - a.start != b.end - b.start) return false;
    if (a.bytes != nullptr && b.bytes != nullptr)
      return std::memcmp(a.bytes, b.bytes, static_cast<std::size_t>(a.end - a.start)) == 0;
    // Compared in slices, so a long line needs no window of its length.
    for (int64_t at = 0; at < a.end - a.start;) {
      const int64_t n = std::min<int64_t>(a.end - a.start - at, 65536);
      const std::string_view x = N.compare.Get(N.fd, a.start + at, a.start + at + n, N.error);
      const std::string_view y = O.compare.Get(O.fd, b.start + at, b.start + at + n, O.error);
      if (x.size() != static_cast<std::size_t>(n) || x != y) return false;
      at += n;
    }
    return true;
  };

  while (!finished_ && newNext_ < N.LineCount()) {
    const DiffLine& P = N.Line(newNext_);
    if (!last && !N.Complete(P)) break;
    int64_t context = -1;  // the OLD line it is a context line with
    const Piece* first = P.pieces > 0 ? &N.PieceAt(P.firstPiece) : nullptr;
    if (first != nullptr && first->known && first->partner >= O.pieceBase && first->partner < O.taken) {
      const int64_t q = O.PieceAt(first->partner).line;
      const DiffLine& Q = O.Line(q);
      if (!last && !O.Complete(Q)) break;  // its other pieces come with a later set
      if (q >= oldNext_ && Q.firstPiece == first->partner && Q.pieces == P.pieces) {
        bool paired = true, clean = true;
        for (int32_t i = 0; i < P.pieces && paired; ++i) {
          const Piece& p = N.PieceAt(P.firstPiece + i);
          paired = p.known && p.partner == first->partner + i && O.PieceAt(p.partner).known;
          clean = clean && p.clean;
        }
        if (paired && ((ignoring_ && clean) || sameBytes(P, Q))) context = q;
      }
    } else if ((P.pieces == 0 || N.AllDp(P)) && oldNext_ < O.LineCount()) {
      // Lines the matcher does not pair: bytes after the compare's end of
      // text (an end-of-file character that ends a file), and Dp lines. One
      // is a context line with the OLD line where OLD goes on when that is
      // of the same kind and the same bytes, so an unchanged comment
      // beside a change shows as context.
      const DiffLine& Q = O.Line(oldNext_);
      if (!last && !O.Complete(Q)) break;
      const bool sameKind = P.pieces == 0 ? Q.pieces == 0 : O.AllDp(Q);
      if (sameKind && sameBytes(P, Q)) context = oldNext_;
    }
    if (context >= 0) {
      for (; oldNext_ < context; ++oldNext_) Emit(changedOp(O, oldNext_, '-'));
      for (; insertFrom_ < newNext_; ++insertFrom_) Emit(changedOp(N, insertFrom_, '+'));
      const DiffLine& Q = O.Line(context);
      Op op{};
      op.kind = ' ';
      op.newline = Q.newline;
      op.start = Q.start;
      op.end = Q.end;
      op.oldPos = context;
      op.newPos = newNext_;
      Emit(op);
      oldNext_ = context + 1;
      insertFrom_ = newNext_ + 1;
    }
    ++newNext_;
  }
  if (N.error != 0 || O.error != 0) {
    Fail(std::string("error reading the ") + (N.error != 0 ? "New" : "Old") +
         " input file: " + std::strerror(N.error != 0 ? N.error : O.error));
    return;
  }
  if (last) {
    for (; oldNext_ < O.LineCount(); ++oldNext_) Emit(changedOp(O, oldNext_, '-'));
    for (; insertFrom_ < N.LineCount(); ++insertFrom_) Emit(changedOp(N, insertFrom_, '+'));
    if (!hunk_.empty()) FlushHunk();
    return;
  }
  N.DropBefore(std::min(newNext_, insertFrom_));
  O.DropBefore(oldNext_);
}

// The last Context context lines, in a ring, while no hunk is open.
void UnifiedDiffWriter::KeepBefore(const Op& op) {
  if (settings_.Context == 0) return;
  if (before_.empty()) before_.resize(static_cast<std::size_t>(settings_.Context));
  before_[beforeNext_] = op;
  if (++beforeNext_ == before_.size()) beforeNext_ = 0;
  if (beforeCount_ < before_.size()) ++beforeCount_;
}

// Changes less than 2 * Context + 1 context lines apart share a hunk.
void UnifiedDiffWriter::Emit(const Op& op) {
  if (finished_) return;
  if (op.kind == ' ') {
    if (hunk_.empty()) {
      KeepBefore(op);
      return;
    }
    hunk_.push_back(op);
    if (++trailing_ > 2 * settings_.Context) FlushHunk();
    return;
  }
  if (hunk_.empty()) {
    const std::size_t size = before_.size();
    for (std::size_t i = 0; i < beforeCount_; ++i) hunk_.push_back(before_[(beforeNext_ + size - beforeCount_ + i) % size]);
    beforeCount_ = 0;
    hunkMatters_ = false;
  }
  hunk_.push_back(op);
  trailing_ = 0;
  if (!op.ignorable) hunkMatters_ = true;
}

void UnifiedDiffWriter::FlushHunk() {
  const int64_t cut = trailing_ > settings_.Context ? trailing_ - settings_.Context : 0;
  const std::size_t count = hunk_.size() - static_cast<std::size_t>(cut);
  if (hunkMatters_) WriteHunk(count);
  // The last context lines may lead the next hunk.
  const auto keep = static_cast<std::size_t>(std::min<int64_t>(trailing_, settings_.Context));
  for (std::size_t i = hunk_.size() - keep; i < hunk_.size(); ++i) KeepBefore(hunk_[i]);
  hunk_.clear();
  trailing_ = 0;
  hunkMatters_ = false;
}

namespace {

// A range of a unified hunk header: "start,count", "start" for one line,
// and for none the number of the line before it with ",0".
std::string HunkRange(int64_t before, int64_t count) {
  if (count == 0) return std::to_string(before) + ",0";
  if (count == 1) return std::to_string(before + 1);
  return std::to_string(before + 1) + "," + std::to_string(count);
}

}  // namespace

void UnifiedDiffWriter::WriteHunk(std::size_t count) {
  const UnifiedDiffColors& c = settings_.Colors;
  if (hunks_ == 0) {
    Put(c.Header);
    Put("--- " + HeaderName(settings_.OldName) + "\t" +
        HeaderTime(old_->st.st_mtim.tv_sec, old_->st.st_mtim.tv_nsec));
    Put(c.Reset);
    Put("\n");
    Put(c.Header);
    Put("+++ " + HeaderName(settings_.NewName) + "\t" +
        HeaderTime(new_->st.st_mtim.tv_sec, new_->st.st_mtim.tv_nsec));
    Put(c.Reset);
    Put("\n");
  }
  ++hunks_;
  int64_t oldCount = 0, newCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (hunk_[i].kind != '+') ++oldCount;
    if (hunk_[i].kind != '-') ++newCount;
  }
  Put(c.Hunk);
  Put("@@ -" + HunkRange(hunk_[0].oldPos, oldCount) + " +" + HunkRange(hunk_[0].newPos, newCount) + " @@");
  Put(c.Reset);
  Put("\n");
  for (std::size_t i = 0; i < count && !finished_; ++i) WriteLine(hunk_[i].kind == '+' ? *new_ : *old_, hunk_[i]);
}

void UnifiedDiffWriter::WriteLine(Side& side, const Op& op) {
  const UnifiedDiffColors& c = settings_.Colors;
  const std::string_view color = op.kind == '-' ? c.Deleted : op.kind == '+' ? c.Inserted : std::string_view();
  Put(color);
  Put(std::string_view(&op.kind, 1));
  // The text without its line end; a CR before the LF goes after the
  // colour's end, so that it never shows as a control.
  int64_t end = op.end - (op.newline ? 1 : 0);
  bool cr = false;
  if (op.newline && end > op.start) {
    const std::string_view last = side.out.Get(side.fd, end - 1, end, side.error);
    cr = !last.empty() && last[0] == '\r';
    if (cr) --end;
  }
  for (int64_t at = op.start; at < end && side.error == 0;) {
    const std::string_view v = side.out.Get(side.fd, at, std::min<int64_t>(end, at + 65536), side.error);
    if (v.empty()) break;
    if (settings_.ShowControls && NeedsShowingForTerminal(v)) {
      std::string shown;
      AppendShownForTerminal(shown, v);
      Put(shown);
    } else {
      Put(v);
    }
    at += static_cast<int64_t>(v.size());
  }
  if (side.error != 0) {
    Fail(std::string("error reading the ") + side.which + " input file: " + std::strerror(side.error));
    return;
  }
  if (!color.empty()) Put(c.Reset);
  if (cr) Put("\r");
  Put("\n");
  if (!op.newline) Put("\\ No newline at end of file\n");
}

void UnifiedDiffWriter::Put(std::string_view bytes) {
  if (finished_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= 256 * 1024) {
    if (!output_(buffer_)) Fail("");
    buffer_.clear();
  }
}

}  // namespace lintrova
