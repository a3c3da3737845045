// The run-time layer the whole library stands on: code-page conversion, exact amounts, dates,
// collections, line lists and number parsing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "foundation/Collection.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"

namespace {

// Runs the call and returns the message of any Exception it throws, or "(no error)" when it
// returns normally; exceptions of other types pass through to the test.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(Text1252Test, RoundTripsEveryByteThroughUtf8) {
  // Byte 0 is left out; every other byte must come back unchanged after a trip to UTF-8 and back.
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(text1252::FromUtf8(text1252::ToUtf8(one)).value(), one) << b;
  }
  // In place, every byte at once, between runs of ASCII.
  std::string all = "<xml>";
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  all += "</xml>";
  std::string inPlace = all;
  // The in-place conversion must give exactly what the copying ToUtf8 gives for the same text.
  text1252::ToUtf8InPlace(inPlace);
  EXPECT_EQ(inPlace, text1252::ToUtf8(all));
}

TEST(Text1252Test, ConversionTable) {
  struct Row {
    std::string utf8;
    // An empty optional means the conversion rejects the input; strict and lax differ only on the
    // overlong sequence.
    std::optional<std::string> strict, lax;
  } rows[] = {
      {"n\xC3\xA3o", "não", "não"},
      {"\xE2\x82\xAC \xE2\x80\x9C", "\x80 \x93", "\x80 \x93"},      // euro sign, left double quote
      {"\xF0\x9F\x98\x80!", "?!", "?!"},                          // beyond U+FFFF: one '?'
      {"\xD0\x96", "?", "?"},                                      // Cyrillic: no near character
      {"\xC3", std::nullopt, std::nullopt},                         // cut off
      {"\xC3(", std::nullopt, std::nullopt},                        // broken continuation
      {"\xC0\xA9", std::nullopt, ")"},                              // overlong: only lax takes it
      {"\x80", std::nullopt, std::nullopt},                         // stray continuation byte
      // Long runs of ASCII around letters, as pages are, and letters at every offset of a word.
      {"Rua Augusta, 1200 - S\xC3\xA3o Paulo/SP - Consola\xC3\xA7\xC3\xA3o \xE2\x82\xAC",
       "Rua Augusta, 1200 - São Paulo/SP - Consolação \x80", "Rua Augusta, 1200 - São Paulo/SP - Consolação \x80"},
      {"1234567\xC3\xA9", "1234567é", "1234567é"},
      {"12345678\xC3", std::nullopt, std::nullopt},                // cut off after a whole word
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text1252::FromUtf8(r.utf8), r.strict) << r.utf8;
    EXPECT_EQ(text1252::FromUtf8Lax(r.utf8), r.lax) << r.utf8;
    // In place, also after a prefix that is left out (a byte-order mark).
    std::string inPlace = "\xEF\xBB\xBF" + r.utf8;
    // The first 3 bytes are skipped, and the return value tells whether the rest converted; the
    // string afterwards holds only the converted text without the skipped prefix, or is empty when
    // conversion fails.
    EXPECT_EQ(text1252::FromUtf8LaxInPlace(inPlace, 3), r.lax.has_value()) << r.utf8;
    EXPECT_EQ(inPlace, r.lax.value_or("")) << r.utf8;
  }
  EXPECT_EQ(text1252::ToUtf8("S\xE3o \x80"), "S\xC3\xA3o \xE2\x82\xAC");
}

TEST(CurrencyTest, ParseAndFormatTable) {
  struct Row {
    const char* text;
    int decimals;
    const char* expected;
  } rows[] = {
      {"1234567.89", 2, "1234567.89"}, {"0.005", 2, "0.01"},     {"-0.005", 2, "-0.01"},
      {"12", 4, "12.0000"},            {"1.23456", 4, "1.2346"}, {"  -7.5 ", 0, "-8"},
      {"0.1", 10, "0.1000000000"},     {"+3.14159", 6, "3.141600"},
      {"922337203685477.5807", 4, "922337203685477.5807"},
      // Rounding that carries into a new digit.
      {"9.995", 2, "10.00"},           {"-9.995", 2, "-10.00"},  {"99.5", 0, "100"},
      {"999.9995", 3, "1000.000"},     {"9.99995", 4, "10.0000"}, {"0.995", 2, "1.00"},
  };
  // ToString rounds half away from zero to the requested places, as 0.005 becoming 0.01 and -0.005
  // becoming -0.01, and surrounding spaces are ignored.
  for (const Row& r : rows) EXPECT_EQ(Currency::Parse(r.text).ToString(r.decimals), r.expected) << r.text;
  EXPECT_EQ(Currency::Parse("9.995").Rounded(2), Currency(10));
  EXPECT_EQ(Currency::Parse("-99.5").Rounded(0), Currency(-100));
  // Raw is the amount times 10000, so 1234.56 is stored as 12345600, and the largest amount
  // 922337203685477.5807 has a raw value of INT64_MAX.
  EXPECT_EQ(Currency::Parse("1234,56", ',').Raw(), 12345600);
  EXPECT_EQ(Currency::Parse("1234567.89").DecimalPlaces(), 2);
  EXPECT_EQ(Currency::Parse("10.5000").ToShortString(), "10.5");
  EXPECT_FALSE(Currency::TryParse("1.2.3"));
  EXPECT_FALSE(Currency::TryParse(""));
  // One more whole unit than the largest amount does not fit and is rejected.
  EXPECT_FALSE(Currency::TryParse("922337203685478"));
  EXPECT_EQ(ErrorOf([] { Currency::Parse("abc"); }), "'abc' is not a valid floating point value");
}

TEST(CurrencyTest, ParseRoundingTable) {
  using R = Currency::Rounding;
  struct Row {
    const char* text;
    std::optional<std::int64_t> halfAway, halfEven;
  } rows[] = {
      {"0.00005", 1, 0},
      {"0.00015", 2, 2},
      {"0.00025", 3, 2},
      {"0.0002500", 3, 2},
      {"0.000251", 3, 3},  // beyond the tie
      {"0.00024999", 2, 2},
      {"-0.00005", -1, 0},
      {"-0.00015", -2, -2},
      {"-2.50005", -25001, -25000},
      {"7", 70000, 70000},
      {"922337203685477.58065", 9223372036854775807, 9223372036854775806},
      {"922337203685477.58075", std::nullopt, std::nullopt},  // rounding leaves the range
  };
  for (const Row& r : rows) {
    const auto raw = [](std::optional<Currency> c) { return c ? std::optional(c->Raw()) : std::nullopt; };
    // Parsing with no rounding mode gives the same result as HalfAwayFromZero.
    EXPECT_EQ(raw(Currency::TryParse(r.text)), r.halfAway) << r.text;
    EXPECT_EQ(raw(Currency::TryParse(r.text, '.', R::HalfAwayFromZero)), r.halfAway) << r.text;
    // A fifth decimal is rounded into the fourth; 0.00025 is raw 2.5, which becomes 3 away from
    // zero and 2 under half-even, while 0.000251 is past the tie and becomes 3 either way.
    EXPECT_EQ(raw(Currency::TryParse(r.text, '.', R::HalfEven)), r.halfEven) << r.text;
  }
  // 1234,56785 is raw 12345678.5, and half-even keeps the even 12345678.
  EXPECT_EQ(Currency::TryParse("1234,56785", ',', R::HalfEven)->Raw(), 12345678);
}

TEST(CurrencyTest, ArithmeticIsExact) {
  Currency sum;
  // Ten additions of 0.1 come to exactly 1 because amounts are counted in whole ten-thousandths.
  for (int i = 0; i < 10; ++i) sum += Currency::Parse("0.1");
  EXPECT_EQ(sum, Currency(1));
  // The product 0.83325 carries a fifth decimal and is rounded to four places, here up to 0.8333.
  EXPECT_EQ((Currency::Parse("2.5") * Currency::Parse("0.3333")).ToString(4), "0.8333");
  EXPECT_EQ((Currency::Parse("-1.5") * Currency::Parse("1.00005")).ToString(4), "-1.5002");  // -1.50015 rounds away from zero
  EXPECT_EQ(Currency::Parse("2.345").Rounded(2).ToString(4), "2.3500");
}

TEST(DateTimeTest, EncodeDecodeTable) {
  struct Row {
    int y, mo, d, h, mi, s, ms;
    const char* pattern;
    const char* expected;
  } rows[] = {
      {2014, 3, 5, 7, 8, 9, 500, "yyyy-mm-dd\"T\"hh:nn:ss.zzz", "2014-03-05T07:08:09.500"},
      {2014, 3, 5, 8, 5, 9, 0, "hh:mm:ss", "08:05:09"},
      {2000, 2, 29, 23, 59, 59, 999, "dd/mm/yy hh:nn:ss.zzz", "29/02/00 23:59:59.999"},
      {1899, 12, 30, 0, 0, 0, 0, "yyyymmdd hhnnss", "18991230 000000"},
      {9999, 12, 31, 12, 0, 0, 1, "d/m/yyyy h:n:s.z", "31/12/9999 12:0:0.1"},
  };
  for (const Row& r : rows) {
    // A date value counts days from 1899-12-30 as its whole part, with the time of day as the
    // fraction.
    const TDateTime value = rtl::EncodeDate(r.y, r.mo, r.d) + rtl::EncodeTime(r.h, r.mi, r.s, r.ms);
    // "mm" right after an hour prints minutes, as in "08:05:09", quoted text prints literally, and
    // single letters print without padding, so 1 ms prints as "1".
    EXPECT_EQ(rtl::FormatDateTime(r.pattern, value), r.expected);
    const rtl::TimeParts t = rtl::DecodeTime(value);
    EXPECT_EQ(t.second, r.s);
    EXPECT_EQ(t.millisecond, r.ms);
  }
  EXPECT_EQ(rtl::EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(rtl::EncodeDate(2014, 1, 1), 41640.0);
  // DayOfWeek counts Sunday as 1.
  EXPECT_EQ(rtl::DayOfWeek(rtl::EncodeDate(2014, 4, 20)), 1);  // a Sunday
  TDateTime unused;
  // 2013 is not a leap year, so 29 February is refused without throwing.
  EXPECT_FALSE(rtl::TryEncodeDate(2013, 2, 29, unused));
  EXPECT_THROW(rtl::EncodeTime(24, 0, 0, 0), EConvertError);
  // 25 hours print as 01: whole days are dropped.
  EXPECT_EQ(rtl::FormatDateTime("hh:mm:ss.zzz", 25.0 / 24 + rtl::EncodeTime(0, 2, 3, 4)), "01:02:03.004");
  // Negative values keep the time as the absolute fraction.
  const rtl::DateParts before = rtl::DecodeDate(-1.25);
  // -1.25 decodes to 1899-12-29, and its fraction 0.25 gives 6 o'clock.
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(rtl::DecodeTime(-1.25).hour, 6);
  // Values no calendar can hold decode as the zero date instead of overflowing.
  for (const double huge : {1e300, -1e300, std::nan("")}) {
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn", huge), "1899-12-30 00:00");
  }
}

TEST(DateTimeTest, ScopedClockReplacesAndRestores) {
  // Clocks nest: each ScopedClock replaces Now for its lifetime and puts back the one before it
  // when it ends.
  rtl::ScopedClock outer([] { return 45000.25; });
  {
    rtl::ScopedClock clock([] { return 41640.5; });
    EXPECT_EQ(rtl::Now(), 41640.5);
    // Today is Now with the fraction of the day dropped.
    EXPECT_EQ(rtl::Today(), 41640.0);
  }
  EXPECT_EQ(rtl::Now(), 45000.25);
}

struct Item {
  std::string name;
  // The pointer refers to a collection of Item itself, so TCollection must accept an element type
  // that names its own collection.
  TCollection<Item>* none = nullptr;
};

TEST(CollectionTest, IndexErrorsAndDeepCopy) {
  TCollection<Item> items;
  items.Add().name = "a";
  Item& b = items.Add();
  items.Add().name = "c";
  // Writing through b after a later Add checks that added elements are not moved as the collection
  // grows.
  b.name = "b";  // a reference from Add stays valid while the collection grows
  EXPECT_EQ(items[1].name, "b");
  EXPECT_EQ(ErrorOf([&] { items[3]; }), "List index out of bounds (3)");
  EXPECT_EQ(ErrorOf([&] { items[-1]; }), "List index out of bounds (-1)");
  // With three items, inserting at 5 is out of range; the message reports the index as given.
  EXPECT_EQ(ErrorOf([&] { items.Insert(5); }), "List index out of bounds (5)");
  TCollection<Item> copy = items;
  copy[0].name = "changed";
  // Copying a collection copies its elements, so neither a change to the copy nor a Delete on the
  // original reaches the other.
  EXPECT_EQ(items[0].name, "a");
  items.Delete(0);
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(copy.Count(), 3);
  std::string joined;
  for (const Item& i : copy) joined += i.name;
  EXPECT_EQ(joined, "changedbc");
}

TEST(StringListTest, LineSplittingTable) {
  struct Row {
    std::string in;
    std::string text;
    int count;
  } rows[] = {
      {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n", 4},
      {"a\n\nb\r\n", "a\r\n\r\nb\r\n", 3},
      {"a\r\r\nb", "a\r\n\r\nb\r\n", 3},
      {"", "", 0},
      {std::string("ab\0cd\nef", 8), "ab\r\n", 1},
      {"\n", "\r\n", 1},
      {"a\r", "a\r\n", 1},
      {"\n\ra", "\r\n\r\na\r\n", 3},
      {"\r\n\r\n", "\r\n\r\n", 2},
      {std::string("\0a\n", 3), "", 0},
      {"first line\nsecond\r\nthird\rlast", "first line\r\nsecond\r\nthird\r\nlast\r\n", 4},
  };
  for (const Row& r : rows) {
    TStringList list;
    list.SetText(r.in);
    EXPECT_EQ(list.Text(), r.text);
    EXPECT_EQ(list.Count(), r.count);
    // The same text made in place, without the lines.
    std::string inPlace = r.in;
    // NormalizeText must rewrite the string to exactly what Text would give after SetText.
    TStringList::NormalizeText(inPlace);
    EXPECT_EQ(inPlace, r.text);
  }
}

// Made in place from the back, the text moves between breaks in pieces; every arrangement of
// breaks up to six characters must come out as the line list gives it.
TEST(StringListTest, NormalizeTextAgreesWithTheLineList) {
  const char alphabet[] = {'a', '\r', '\n'};
  for (int length = 1; length <= 6; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 3;
    for (int code = 0; code < combinations; ++code) {
      std::string text;
      // The base-3 digits of code, lowest first, pick each character, so all 3^length strings are
      // tried, 1092 over lengths 1 to 6.
      for (int i = 0, rest = code; i < length; ++i, rest /= 3) text += alphabet[rest % 3];
      TStringList list;
      list.SetText(text);
      std::string inPlace = text;
      TStringList::NormalizeText(inPlace);
      // ASSERT stops at the first mismatch rather than reporting hundreds.
      ASSERT_EQ(inPlace, list.Text()) << "code " << code << " length " << length;
    }
  }
}

TEST(FilesTest, ReadsWholeFilesOfAnySize) {
  // The process id in the name keeps concurrent test runs from writing the same file.
  const std::string path = ::testing::TempDir() + "files-test-" + std::to_string(::getpid());
  // Empty, small, and larger than any read buffer; bytes of every value.
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{300'000}}) {
    std::string bytes(size, '\0');
    // Since 7 and 256 have no common factor, the 300000-byte file holds every byte value.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    rtl::WriteWholeFile(path, bytes);
    EXPECT_EQ(rtl::ReadWholeFile(path), bytes) << size;
  }
  std::remove(path.c_str());
  // A file that reports no size is read to its end all the same.
  EXPECT_TRUE(rtl::ReadWholeFile("/proc/self/status").starts_with("Name:"));
  // So is a pipe holding more than any read of it takes at once.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string sent(200'000, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 13 % 251);
  // A pipe buffers only part of the 200000 bytes, so a separate writer keeps feeding while
  // ReadWholeFile reads; closing the write end gives the reader its end of file.
  std::thread writer([&] {
    for (std::size_t done = 0; done < sent.size();) {
      const ssize_t n = ::write(ends[1], sent.data() + done, sent.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  // Opening /proc/self/fd/N reaches the read end of the pipe by path.
  const std::string received = rtl::ReadWholeFile("/proc/self/fd/" + std::to_string(ends[0]));
  writer.join();
  ::close(ends[0]);
  // Comparing with == keeps a failure from printing 200000 bytes; only the received size is shown.
  EXPECT_TRUE(received == sent) << received.size();
}

TEST(RtlTest, PositionsAndCuts) {
  // Positions are 1-based and 0 means not found, as for an empty needle.
  EXPECT_EQ(rtl::Pos("an", "banana"), 2u);
  // PosEx starts searching at the given position, so from 3 the next "an" is at 4, and a start
  // past the end finds nothing.
  EXPECT_EQ(rtl::PosEx("an", "banana", 3), 4u);
  EXPECT_EQ(rtl::PosEx("an", "banana", 7), 0u);
  EXPECT_EQ(rtl::Pos("", "banana"), 0u);
  // A start of 0 acts as 1, a count past the end is cut to what remains, and a start past the end
  // or a negative count gives an empty string.
  EXPECT_EQ(rtl::Copy("banana", 0, 2), "ba");
  EXPECT_EQ(rtl::Copy("banana", 5, 10), "na");
  EXPECT_EQ(rtl::Copy("banana", 7, 1), "");
  EXPECT_EQ(rtl::Copy("banana", 2, -1), "");
  EXPECT_EQ(rtl::Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(rtl::AnsiUpperCase("ação"), "AÇÃO");
  EXPECT_TRUE(rtl::AnsiSameText("São Paulo", "SÃO PAULO"));
  // With both flags true every match is replaced whatever its case; with both false only the first
  // exact-case match is.
  EXPECT_EQ(rtl::StringReplace("aXbxc", "x", "-", true, true), "a-b-c");
  EXPECT_EQ(rtl::StringReplace("aXbxc", "x", "-", false, false), "aXb-c");
}

TEST(RtlTest, IntegerConversionTable) {
  struct Row {
    const char* text;
    bool ok;
    long long value;
  } rows[] = {
      {"42", true, 42},       {" -7", true, -7},        {"+3", true, 3},        {"$1F", true, 31},
      {"0x10", true, 16},     {"2147483647", true, 2147483647LL},          {"2147483648", false, 0},
      {"12a", false, 0},      {"", false, 0},           {"4 ", false, 0},       {"-", false, 0},
  };
  for (const Row& r : rows) {
    int value = 0;
    EXPECT_EQ(rtl::TryStrToInt(r.text, value), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
  EXPECT_EQ(ErrorOf([] { rtl::StrToInt("12a"); }), "'12a' is not a valid integer value");
  // StrToInt64 takes the most negative 64-bit value, whose magnitude alone would not fit.
  EXPECT_EQ(rtl::StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(rtl::StrToIntDef("x", -1), -1);
}

}  // namespace
