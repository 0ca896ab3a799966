#include "services/ad_sanitizer.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace vidorel::services {
namespace {

// Two rows are worth tracing. In the nested script case the first '<' opens a tag that runs to the
// first '>', so "scr<script" is dropped as one unknown tag and the rest, "ipt>alert(1)", is plain
// text whose '>' gets escaped. In the row with a single-quoted href, the double quotes inside the
// address come out as &quot;, since the output always delimits href with double quotes and a raw
// one would end the value early.
TEST(AdSanitizer, KeepsTheSafeSubsetAndDropsEverythingElse) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      // Allowed
      {"<p><b>Vidorel</b> – مدیریت فیلم<br><a href=\"https://site.example/vidorel\">دانلود</a></p>",
       "<p><b>Vidorel</b> – مدیریت فیلم<br><a href=\"https://site.example/vidorel\">دانلود</a></p>"},
      {"<P><STRONG>S</STRONG> <em>E</em> <I>i</I><br/></P>",
       "<p><strong>S</strong> <em>E</em> <i>i</i><br></p>"},
      {"<a href='http://a.example/?x=1&amp;y=2'>q</a>", "<a href=\"http://a.example/?x=1&amp;y=2\">q</a>"},
      {"1 < 2 & 3 > 2 &amp; &#1601;", "1 &lt; 2 &amp; 3 &gt; 2 &amp; ف"},
      // Links to anything but http(s) lose the tag and keep the text
      {"<a href=\"javascript:alert(1)\">x</a>", "x"},
      {"<a href=\"JaVaScRiPt:alert(1)\">x</a>", "x"},
      {"<a href=\"java&#x73;cript&colon;alert(1)\">x</a>", "x"},
      {"<a href=\"java\tscript:alert(1)\">x</a>", "x"},
      {"<a href=\" https://ok.example\">x</a>", "x"},
      {"<a href=\"file:///etc/passwd\">x</a>", "x"},
      {"<a href=\"/usr/bin/x\">x</a>", "x"},
      {"<a href=\"C:\\Windows\\x.exe\">x</a>", "x"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "x"},
      {"<a href=\"https:///etc/passwd\">x</a>", "x"},
      {"<a>no address</a>", "no address"},
      // Attributes other than href go, event handlers included
      {"<a href=\"https://ok.example\" onclick=\"evil()\" style=\"x\">x</a>",
       "<a href=\"https://ok.example\">x</a>"},
      {"<p onmouseover=\"evil()\" class=c>t</p>", "<p>t</p>"},
      {"<a href='https://ok.example/\"onmouseover=\"x'>q</a>",
       "<a href=\"https://ok.example/&quot;onmouseover=&quot;x\">q</a>"},
      // Script-like elements go with their content; other tags with their markup only
      {"<script>alert(1)</script>after", "after"},
      {"<SCRIPT src=\"https://x.example/a.js\"></SCRIPT>ok", "ok"},
      {"<style>p{color:red}</style><iframe src=\"https://x\">in</iframe>ok", "ok"},
      {"<img src=x onerror=alert(1)>pic", "pic"},
      {"<div><span>kept text</span></div>", "kept text"},
      {"<!-- <script>x</script> -->ok<!DOCTYPE html><?php x ?>", "ok"},
      {"<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
      // Balanced output
      {"<b>unclosed <i>both", "<b>unclosed <i>both</i></b>"},
      {"</b>stray</p>", "stray"},
      {"<a href=\"https://a.example\">one<a href=\"https://b.example\">two</a>",
       "<a href=\"https://a.example\">one</a><a href=\"https://b.example\">two</a>"},
      {"<b>x</p>y</b>", "<b>xy</b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_ad_html(c.input), c.expected) << c.input;
}

// Whatever goes in, only the allowed tags come out, and every '<' and '>'
// belongs to one of them.
TEST(AdSanitizer, RandomMarkupNeverYieldsOtherMarkup) {
  // Many pieces are only parts of a construct, so joining them yields both valid and broken
  // markup. For example "&", "#" and "x6a;" in a row form a character reference for the letter j,
  // and "<" followed by "script" opens a tag that may never be closed.
  const std::vector<std::string> pieces = {"<",
                                           ">",
                                           "</",
                                           "/>",
                                           "a",
                                           " href=",
                                           "\"",
                                           "'",
                                           "javascript:",
                                           "https://x.example/",
                                           "http:",
                                           "script",
                                           "style",
                                           "p",
                                           "b",
                                           "br",
                                           "img",
                                           " onerror=",
                                           "=",
                                           "&",
                                           "#",
                                           "x6a;",
                                           "&#106;",
                                           ";",
                                           "<!--",
                                           "-->",
                                           "<!",
                                           " ",
                                           "\n",
                                           "\t",
                                           "ف",
                                           "strong",
                                           "<a href=\"https://ok.example\">",
                                           "</a>",
                                           "<script>",
                                           "</script>",
                                           "?"};
  // The caret ties the match to the start of the remaining text, so a tag further on cannot excuse
  // a stray '<'. The address part excludes quotes, angle brackets and spaces, so an address that
  // broke out of its attribute would not match. Since br stands outside the optional slash, a
  // closing br fails too.
  const std::regex tag(R"(^(<(/?(p|b|strong|i|em|a)|br)>|<a href="https?://[^"<> ]+">))");
  // With a fixed seed a failing round comes back on the next run with the same standard library.
  std::mt19937 random(20240501);
  // Both bounds are inclusive, hence the size minus one.
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1), length(1, 40);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    for (size_t n = length(random); n > 0; --n) input += pieces[pick(random)];
    const std::string output = sanitize_ad_html(input);
    // Walks the output by whole tags and single bytes. For a b element around "x" the index goes
    // 0, 3, 4, 8 and ends at the size.
    for (size_t i = 0; i < output.size();) {
      if (output[i] == '<') {
        std::smatch match;
        const std::string rest = output.substr(i);
        // This has to stop the test: without a match the length is 0, the index would stay put and
        // the loop would never end.
        ASSERT_TRUE(std::regex_search(rest, match, tag)) << "input: " << input << "\noutput: " << output;
        i += static_cast<size_t>(match.length(0));
        continue;
      }
      // The '>' of an allowed tag is skipped together with its match, so one found here stands in
      // text, where it should have been escaped.
      ASSERT_NE(output[i], '>') << "input: " << input << "\noutput: " << output;
      ++i;
    }
  }
}

}  // namespace
}  // namespace vidorel::services
