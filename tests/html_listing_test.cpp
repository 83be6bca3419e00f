// The HTML page of a listing: what its text escapes, and that writing it
// leaves the listing on standard output as it was. How a browser shows it
// is html_browser_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "batch_run.h"
#include "fake_host.h"
#include "listing/html_listing.h"

namespace lintrova::test {
namespace {

TEST(HtmlText, MarkupQuotesAndControlsAreEscaped) {
  struct Case {
    std::string text, html;
  } cases[] = {
      {"<script>a</script>", "&lt;script&gt;a&lt;/script&gt;"},
      {"</td><td x='1' y=\"2\">", "&lt;/td&gt;&lt;td x=&#39;1&#39; y=&quot;2&quot;&gt;"},
      {"a & b &amp;", "a &amp; b &amp;amp;"},
      // Control characters as the listing shows one: a dot (NUL included).
      {std::string("a\tb\x1b[0m\x7f") + std::string(1, '\0'), "a.b.[0m.."},
      // UTF-8 as it is; any other line byte by byte as Latin-1, whose
      // 0x80..0x9F are controls too.
      {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
      {"caf\xe9 \x80", "caf\xc3\xa9 ."},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendHtmlText(out, c.text);
    EXPECT_EQ(out, c.html) << c.text;
  }
}

TEST(HtmlText, HtmlNames) {
  for (const char* name : {"a.html", "/x/y/LIST.HTM", "b.Html"}) EXPECT_TRUE(IsHtmlName(name)) << name;
  for (const char* name : {"a.txt", "html", "/x.html/y", "a.rtf", "a.xhtml"}) EXPECT_FALSE(IsHtmlName(name)) << name;
}

// The page is written beside the listing: standard output and --list2 hold
// the same bytes as without it, for each kind of listing.
TEST(HtmlBatch, ListingOnStandardOutputIsUnchanged) {
  TempDir dir;
  dir.Write("new.txt", "a\nb b\n<x>\nc\nd\n");
  dir.Write("old.txt", "a\nbb\n&y\nc\nd\ne\n");
  for (const std::vector<std::string>& opts :
       {std::vector<std::string>{"--type", "Long", "--opts", "Lorl"}, {"--type", "Chng", "--opts", "Sbsl Lorl Fscl"},
        {"--type", "Delta"}, {"--type", "Long", "--opts", "Clnc"}}) {
    std::vector<std::string> plain = {"--batch", "--list2", "plain2.txt"}, paged = {"--batch", "--list2", "paged2.txt",
                                                                                     "--html", "page.html"};
    for (auto* args : {&plain, &paged}) {
      args->insert(args->end(), opts.begin(), opts.end());
      args->insert(args->end(), {"new.txt", "old.txt"});
    }
    const Outcome a = RunProgram(plain, dir.Path(), {});
    const Outcome b = RunProgram(paged, dir.Path(), {});
    ASSERT_EQ(b.exitCode, 1) << b.Describe();
    EXPECT_EQ(a.exitCode, b.exitCode);
    EXPECT_EQ(a.out, b.out) << opts[1];
    EXPECT_EQ(ReadWhole(dir.Path() + "/plain2.txt"), ReadWhole(dir.Path() + "/paged2.txt"));
    const std::string page = ReadWhole(dir.Path() + "/page.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;x&gt;"), std::string::npos);
    // Two columns of text for a side-by-side or line-list listing.
    const bool two = opts.back().find("Sbsl") != std::string::npos || opts.back() == "Clnc";
    EXPECT_EQ(page.find("<th>Old File</th>") != std::string::npos, two) << opts[1];
  }
}

}  // namespace
}  // namespace lintrova::test
