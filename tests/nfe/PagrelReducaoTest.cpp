// The NF-e page reduction and the text operations of its readers, as tables of inputs and the
// exact texts or values they give.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "nfe/Pagrel.h"

using namespace ZemoPagrel;

namespace {

// Wraps a fragment in a head and a body tag that has an attribute, because rows below show that a
// bare "<body>" is not taken as the body tag and the fragment would not be found.
std::string InBody(const std::string& html) {
  return "<html><head><title>Consulta</title></head><body class=\"c\">" + html + "</body></html>";
}

// Each row carries its rule so that a failing row names the rule it broke. The reduced text ends
// every entry with "|&|" and the whole text with "\r\n", while a page with no body gives "". For
// example, "<td>A</td><td>B <b>c</b></td>" gives two entries, "A" and "B c".
TEST(PagrelReducaoTest, ReductionRulesTable) {
  struct Row {
    const char* rule;
    std::string page, reduced;
  } rows[] = {
      {"cells become entries, inline markup stays in its entry",
       InBody("<table><tr><td>A</td><td>B <b>c</b></td></tr></table>"), "A|&|B c|&|\r\n"},
      {"label and value of one cell form one entry",
       InBody("<td><label>Município</label><span>3550308 - SAO PAULO</span></td>"),
       "Município3550308 - SAO PAULO|&|\r\n"},
      {"a line break inside a cell reads as a blank", InBody("<td>Valor\r\n<span>10,00</span></td>"),
       "Valor 10,00|&|\r\n"},
      {"a value split over indented lines keeps one blank between its words",
       InBody("<td><label>\n  Município\n</label>\n<span>\n\t3550308\n\t-\n\tSão Paulo\n</span></td>"),
       "Município 3550308 - São Paulo|&|\r\n"},
      {"a tag's name ends at a line break", InBody("<td\nclass=\"x\">A</td><td\tclass=\"y\">B</td>"), "A|&|B|&|\r\n"},
      {"markup and comments inside a label do not count",
       InBody("<td><label><i>Digest</i>\n Value <!-- x --> da NF-e</label><span>abc=</span></td>"),
       "Digest Value da NF-eabc=|&|\r\n"},
      {"no-break spaces, written or as references, are blanks",
       InBody("<td>Valor&#160;Total&nbsp;da\xA0Nota &#xA0; Fiscal</td>"), "Valor Total da Nota Fiscal|&|\r\n"},
      {"runs of blanks collapse", InBody("<p>a    b</p>"), "a b|&|\r\n"},
      {"every listed block tag starts an entry",
       InBody("<div>1<p>2<li>3<ul>4<h1>5<table>6<tbody>7<fieldset>8<tr>9<td>10"),
       "1|&|2|&|3|&|4|&|5|&|6|&|7|&|8|&|9|&|10|&|\r\n"},
      {"other tags do not", InBody("<span>a</span><legend>b</legend><br/>c<h2>d</h2>"), "abcd|&|\r\n"},
      {"tag names are matched exactly, so upper case ones do not break",
       InBody("<TD>A</TD><TD>B</TD><td class=\"x\">C"), "AB|&|C|&|\r\n"},
      {"a page without \"<BODY \" starts after the first \">\" from position 6",
       "<html><p>A</p></BODY>", "A|&|\r\n"},
      {"\"<body>\" without attributes is no body tag either",
       "<html><head></head><body><td>A</td></body>", "A|&|\r\n"},
      {"the body ends at the last \"</BODY\"", "<body x>A</body><p>B</BODY>", "A|&|B|&|\r\n"},
      {"no \"</BODY\" after the body start: nothing", "<html><body x><p>A</p>", ""},
      {"a line of one \"&nbsp;\" is dropped", InBody("<td>&nbsp;</td><td>A</td>"), "A|&|\r\n"},
      {"a line of two \"&nbsp;\" gives an empty entry", InBody("<td>A</td><td>&nbsp;&nbsp;</td><td>B</td>"),
       "A|&||&|B|&|\r\n"},
      {"\"&nbsp;\" inside an entry is a blank", InBody("<td>R$&nbsp;10</td>"), "R$ 10|&|\r\n"},
      {"entries are trimmed on both sides", InBody("<td>   A   </td>\r\n    <td>\tB &nbsp;</td>"),
       "A|&|B|&|\r\n"},
      {"script and style elements are removed whole",
       InBody("<script type=\"text/javascript\">\r\nfunction f() {\r\n  document.write('<td>x</td>');\r\n}\r\n"
              "</script><style>td { color: red; }</style><td>A</td><SCRIPT>var a = 1;</SCRIPT>"),
       "A|&|\r\n"},
      {"page text with braces or script words is kept",
       InBody("<td>PARAFUSO {M6}</td><td>conforme documento 4567</td><td>function</td>"),
       "PARAFUSO {M6}|&|conforme documento 4567|&|function|&|\r\n"},
      {"an unclosed script runs to the end", InBody("<td>A</td><script>var x = '</td>"), "A|&|\r\n"},
      {"character references are decoded once",
       InBody("<td>A &amp; B</td><td>&amp;amp;</td><td>&lt;td&gt;</td><td>&#233;&#xE9;&eacute;&Ccedil;</td>"),
       "A & B|&|&amp;|&|<td>|&|ééé\xC7|&|\r\n"},
      {"unknown and malformed references stay",
       InBody("<td>&foo; &#; &#xZZ; &amp</td>"), "&foo; &#; &#xZZ; &amp|&|\r\n"},
      {"references of the 128-159 range are the Windows-1252 characters",
       InBody("<td>a&#150;b&ndash;c&#8364;</td>"), "a\x96" "b\x96" "c\x80|&|\r\n"},
      {"a reference to a control character reads as a blank",
       InBody("<td>a&#10;b&#9;</td>"), "a b|&|\r\n"},
  };
  // Reduced texts are compared byte for byte, so the rows also pin down the separators, the
  // trimming and the final line break.
  for (const Row& r : rows) EXPECT_EQ(ReduceNFePage(r.page), r.reduced) << r.rule;
}

// Checks that ExtractBodyText on a real page is the same as running the single steps in this
// order: remove script and style, turn breaks into blanks, collapse spaces, then break before
// block tags.
TEST(PagrelReducaoTest, BodyTextIsTheStepsOneAfterAnother) {
  TStringList lines;
  // Converting from UTF-8 gives the single-byte text the reduction works on, so the no-break
  // spaces become the byte '\xA0' that the loop below tests for.
  lines.LoadFromFile(std::string(ZEMO_TEST_DATA) + "/nfepage/varios-itens.htm");
  const std::string page = text1252::FromUtf8Lax(lines.Text()).value();
  // Cuts the body the way the reduction does, starting just after the first '>' that follows
  // "<body ".
  const std::size_t start = page.find('>', page.find("<body ")) + 1;
  // rfind takes the last "</body", which matches the rule that the body ends at the last closing
  // tag.
  const std::string body = page.substr(start, page.rfind("</body") - start);
  // Line breaks (and tabs and no-break spaces) read as blanks.
  std::string blanks = RemoveScriptAndStyle(body);
  for (char& c : blanks)
    if (c == '\r' || c == '\n' || c == '\t' || c == '\xA0') c = ' ';
  // CollapseSpaces runs only after the blanks are mapped, so a break between two spaces still
  // collapses to one blank.
  EXPECT_EQ(ExtractBodyText(page), BreakBeforeBlockTags(CollapseSpaces(blanks)));
}

// The body text is made a run at a time (text between tags, blanks, tag names); bodies made of
// every kind of piece side by side must still come out as the steps one after another make them.
TEST(PagrelReducaoTest, BodyTextOfGeneratedBodiesIsTheSteps) {
  // The pieces mix plain text, each kind of blank, block and non-block tags, and near-tags. These
  // include "<tdx>", a lone "<" or ">", an unclosed "x<td", a whole script element, an entity and
  // a tag name ended by a line break. Glued in any order, they test the seams between runs.
  const std::string_view pieces[] = {"a",  "bc", " ",      "  ",  "\n", "\r\n", "\t", "\xA0", "<td>", "<td class=\"x\">",
                                     "</td>", "<p>", "<tdx>", "<",   ">",  "x<td",  "<script>y</script>", "&nbsp;",
                                     "<div\nid=\"d\">", "<span> </span>"};
  // A fixed seed makes the generated bodies the same on every run. The generator relies on uint32
  // wrapping modulo 2^32, and the index uses the high bits because the low bits of such a
  // generator repeat with short periods.
  std::uint32_t state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    // Body lengths cycle through 1 to 12 pieces across the 3000 rounds.
    const int count = 1 + round % 12;
    for (int k = 0; k < count; ++k) {
      state = state * 1664525u + 1013904223u;
      body += pieces[(state >> 16) % std::size(pieces)];
    }
    // The steps run on the bare body, while ExtractBodyText gets the wrapped page, so the body cut
    // is checked as well.
    std::string blanks = RemoveScriptAndStyle(body);
    for (char& c : blanks)
      if (c == '\r' || c == '\n' || c == '\t' || c == '\xA0') c = ' ';
    // ASSERT stops at the first mismatch, so only one failing body is printed.
    ASSERT_EQ(ExtractBodyText(InBody(body)), BreakBeforeBlockTags(CollapseSpaces(blanks))) << body;
  }
}

// Block tags are written back with their attributes after an inserted "\r\n". "<tdx>" is not td,
// and a '<' followed by a blank is text. In "<<td>" the second '<' does not start a new tag, so no
// break is inserted.
TEST(PagrelReducaoTest, BreakBeforeTagsWritesTagsBackWhole) {
  struct Row {
    std::string text, broken;
  } rows[] = {
      {"<td class=\"x\">a</td>", "\r\n<td class=\"x\">a</td>"},
      {"a<p>b", "a\r\n<p>b"},
      {"<tdx>a<td>", "<tdx>a\r\n<td>"},
      {"a < b", "a < b"},
      {"x<td", "x"},  // a tag still open at the end is dropped
      {"<<td>", "<<td>"},
  };
  for (const Row& r : rows) EXPECT_EQ(BreakBeforeBlockTags(r.text), r.broken) << r.text;
  // With an explicit name list, only the tags in that list get a break.
  EXPECT_EQ(BreakBeforeTags("<a><b><c>", {"b"}), "<a>\r\n<b><c>");
}

TEST(PagrelReducaoTest, SmallTextHelpers) {
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\rc\nd"), "abcd");
  // Only runs of ' ' collapse; a tab is kept and splits the run, and single blanks at the ends
  // stay because nothing is trimmed.
  EXPECT_EQ(CollapseSpaces("  a  b \t c "), " a b \t c ");
  EXPECT_EQ(MultiReplace("a&nbsp;b\r\nc", {"&nbsp;", "\r\n"}, {"", "|&|"}), "ab|&|c");
  // At each position the patterns are tried in list order and the text is not scanned again. At
  // position 0, "ab" wins over "a" and gives "1"; "c" then matches nothing, so the result is "1c".
  EXPECT_EQ(MultiReplace("abc", {"ab", "a", "bc"}, {"1", "2", "3"}), "1c");
  // At position 0, "aa" does not match "ab", so "a" gives "Y"; at position 1, "ab" gives "X", so
  // the result is "YX".
  EXPECT_EQ(MultiReplace("aab", {"ab", "a"}, {"X", "Y"}), "YX");
  EXPECT_EQ(TextAfterFirst("a|&|b|&|c", "|&|"), "b|&|c");
  // Without the separator, the whole text comes back.
  EXPECT_EQ(TextAfterFirst("abc", "|&|"), "abc");
  EXPECT_EQ(TextAfterNth("a|&|b|&|c|&|d", "|&|", 2), "c|&|d");
  // Asking for the 4th separator when only one exists gives the text after the last one.
  EXPECT_EQ(TextAfterNth("a|&|b", "|&|", 4), "b");
}

// The title is trimmed and matched regardless of case. On a match, "before" gets the text ahead of
// the title and "rest" gets the text from the title on.
TEST(PagrelReducaoTest, SplitAtSection) {
  std::string rest = "keep";
  std::string before = "old";
  SplitAtSection(" dados do TRANSPORTE ", "abc|&|Dados do Transporte|&|x", rest, before);
  EXPECT_EQ(before, "abc|&|");
  EXPECT_EQ(rest, "Dados do Transporte|&|x");
  // Here the lower-case and upper-case accented letters match, unlike in LabelValue.
  SplitAtSection("Dados do destinatário", "a|&|DADOS DO DESTINATÁRIO|&|b", rest, before);
  EXPECT_EQ(before, "a|&|");
  EXPECT_EQ(rest, "DADOS DO DESTINATÁRIO|&|b");
  // On a miss, "before" is emptied and "rest" keeps its previous value.
  SplitAtSection("Ausente", "abc", rest, before);
  EXPECT_EQ(before, "");
  EXPECT_EQ(rest, "DADOS DO DESTINATÁRIO|&|b");
  // The text may be the rest itself.
  rest = "x|&|Y|&|z";
  // The text and "rest" are the same object, so the text must be read before "rest" is written,
  // and the result shows that it is.
  SplitAtSection("y", rest, rest, before);
  EXPECT_EQ(rest, "Y|&|z");
  EXPECT_EQ(before, "x|&|");
}

// The value starts right after the first occurrence of the label. Width 0 takes up to the next
// "|&|" and trims it, while a positive width takes that many characters. Either way a "|&|" must
// follow the label, or the value is "".
TEST(PagrelReducaoTest, LabelValueTable) {
  const std::string mun = "|&|Município3550308 - SAO PAULO|&|UFSP|&|";
  struct Row {
    std::string text, label;
    int width;
    std::string value;
  } rows[] = {
      {mun, "Município", 7, "3550308"},
      {mun, "Município", 2, "35"},
      {mun, "Município", 0, "3550308 - SAO PAULO"},
      {mun, "MUNICíPIO", 0, "3550308 - SAO PAULO"},  // ASCII letters ignore case
      {mun, "MUNICÍPIO", 0, ""},                     // accented ones do not
      {mun, "  UF ", 0, "SP"},                       // the label is trimmed
      {mun, "uf", 9, "SP|&|"},                       // a width runs past separators, cut at the end
      {"a|&|Valor 10,00 |&|", "Valor", 0, "10,00"},
      {"a|&|Chave", "Chave", 0, ""},                 // no separator after the label
      {"a|&|Chave", "Chave", 3, ""},
      {"xCEPy|&|CEP1|&|", "CEP", 0, "y"},           // the first occurrence, even inside a word
      {"abc", "zz", 0, ""},
      {"abc", "", 0, ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(LabelValue(r.text, r.label, r.width), r.value) << r.text << " / " << r.label << " / " << r.width;
  // The labels are tried in order and empty values are skipped. "Z" is absent and "A" gives only a
  // blank, which trims to "", so "B" gives "2".
  EXPECT_EQ(FirstLabelValue("A |&|B2|&|C3|&|", {"Z", "A", "B", "C"}, 0), "2");
  // When every label yields an empty value, the result is "".
  EXPECT_EQ(FirstLabelValue("A |&|", {"Z", "A"}, 0), "");
}

// A trailing delimiter gives a trailing empty part, while an empty text or an empty delimiter
// gives no parts at all.
TEST(PagrelReducaoTest, SplitIntoListAndParts) {
  struct Row {
    std::string text, delimiter;
    std::vector<std::string> parts;
  } rows[] = {
      {"a,b", ",", {"a", "b"}},
      {"a,", ",", {"a", ""}},
      {"a", ",", {"a"}},
      {",a", ",", {"", "a"}},
      {"a,,", ",", {"a", "", ""}},
      {"a|&|bc|&|", "|&|", {"a", "bc", ""}},
      {"|&|", "|&|", {"", ""}},
      {"ab", "|&|", {"ab"}},
      {"", ",", {}},
      {"abc", "", {}},
  };
  for (const Row& r : rows) {
    TStringList list;
    // SplitIntoList fills a TStringList, which is copied into a vector so that EXPECT_EQ can
    // compare and print the parts.
    SplitIntoList(r.text, r.delimiter, list);
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list[i]);
    EXPECT_EQ(got, r.parts) << r.text;
  }
  const std::string address = "RUA DAS FLORES, 123";
  // With true, index 0 counts from the end, so the last part " 123" is returned with its blank.
  EXPECT_EQ(SplitPart(address, ",", true, 0), " 123");
  // Dropping the 4 characters of the number part also loses the comma, leaving the bare street.
  EXPECT_EQ(DropTail(address, 4), "RUA DAS FLORES");
  EXPECT_EQ(SplitPart("a,b,c", ",", false, 1), "b");
  EXPECT_EQ(SplitPart("a,b,c", ",", false, 3), "");
  // Indexes past the end and negative indexes both give "".
  EXPECT_EQ(SplitPart("a,b,c", ",", false, -1), "");
  EXPECT_EQ(SplitPart("", ",", true, 0), "");
  EXPECT_EQ(DropTail("abc", 0), "abc");
  EXPECT_EQ(DropTail("abc", 5), "");
}

// The address is split at its last comma, and the number keeps its leading blank. A comma followed
// only by blanks counts as no number, and the whole address stays as the street.
TEST(PagrelReducaoTest, StreetAndNumberSplit) {
  struct Row {
    std::string address, street, number;
    bool hasNumber;
  } rows[] = {
      {"RUA DAS FLORES, 123", "RUA DAS FLORES", " 123", true},
      {"AV BRASIL, 10, SALA 2", "AV BRASIL, 10", " SALA 2", true},
      {"RODOVIA SP 340 KM 12", "RODOVIA SP 340 KM 12", "", false},
      {"RUA SEM NUMERO,  ", "RUA SEM NUMERO,  ", "", false},
      {", 45", "", " 45", true},
      {"", "", "", false},
  };
  for (const Row& r : rows) {
    const StreetAndNumber split = SplitStreetAndNumber(r.address);
    EXPECT_EQ(split.street, r.street) << r.address;
    EXPECT_EQ(split.number, r.number) << r.address;
    EXPECT_EQ(split.hasNumber, r.hasNumber) << r.address;
  }
}

// Dots are thousands separators and the comma is the decimal mark, and any other character makes
// the text 0. A Currency holds four decimals as a raw integer, so 1234.56 is raw 12345600.
TEST(PagrelReducaoTest, NumbersTable) {
  struct Row {
    std::string text;
    double number;
    Currency amount;
  } rows[] = {
      {"", 0, Currency()},
      {"1.234,56", 1234.56, Currency::FromRaw(12345600)},
      {"3.10", 310, Currency(310)},  // a decimal dot is taken for a thousands dot
      {"  -12,5 ", -12.5, Currency::FromRaw(-125000)},
      {",5", 0.5, Currency::FromRaw(5000)},
      {"7,", 7, Currency(7)},
      {"0,2500000000", 0.25, Currency::FromRaw(2500)},
      {"0,00005", 0.00005, Currency()},                  // a tie goes to the even neighbour
      {"0,00015", 0.00015, Currency::FromRaw(2)},
      {"0,000051", 0.000051, Currency::FromRaw(1)},
      {"R$ 10,00", 0, Currency()},
      {"10,00 kg", 0, Currency()},
      {"1,2,3", 0, Currency()},
      {"-", 0, Currency()},
      {"99999999999999999999", 1e20, Currency()},      // beyond what an amount holds
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(ParsePageNumber(r.text), r.number) << r.text;
    EXPECT_EQ(ParsePageAmount(r.text), r.amount) << r.text;
  }
  // With the second argument true, the dot is read as the decimal mark.
  EXPECT_DOUBLE_EQ(ParsePageNumber("3.10", true), 3.1);
  // ParseCommaDecimal takes no thousands dot, so "1.234,56" is not a number and gives 0.
  EXPECT_DOUBLE_EQ(ParseCommaDecimal("1.234,56"), 0);
  // ParseCommaAmount accepts a comma decimal without dots.
  EXPECT_EQ(ParseCommaAmount("1234,56"), Currency::FromRaw(12345600));
}

// 0 marks a text that is not a date. Day and month may be one digit, but the year must have four.
// Impossible dates and hours give 0, and the time may drop its seconds.
TEST(PagrelReducaoTest, DatesTable) {
  const TDateTime day = rtl::EncodeDate(2014, 3, 15);
  struct Row {
    std::string text;
    TDateTime value;
  } rows[] = {
      {"15/03/2014", day},
      {"15/03/2014 10:31:22", day + rtl::EncodeTime(10, 31, 22, 0)},
      {"15/03/2014  10:31:22", day + rtl::EncodeTime(10, 31, 22, 0)},  // " às" replaced leaves two blanks
      {"  15/03/2014 10:31 ", day + rtl::EncodeTime(10, 31, 0, 0)},
      {"5/3/2014", rtl::EncodeDate(2014, 3, 5)},
      {"", 0},
      {"   ", 0},
      {"não é data", 0},
      {"31/02/2014", 0},
      {"15/03/14", 0},
      {"15/03/2014 25:00:00", 0},
      {"15/03/2014 10:31:22-03:00", day + rtl::EncodeTime(10, 31, 22, 0)},  // the UTC offset is left aside
      {"15/03/2014 10:31:22 +01:00", day + rtl::EncodeTime(10, 31, 22, 0)},
      {"15/03/2014 10:31-03:00", day + rtl::EncodeTime(10, 31, 0, 0)},
      {"15/03/2014-03:00", 0},                                           // an offset needs a time
      {"15/03/2014 10:31:22-3", 0},
      {"15/03/2014 às 10:31:22", 0},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(ParsePageDateTime(r.text), r.value) << r.text;
}

}  // namespace
