#include "foundation/XmlText.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Exceptions.h"

using namespace kivAuxiliar;

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
}

TEST(XmlTextTest, PrepareXmlTextTable) {
  struct Row {
    bool collapse;
    std::string text;
    bool fold;
    std::string expected;
  } rows[] = {
      {true, "  São  Paulo & Cia  ", true, "Sao Paulo &amp; Cia"},
      {true, "Ação", false, "Ação"},
      {true, "Ação", true, "Acao"},
      {true, "Nº 5", true, "N 5"},
      {true, "a\t \r\nb", true, "a b"},
      {false, "a  b", true, "a  b"},
      {true, "<a href=\"x\">'", true, "&lt;a href=&quot;x&quot;&gt;&#39;"},
      {true, "&amp;", true, "&amp;amp;"},
      {true, "Espa\xF1" "a ª", true, "Espa a"},
      {true, "àâêôûãõáéíóúçüîäëïöèìòùÀÂÊÔÛÃÕÁÉÍÓÚÇÜÎÄËÏÖÈÌÒÙ", true,
       "aaeouaoaeioucuiaeioeiouAAEOUAOAEIOUCUIAEIOEIOU"},
      // Control characters never reach the XML, whatever the options; tab, LF and CR may.
      {false, "a\x01\x1F" "b\tc", false, "a  b\tc"},
      {true, "a\x01\x02" "b", false, "a b"},
      {false, "\r\n x \x07", false, "x"},
      {true, "", true, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(PrepareXmlText(r.collapse, r.text, r.fold), r.expected) << r.text;
}

// Values that need no preparation are written as they are; any byte, at either end, between
// letters or doubled, under every option, must be told apart exactly as preparing it would.
TEST(XmlTextTest, IsXmlReadyAgreesWithPreparing) {
  for (int b = 0; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& text : {c, "a" + c, c + "a", "a" + c + "b", "a" + c + c + "b", "ab " + c + "d"})
      for (const bool collapse : {true, false})
        for (const bool fold : {true, false})
          EXPECT_EQ(IsXmlReady(collapse, text, fold), PrepareXmlText(collapse, text, fold) == text)
              << "byte " << b << " collapse " << collapse << " fold " << fold;
  }
  EXPECT_TRUE(IsXmlReady(true, "", true));
  EXPECT_TRUE(IsXmlReady(true, "31140533601827000100550010000033101633109420", true));
  EXPECT_FALSE(IsXmlReady(true, "a  b", true));
  EXPECT_TRUE(IsXmlReady(false, "a  b", true));
}

TEST(XmlTextTest, EscapeXmlTextTable) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"135140000123456", "135140000123456"},
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&#39;"},
      {"k\x07Yp3\x01" "F0=", "k Yp3 F0="},     // controls XML can't hold become blanks
      {"l1\tl2\r\nl3", "l1\tl2\r\nl3"},          // tab and line breaks stay
      {"  Ação  ", "  Ação  "},                    // nothing else changes: no trim, no folding
  };
  for (const Row& r : rows) EXPECT_EQ(kivAuxiliar::EscapeXmlText(r.in), r.out) << r.in;
}

TEST(XmlTextTest, DecodeXmlEntitiesTable) {
  struct Row {
    std::string text;
    std::string expected;
  } rows[] = {
      {"a &lt;b&gt; &amp;amp;", "a <b> &amp;"},
      {"&#xE9;", "é"},
      // A reference is one code point whatever its count of digits.
      {"caf&#x00E9;", "café"},
      {"&#x000000000041;&#x0041;", "AA"},
      {"&#x20AC; &#x201C;", "\x80 \x93"},
      // Code points Windows-1252 lacks, and numbers that are no character, as any other
      // unrepresentable character: near character or '?'.
      {"&#x4142;", "?"},
      {"&#x414;x", "?x"},
      {"&#x0;&#x00;", "??"},
      {"&#xD800;&#x110000;&#x1234567;", "???"},
      {"x&#x41", "xA"},
      {" &quot;q&quot; &#39;s&#39; ", "\"q\" 's'"},
      {"&unknown; &#233; &", "&unknown; &#233; &"},
      // A reference that holds no number stays as written, whatever follows it; references
      // after it are still decoded.
      {"&#x;", "&#x;"},
      {"&#xG;", "&#xG;"},
      {"3514&#xG;0001", "3514&#xG;0001"},
      {"&#xi", "&#xi"},
      {"a&#x", "a&#x"},
      {"&#;", "&#;"},
      {"&#99999999999;", "&#99999999999;"},
      {"&#xZZ;&amp;&#x41;", "&#xZZ;&A"},
      {"&#x41 b", "&#x41 b"},
      {"&#x 41;", "&#x 41;"},
      {"&#x-41;", "&#x-41;"},
      {"&#x&amp;;", "&#x&;"},
      {"&#X41;", "&#X41;"},
  };
  for (const Row& r : rows) EXPECT_EQ(DecodeXmlEntities(r.text), r.expected) << r.text;
}

TEST(XmlTextTest, HexConversions) {
  EXPECT_EQ(HexToInt("FF"), 255);
  EXPECT_EQ(HexToInt("7fffffff"), 2147483647);
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_THROW(HexToInt(""), EConvertError);
  EXPECT_THROW(HexToInt("G1"), EConvertError);
  EXPECT_THROW(HexToInt("123456789"), EConvertError);
  try {
    HexToInt("x");
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'$x' is not a valid integer value");
  }
  EXPECT_EQ(HexPairsToText("414243"), "ABC");
  EXPECT_EQ(HexPairsToText("4"), "\x04");
  EXPECT_EQ(HexPairsToText(""), "");
}

TEST(XmlTextTest, FormatXmlDateTime) {
  EXPECT_EQ(FormatXmlDateTime(At(2014, 3, 5, 7, 8, 9, 500)), "2014-03-05T07:08:09");
  EXPECT_EQ(FormatXmlDateTime(At(2014, 2, 1, 8, 5, 9)), "2014-02-01T08:05:09");
  EXPECT_EQ(FormatXmlDateTime(At(2014, 2, 1, 8, 5, 9) - 1e-11), "2014-02-01T08:05:09");
  EXPECT_EQ(FormatXmlDateTime(0), "1899-12-30T00:00:00");
}

TEST(XmlTextTest, OffsetsByStateAndSeason) {
  struct Row {
    const char* uf;
    TDateTime moment;
    const char* offset;
  } rows[] = {
      {"SP", At(2014, 1, 15, 12), "-02:00"},
      {"SP", At(2014, 3, 15), "-03:00"},
      {"BA", At(2014, 1, 15), "-03:00"},
      {"MT", At(2014, 1, 15), "-03:00"},
      {"MS", At(2014, 7, 15), "-04:00"},
      {"AM", At(2014, 1, 15), "-04:00"},
      {"AM", At(2014, 7, 15), "-04:00"},
      {"91", At(2014, 1, 15), "-02:00"},
      {"90", At(2014, 1, 15), "-02:00"},
      {"", At(2014, 7, 15), "-03:00"},
      {"XX", At(2014, 1, 15), ""},
      {"sp", At(2014, 1, 15), ""},
      // Season bounds: the start Sunday counts whole, the end Sunday only at its first instant.
      {"SP", At(2013, 10, 19, 23, 59, 59), "-03:00"},
      {"SP", At(2013, 10, 20), "-02:00"},
      {"RS", At(2013, 12, 31, 23), "-02:00"},
      {"SP", At(2014, 2, 16), "-02:00"},
      {"SP", At(2014, 2, 16, 0, 0, 1), "-03:00"},
      // 2012: the third Sunday of February was the Sunday of Carnival, a week more.
      {"DF", At(2012, 2, 19, 12), "-02:00"},
      {"DF", At(2012, 2, 26), "-02:00"},
      {"DF", At(2012, 2, 26, 12), "-03:00"},
      // 2015: the third Sunday of February was the Sunday of Carnival, a week more.
      {"SP", At(2015, 2, 15, 12), "-02:00"},
      {"SP", At(2015, 2, 22), "-02:00"},
      {"SP", At(2015, 2, 22, 0, 0, 1), "-03:00"},
      // 2018: the season began on 4 November, not on the third Sunday of October.
      {"SP", At(2018, 10, 21, 12), "-03:00"},
      {"SP", At(2018, 10, 25), "-03:00"},
      {"MT", At(2018, 10, 25), "-04:00"},
      {"SP", At(2018, 11, 3, 23, 59, 59), "-03:00"},
      {"SP", At(2018, 11, 4), "-02:00"},
      {"MS", At(2018, 12, 25), "-03:00"},
      // Before the seasons of the 2008 rule no season is known: standard time.
      {"SP", At(2008, 1, 15), "-03:00"},
      {"SP", At(2008, 10, 18, 23), "-03:00"},
      {"SP", At(2008, 10, 19), "-02:00"},
      // The summer of 2018-2019 was the last one with daylight saving.
      {"SP", At(2019, 1, 15), "-02:00"},
      {"SP", At(2019, 2, 17), "-02:00"},
      {"SP", At(2019, 2, 18), "-03:00"},
      {"SP", At(2019, 10, 25), "-03:00"},
      {"SP", At(2020, 1, 15), "-03:00"},
      {"MT", At(2020, 1, 15), "-04:00"},
      {"RJ", At(2025, 12, 1), "-03:00"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(UTCOffsetForUF(r.uf, r.moment), r.offset) << r.uf << " " << FormatXmlDateTime(r.moment);
  EXPECT_TRUE(IsDaylightSavingTime("GO", At(2014, 1, 15)));
  EXPECT_FALSE(IsDaylightSavingTime("BA", At(2014, 1, 15)));
  EXPECT_FALSE(IsDaylightSavingTime("DF", At(2021, 1, 15)));
}

TEST(XmlTextTest, SeasonDatesTable) {
  struct Row {
    const char* name;
    TDateTime actual;
    TDateTime expected;
  } rows[] = {
      {"Easter 2014", EasterDate(2014), At(2014, 4, 20)},
      {"Easter 2012", EasterDate(2012), At(2012, 4, 8)},
      {"Easter 2019", EasterDate(2019), At(2019, 4, 21)},
      {"Carnival 2014", CarnivalDate(2014), At(2014, 3, 4)},
      {"Carnival 2012", CarnivalDate(2012), At(2012, 2, 21)},
      {"end 2012 postponed", DaylightSavingEnd(2012), At(2012, 2, 26)},
      {"end 2014", DaylightSavingEnd(2014), At(2014, 2, 16)},
      {"start 2013", DaylightSavingStart(2013), At(2013, 10, 20)},
      {"start 2018 moved to November", DaylightSavingStart(2018), At(2018, 11, 4)},
      {"end 2015 postponed", DaylightSavingEnd(2015), At(2015, 2, 22)},
      {"start 2019 by the rule, no season", DaylightSavingStart(2019), At(2019, 10, 20)},
      {"third Sunday from a Sunday", ThirdSunday(2015, 2), At(2015, 2, 15)},
      {"third Sunday from a Saturday", ThirdSunday(2014, 3), At(2014, 3, 16)},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatXmlDateTime(r.actual), FormatXmlDateTime(r.expected)) << r.name;
}

// Every published season, written out by hand from the decrees: the day before its start and
// the day after its end are standard time, its first and last days are summer time.
TEST(XmlTextTest, PublishedSeasonsBoundTheSummerTime) {
  struct Season {
    TDateTime start;
    TDateTime end;
  } seasons[] = {
      {At(2008, 10, 19), At(2009, 2, 15)}, {At(2009, 10, 18), At(2010, 2, 21)},
      {At(2010, 10, 17), At(2011, 2, 20)}, {At(2011, 10, 16), At(2012, 2, 26)},
      {At(2012, 10, 21), At(2013, 2, 17)}, {At(2013, 10, 20), At(2014, 2, 16)},
      {At(2014, 10, 19), At(2015, 2, 22)}, {At(2015, 10, 18), At(2016, 2, 21)},
      {At(2016, 10, 16), At(2017, 2, 19)}, {At(2017, 10, 15), At(2018, 2, 18)},
      {At(2018, 11, 4), At(2019, 2, 17)},
  };
  for (const Season& s : seasons) {
    SCOPED_TRACE(FormatXmlDateTime(s.start));
    EXPECT_EQ(FormatXmlDateTime(DaylightSavingStart(rtl::DecodeDate(s.start).year)),
              FormatXmlDateTime(s.start));
    EXPECT_EQ(FormatXmlDateTime(DaylightSavingEnd(rtl::DecodeDate(s.end).year)),
              FormatXmlDateTime(s.end));
    EXPECT_EQ(UTCOffsetForUF("RJ", s.start - 0.5), "-03:00");
    EXPECT_EQ(UTCOffsetForUF("RJ", s.start + 0.5), "-02:00");
    EXPECT_EQ(UTCOffsetForUF("RJ", s.end), "-02:00");
    EXPECT_EQ(UTCOffsetForUF("RJ", s.end + 0.5), "-03:00");
  }
}

}  // namespace
