/*
 * Table-driven checks of the ZemoUtil helpers. They cover digit filtering, padding, substring and
 * element extraction, markup stripping, hex decoding, accent folding, character classes and XML
 * entity conversion. Each row pairs a call with its expected result, and the row name or tag goes
 * into the failure message, so one run reports every failing case.
 */
#include "foundation/Util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ZemoUtil;

namespace {

// Each call is wrapped in a std::function that returns a string, so helpers with different
// parameter lists can share one table.
struct TextCase {
  const char* name;
  std::function<std::string()> call;
  std::string expected;
};

TEST(UtilTest, TextHelpersTable) {
  // Pairs to compare here: IntToZeroPadded(1234, 3) keeps the last digits ("234"), while
  // PadLeftTo("abcdef", 3) keeps the first ("abc"). HexTextToBinary drops an odd final digit
  // ("4142Z" gives "AB") and turns an invalid pair into a blank (" 41ZZ43 " gives "A C").
  // ReplaceAccentedChars turns a tab into a blank but keeps CR and LF.
  const TextCase cases[] = {
      {"OnlyDigits mixed", [] { return OnlyDigits("12.345-6/A"); }, "123456"},
      {"OnlyDigits empty", [] { return OnlyDigits(""); }, ""},
      {"KeepOnlyDigits", [] { return KeepOnlyDigits("a1b2"); }, "12"},
      {"KeepOnlyLettersAndDigits", [] { return KeepOnlyLettersAndDigits("Aé-1 z"); }, "A1z"},
      {"IntToZeroPadded pads", [] { return IntToZeroPadded(7, 3); }, "007"},
      {"IntToZeroPadded keeps last digits", [] { return IntToZeroPadded(1234, 3); }, "234"},
      {"PadLeftTo cuts to first", [] { return PadLeftTo("abcdef", 3, '0'); }, "abc"},
      {"PadLeftTo fills", [] { return PadLeftTo("7", 3, ' '); }, "  7"},
      {"ZeroFillLeft trims", [] { return ZeroFillLeft(" 42 ", 5); }, "00042"},
      {"Int64ToZeroFilled", [] { return Int64ToZeroFilled(12345678901LL, 14); }, "00012345678901"},
      {"SubstringBetween", [] { return SubstringBetween("a [b] c", "[", "]"); }, "b"},
      {"SubstringBetween no end", [] { return SubstringBetween("a [b c", "[", "]"); }, ""},
      {"SubstringBetween no start", [] { return SubstringBetween("a b] c", "[", "]"); }, ""},
      {"AdjustAddressNumber 1 digit", [] { return AdjustAddressNumber(true, "7"); }, "007"},
      {"AdjustAddressNumber 2 digits", [] { return AdjustAddressNumber(true, " 12 "); }, "012"},
      {"AdjustAddressNumber S/N", [] { return AdjustAddressNumber(true, "S/N"); }, "S/N"},
      {"AdjustAddressNumber off", [] { return AdjustAddressNumber(false, "7"); }, "7"},
      {"RemoveString", [] { return RemoveString("ab", "xabyabz"); }, "xyz"},
      {"StripMarkupTags", [] { return StripMarkupTags("<b>x</b> y"); }, "x y"},
      {"StripMarkupTags unclosed", [] { return StripMarkupTags("a<b>c<d"); }, "ac"},
      {"HexTextToBinary", [] { return HexTextToBinary("4142Z"); }, "AB"},
      {"HexTextToBinary bad pair", [] { return HexTextToBinary(" 41ZZ43 "); }, "A C"},
      {"ReplaceAccentedChars", [] { return ReplaceAccentedChars("Ação Nº"); }, "Acao N "},
      {"ReplaceAccentedChars keeps CR LF", [] { return ReplaceAccentedChars("a\r\nb\tc"); }, "a\r\nb c"},
      {"WithTrailingPathDelimiter empty", [] { return WithTrailingPathDelimiter(""); }, ""},
      {"WithTrailingPathDelimiter adds", [] { return WithTrailingPathDelimiter(" /x "); }, "/x/"},
      {"WithTrailingPathDelimiter keeps", [] { return WithTrailingPathDelimiter("/x/"); }, "/x/"},
      {"FromAnsiText", [] { return FromAnsiText("é"); }, "é"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST(UtilTest, CharacterClasses) {
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("01 3"));
  EXPECT_TRUE(IsAsciiLetter('z'));
  EXPECT_FALSE(IsAsciiLetter('\xE9'));  // é is not an ASCII letter
  EXPECT_TRUE(IsAsciiDigit('9'));
  EXPECT_FALSE(IsAsciiLetterOrDigit('-'));
  // These are single Latin-1 bytes, not UTF-8: accented letters map to their base letter with case
  // kept, and a byte that is no accented letter comes back unchanged.
  EXPECT_EQ(BaseLetterOf('\xC7'), 'C');
  EXPECT_EQ(BaseLetterOf('\xFC'), 'u');
  EXPECT_EQ(BaseLetterOf('\xBA'), '\xBA');
  // The same helper selects between strings and between ints.
  EXPECT_EQ(VariantIfThen(true, std::string("a"), std::string("b")), "a");
  EXPECT_EQ(VariantIfThen(false, 1, 2), 2);
}

// The tag lookup ignores the namespace prefix and letter case ("CSTAT" finds cStat). With tags,
// the result keeps the prefix and attributes of the found element; without tags, it is the inner
// text only. A missing tag gives an empty string in both modes.
TEST(UtilTest, ExtractElementTable) {
  const std::string reply =
      "<soap:Body><ns2:cteRetorno xmlns:ns2=\"x\"><ns2:retCons versao=\"1.04\"><cStat>100</cStat>"
      "</ns2:retCons></ns2:cteRetorno></soap:Body>";
  struct Row {
    const char* tag;
    bool withTags;
    std::string expected;
  } rows[] = {
      {"retCons", true, "<ns2:retCons versao=\"1.04\"><cStat>100</cStat></ns2:retCons>"},
      {"retCons", false, "<cStat>100</cStat>"},
      {"CSTAT", true, "<cStat>100</cStat>"},
      {"cStat", false, "100"},
      {"missing", true, ""},
      {"missing", false, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(ExtractElement(reply, r.tag, r.withTags), r.expected) << r.tag;
}

// Decoding works one level only, so "&amp;amp;" becomes "&amp;". Encoding writes an apostrophe as
// "&#39;". With the UTF-8 flag set, input that is not valid UTF-8 gives an empty string rather
// than a partial result.
TEST(UtilTest, ConvertXmlEntitiesTable) {
  struct Row {
    std::string text;
    bool decode, utf8;
    std::string expected;
  } rows[] = {
      {"a &lt;b&gt; &amp;amp; &quot;&#39;&apos;", true, false, "a <b> &amp; \"''"},
      {"&Ccedil;&atilde;o &eacute;", true, false, "Ção é"},
      {"a<b>&\"'", false, false, "a&lt;b&gt;&amp;&quot;&#39;"},
      {"S\xC3\xA3o", true, true, "São"},
      {"bad \xC3(", true, true, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(ConvertXmlEntities(r.text, r.decode, r.utf8), r.expected) << r.text;
}

}  // namespace
