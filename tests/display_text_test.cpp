// A line is shown as UTF-8 when it is well-formed UTF-8, else as Latin-1.
#include <gtest/gtest.h>

#include <string>

#include "listing/display_text.h"

namespace lintrova {
namespace {

TEST(DisplayText, ValidLinesStayAndOthersAreReadAsLatin1) {
  struct Case {
    std::string line;
    bool valid;
    std::string shown;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain ASCII\t\x01", true, "plain ASCII\t\x01"},
      {"caf\xc3\xa9 \xe2\x82\xac", true, "caf\xc3\xa9 \xe2\x82\xac"},       // "café €"
      {"\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true, "\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},  // U+1F600, U+10FFFF
      {"\xed\x9f\xbf\xee\x80\x80", true, "\xed\x9f\xbf\xee\x80\x80"},      // either side of the surrogates
      {"caf\xe9", false, "caf\xc3\xa9"},                                    // Latin-1 "café"
      {"\xc3", false, "\xc3\x83"},                                          // cut short at the end
      {"\xe2\x82", false, "\xc3\xa2\xc2\x82"},
      {"\xc0\xaf", false, "\xc3\x80\xc2\xaf"},                              // overlong "/"
      {"\xe0\x80\xaf", false, "\xc3\xa0\xc2\x80\xc2\xaf"},                  // overlong, three bytes
      {"\xf0\x8f\xbf\xbf", false, "\xc3\xb0\xc2\x8f\xc2\xbf\xc2\xbf"},      // overlong, four bytes
      {"\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80"},                  // a surrogate
      {"\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},      // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", false, "\xc3\xb8\xc2\x88\xc2\x80\xc2\x80\xc2\x80"},
      {"\xc3\xa9\x80", false, "\xc3\x83\xc2\xa9\xc2\x80"},  // a stray continuation byte spoils the whole line
      {"\xe2\x28\xa1", false, "\xc3\xa2(\xc2\xa1"},         // a continuation byte missing
      {std::string("a\0\xff", 3), false, std::string("a\0\xc3\xbf", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.line), c.valid) << testing::PrintToString(c.line);
    EXPECT_EQ(DisplayUtf8(c.line), c.shown) << testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace lintrova
