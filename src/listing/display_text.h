// How a listing line is shown as text. The listing itself is bytes; a line is
// read as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise, decided per
// line so that one binary line cannot spoil the others. Plain C++ so that the
// batch writers can use it without Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lintrova {

// True when text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view text);

// The line itself when it is valid UTF-8, else its bytes read as Latin-1 and
// written as UTF-8 (every byte one character).
std::string DisplayUtf8(std::string_view line);

// The character at text[i] of a text known to be valid UTF-8; i moves past
// it (never past the text's end).
char32_t NextUtf8Character(std::string_view text, std::size_t& i);

// Appends code point c as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace lintrova
