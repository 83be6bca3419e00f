// The Dp recognisers keep their historical quirks (for example "rem" in small
// letters only for Drem, the s == 1 rule of the two marking helpers, Dhtm's
// loop bound): users compare listings byte for byte, so a line must be
// classified exactly as it always was, and nothing here is "improved". Where
// a reading had to be chosen, the comment at the spot says which.
#include "engine/dp_recognisers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lintrova {
namespace {

constexpr char kBlank = ' ';

bool AllBlank(const char* T, int n) {
  for (int k = 0; k < n; ++k)
    if (T[k] != kBlank) return false;
  return true;
}

// The character after position i: T[i+1] when it lies within the line,
// else a blank.
char NextChar(const char* T, int i, int n) { return i + 1 < n ? T[i + 1] : kBlank; }

// The first position from i on holding '/', '*', '\\' or '"', or n: the only
// characters the C recogniser acts on. Sixteen at a time where it can.
int NextCppSpecial(const char* T, int i, int n) {
#if defined(__SSE2__)
  const __m128i slash = _mm_set1_epi8('/'), star = _mm_set1_epi8('*');
  const __m128i backslash = _mm_set1_epi8('\\'), quote = _mm_set1_epi8('"');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, star)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, quote)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + __builtin_ctz(mask);
  }
#endif
  while (i < n && T[i] != '/' && T[i] != '*' && T[i] != '\\' && T[i] != '"') ++i;
  return i;
}

int FirstNonBlank(const char* T, int n) {
  for (int p = 0; p < n; ++p)
    if (T[p] != kBlank) return p;
  return -1;
}

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Which kind of Pascal comment is open (Ddlc, Ddl2).
enum class PascalComment { None, Paren, Brace };

// Start state shared by Ddlc and Ddl2: "(*" wins over "{"; only the flag read
// is cleared.
PascalComment TakePascalState(TDpScanState& S) {
  if (S.DpParenOpen) {
    S.DpParenOpen = false;
    return PascalComment::Paren;
  }
  if (S.DpBraceOpen) {
    S.DpBraceOpen = false;
    return PascalComment::Brace;
  }
  return PascalComment::None;
}

void CarryPascalState(TDpScanState& S, PascalComment open) {
  if (open == PascalComment::Paren) S.DpParenOpen = true;
  if (open == PascalComment::Brace) S.DpBraceOpen = true;
}

}  // namespace

void MarkCommentToEnd(TLineEntry& E, char* T, int s, int n, DpBlankLog* log) {
  for (int k = s < 0 ? 0 : s; k < n; ++k) T[k] = kBlank;
  if (log != nullptr && s < n) log->push_back({s < 0 ? 0 : s, n});
  if (s == 1 || AllBlank(T, n)) {
    E.DpLine = true;
    E.PartDp = false;
  } else {
    E.PartDp = true;
    E.DpLine = false;
  }
}

void MarkCommentSpan(TLineEntry& E, char* T, int s, int e, int n, DpBlankLog* log) {
  // Every caller passes e <= n; the bound is kept anyway so that T[n] is
  // never written.
  const int end = e < n ? e : n;
  for (int k = s < 0 ? 0 : s; k < end; ++k) T[k] = kBlank;
  if (log != nullptr && s < end) log->push_back({s < 0 ? 0 : s, end});
  if (s == 1 || AllBlank(T, n)) {
    E.DpLine = true;
    E.PartDp = false;  // a Dp line is never part-Dp as well
  } else if (!E.DpLine) {
    E.PartDp = true;
  }
}

void DpRecogniseSem(TLineEntry& E, char* T, int n, DpBlankLog* log) {
  const int p = FirstNonBlank(T, n);
  if (p < 0) return;
  if (T[p] == ';') MarkCommentToEnd(E, T, p + 1, n, log);
}

void DpRecogniseRem(TLineEntry& E, char* T, int n, DpBlankLog* log) {
  const int p = FirstNonBlank(T, n);
  if (p < 0) return;
  if (!(p + 3 < n)) return;
  if (T[p] == 'r' && T[p + 1] == 'e' && T[p + 2] == 'm') MarkCommentToEnd(E, T, p + 1, n, log);
}

void DpRecogniseDlc(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log) {
  PascalComment open = TakePascalState(S);
  int s = 0;
  for (int i = 0; i < n; ++i) {
    const char c = T[i];
    const char next = NextChar(T, i, n);
    switch (open) {
      case PascalComment::None:
        if (c == '(' && next == '*') {
          open = PascalComment::Paren;
          s = i;
          ++i;  // to the "*"; the loop's step moves past it
        } else if (c == '{' && next != '$') {
          open = PascalComment::Brace;
          s = i;
        }
        break;
      case PascalComment::Paren:
        if (c == '*' && next == ')') {
          ++i;
          MarkCommentSpan(E, T, s, i + 1, n, log);
          open = PascalComment::None;
        }
        break;
      case PascalComment::Brace:
        if (c == '}') {
          MarkCommentSpan(E, T, s, i + 1, n, log);
          open = PascalComment::None;
        }
        break;
    }
  }
  if (open != PascalComment::None) {
    CarryPascalState(S, open);
    MarkCommentToEnd(E, T, s, n, log);
  }
}

// Each character goes through two tests in turn: quotes and comment
// openings, then the closing of an open comment. Both see c and next as they
// were when the character was reached, even after the first test has moved i
// past a doubled quote or the '*' of an opening. The end of the line is
// handled after the loop, only when the scan ran to it.
void DpRecogniseDl2(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log) {
  PascalComment open = TakePascalState(S);
  bool inString = false;
  int s = 0;
  for (int i = 0; i < n; ++i) {
    const char c = T[i];
    const char next = NextChar(T, i, n);
    // Quotes, and the opening of a comment.
    if (c == '\'') {
      if (next == '\'')
        ++i;
      else
        inString = !inString;
    } else if ((c == '{' || c == '/' || c == '(') && open == PascalComment::None) {
      if (c == '/' && next == '/') {
        MarkCommentToEnd(E, T, i, n, log);
        return;  // nothing is carried to the next line
      }
      if (c == '{' && next == '$') return;  // a compiler directive: the rest of the line is not scanned
      if (c == '{') {
        open = PascalComment::Brace;
        s = i;
      } else if ((c == '(' || c == '/') && next == '*') {
        open = PascalComment::Paren;
        s = i;
        ++i;
      }
    }
    // The closing of an open comment, on the same c and next.
    const bool starClose = c == '*' && next == ')';
    if ((starClose && open == PascalComment::Paren) || (c == '}' && open == PascalComment::Brace)) {
      if (open == PascalComment::Paren) ++i;
      MarkCommentSpan(E, T, s, i + 1, n, log);
      open = PascalComment::None;
    } else if (!starClose && c != '}' && next == '\'') {
      ++i;  // the quote is passed over
    }
  }
  // The end of the line, reached only when the scan ran to it.
  if (inString) return;
  if (open != PascalComment::None) {
    MarkCommentToEnd(E, T, s, n, log);
    CarryPascalState(S, open);
  }
}

// The character cases below are alternatives, tried in order: a double
// quote followed by a "'" (the character literal '"') passes over the "'" and
// does not toggle the string state.
void DpRecogniseCpp(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log) {
  bool inString = false;
  bool inBlock = false;
  if (S.DpStrOpen) {
    S.DpStrOpen = false;
    inString = true;
  } else if (S.DpBlockOpen) {
    S.DpBlockOpen = false;
    inBlock = true;
  }
  int s = 0;
  int i = 0;
  while (i <= n - 1) {
    // Only four characters can change anything; others are passed by.
    i = NextCppSpecial(T, i, n);
    if (i == n) break;
    const char c = T[i];
    const char next = NextChar(T, i, n);
    if (c == '/') {
      if (!inString) {
        if (next == '/') {
          MarkCommentToEnd(E, T, i, n, log);
          return;  // the end of the line is not handled: not even an open block comment is carried on
        }
        if (next == '*') {
          inBlock = true;
          s = i;
          ++i;
        }
      }
    } else if (c == '*' && next == '/' && inBlock && !inString) {
      ++i;
      MarkCommentSpan(E, T, s, i + 1, n, log);
      inBlock = false;
      S.DpBlockOpen = false;
    } else if (c == '\\' || (c == '"' && next == '\'')) {
      if (i + 1 < n) ++i;  // a backslash at the end passes over nothing
    } else if (c == '"') {
      inString = !inString;
    }
    ++i;
  }
  if (i != n) return;
  if (inBlock) {
    MarkCommentToEnd(E, T, s, n, log);
    S.DpBlockOpen = true;
  } else if (inString) {
    S.DpStrOpen = true;
  }
}

void DpRecogniseHtm(TDpScanState& S, TLineEntry& E, char* T, int n, DpBlankLog* log) {
  bool open = S.DpHtmlOpen;
  S.DpHtmlOpen = false;
  int s = 0;
  int i = 0;
  while (i < n - 1) {
    if (open) {
      if (i + 2 < n && T[i] == '-' && T[i + 1] == '-' && T[i + 2] == '>') {
        MarkCommentSpan(E, T, s, i + 3, n, log);
        open = false;
        i += 3;
      } else {
        ++i;
      }
    } else {
      if (i + 3 < n && T[i] == '<' && T[i + 1] == '!' && T[i + 2] == '-' && T[i + 3] == '-') {
        open = true;
        s = i;
        i += 4;
      } else {
        ++i;
      }
    }
  }
  if (i == n - 1 && open) MarkCommentToEnd(E, T, s, n, log);
  S.DpHtmlOpen = open;
}

// REM keyword: "rem" ignoring letter case. At the start of the line it
// begins a comment whatever follows; elsewhere it must be followed by a blank
// or the end of the line, and going back from it over blanks must reach the
// start of the line (the comment then starts there) or a ":" (the comment
// starts at it). Any other character rejects the keyword for the rest of the
// line. The keyword test does not look at the string state; only the
// backslash does.
void DpRecogniseVbc(TLineEntry& E, char* T, int n, DpBlankLog* log) {
  bool inString = false;
  bool keywordRejected = false;
  for (int i = 0; i < n; ++i) {
    const char c = T[i];
    if (c == '"') {
      inString = !inString;
    } else if (c == '\\') {
      if (!inString) {
        MarkCommentToEnd(E, T, i, n, log);
        return;
      }
    } else if (c == '\'') {
      MarkCommentToEnd(E, T, i, n, log);
      return;
    } else if (i + 2 < n && ToLowerAscii(c) == 'r' && ToLowerAscii(T[i + 1]) == 'e' &&
               ToLowerAscii(T[i + 2]) == 'm') {
      if (keywordRejected) continue;
      if (i == 0) {
        MarkCommentToEnd(E, T, 0, n, log);
        return;
      }
      int start = -1;
      if (i + 3 == n || T[i + 3] == kBlank) {
        int j = i - 1;
        while (j >= 0 && T[j] == kBlank) --j;
        if (j < 0)
          start = 0;
        else if (T[j] == ':')
          start = j;
      }
      if (start < 0) {
        keywordRejected = true;
        continue;
      }
      MarkCommentToEnd(E, T, start, n, log);
      return;
    }
  }
}

void DpRecogniseUdc(TLineEntry& E, char* T, int n, std::string_view udcText,
                    std::string_view udcPart, DpBlankLog* log) {
  if (udcText.empty()) return;
  const char mark = udcText.front();
  for (int i = 0; i < n; ++i) {
    if (T[i] != mark) continue;
    MarkCommentToEnd(E, T, i, n, log);
    if (E.PartDp && udcPart == "No") E.PartDp = false;
    return;
  }
}

}  // namespace lintrova
