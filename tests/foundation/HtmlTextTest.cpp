// Character references of saved pages, as a table of page texts and the Windows-1252 text they
// decode to.
#include "foundation/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlTextTest, DecodeReferencesTable) {
  // Expected texts are Windows-1252 bytes, so non-ASCII results are written as hex escapes, and
  // literals such as "\xA0" "10" are split because a hex escape would otherwise swallow the digits
  // after it. References that are malformed, unknown or out of range are expected back verbatim.
  struct Row {
    const char* what;
    std::string text, decoded;
  } rows[] = {
      {"markup characters", "A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos; &#39;F&#39;",
       "A & B <C> \"D\" 'E' 'F'"},
      {"decoded once", "&amp;amp; &amp;lt;td&amp;gt; &&amp;", "&amp; &lt;td&gt; &&"},
      {"accented letters, decimal and hexadecimal", "S&atilde;o Jo&#227;o &Aacute;gua &#xE7;&#XC7;&#xe7;",
       "São João Água çÇç"},
      {"no-break space", "R$&nbsp;10", "R$\xA0" "10"},
      {"names of the 128-159 characters", "&euro; &sbquo; &ndash; &lsaquo; &rsaquo; &Yuml; &trade;",
       "\x80 \x82 \x96 \x8B \x9B \x9F \x99"},
      {"numbers 128-159 are the Windows-1252 characters", "a&#150;b&#x80;c&#129;", "a\x96" "b\x80" "c\x81"},
      {"a character outside the code page", "&#8364;&#x20AC;&#128512;&#x3A9;", "\x80\x80??"},
      {"a control character reads as a blank", "a&#10;b&#9;c&#1;d&#x1F;", "a b c d "},
      {"leading zeros, up to seven digits", "&#0000233;&#x00000E9;", "éé"},
      {"eight digits are too many", "&#00000233;&#x000000E9;", "&#00000233;&#x000000E9;"},
      {"numbers that are no character", "&#0; &#x110000; &#xD800; &#xDFFF; &#55296;",
       "&#0; &#x110000; &#xD800; &#xDFFF; &#55296;"},
      {"unknown names, case-sensitive names", "&unknown; &foo; &EACUTE; &Euro;", "&unknown; &foo; &EACUTE; &Euro;"},
      {"malformed references", "&amp &#; &#x; &#xZZ; &#12a; &#-5; &#+5; &#x-5; &; & ;",
       "&amp &#; &#x; &#xZZ; &#12a; &#-5; &#+5; &#x-5; &; & ;"},
      {"a \";\" too far away", "&amp x; &eacute-x;", "&amp x; &eacute-x;"},
      {"at the end", "a &", "a &"},
      {"empty", "", ""},
  };
  // Streaming r.what after each check makes a failing row name itself, while the other rows are
  // still checked.
  for (const Row& r : rows) EXPECT_EQ(htmltext::DecodeReferences(r.text), r.decoded) << r.what;
}

}  // namespace
