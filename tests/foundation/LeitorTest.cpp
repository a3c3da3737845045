/*
 * Checks TLeitor, which cuts nested XML groups out of a loaded text and reads typed fields,
 * attributes and a CNPJ or CPF from the current group. ExtractGroup(level, start, end, occurrence)
 * searches the group held one level up on a stack whose slot 0 is Arquivo, then stores what it
 * finds at its own level and in Grupo; ReadField, ReadAttribute and ReadCnpjCpf work on Grupo.
 * Table tests pin results on a real situation reply and on small hand-made texts, with tags
 * matched exactly or in any letter case. A randomized test runs ExtractGroup beside
 * ReferenceReader on generated, nested and mutated texts and compares result, Grupo and the whole
 * stack after each call.
 */
#include "foundation/Leitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"

using namespace kivLeitor;
using namespace kivGerador;
using Type = TFieldValue::Type;

namespace {

// The reply the table tests read, and also the first of the real texts fed to the random
// comparison.
const std::string kReplyPath = std::string(ZEMO_TEST_DATA) + "/leitor/retConsSitCTe.xml";

// EXPECT rather than ASSERT, so a failed load only records a failure and the caller goes on with
// an empty reader; each call yields a new reader, so no stack state survives from one row to the
// next.
TLeitor LoadedReply() {
  TLeitor leitor;
  EXPECT_TRUE(leitor.LoadFromFile(kReplyPath));
  return leitor;
}

// Sets Grupo directly, without ExtractGroup, so field, attribute and CNPJ/CPF reads run on a
// literal group while the stack stays empty.
TLeitor OnGroup(const std::string& group) {
  TLeitor leitor;
  leitor.Grupo = group;
  return leitor;
}

// One ExtractGroup call on the way down to a group; occurrence counts from 1.
struct Step {
  int level;
  const char* tag;
  int occurrence;
};

// One read out of the situation-query reply: narrow by the steps, then read the field (or the
// attribute when `kind` is negative) and compare its type and its text.
struct ReplyRow {
  // Applied in order, each step extracting within the group the previous step left at its level.
  std::vector<Step> path;
  // A FieldKind value, or kAttribute to call ReadAttribute instead.
  int kind;
  const char* tag;
  // Passed to ReadField; empty means no stop tag.
  const char* stop;
  // Expected type of the TFieldValue; attribute rows don't use it.
  Type type;
  const char* text;
};

// Negative so it cannot be mistaken for a FieldKind; the attribute branch continues before the
// cast to FieldKind is reached.
constexpr int kAttribute = -1;

TEST(LeitorTest, ReadsTheSituationReply) {
  // The last row shows that an empty date-time reads as Integer 0 rather than DateTime, as the
  // kind table below also expects; attribute names are given both with and without the trailing
  // "=".
  const std::vector<ReplyRow> rows = {
      {{{1, "retConsSitCTe", 1}}, fkString, "tpAmb", "", Type::Text, "2"},
      {{{1, "retConsSitCTe", 1}}, fkInteger, "cStat", "", Type::Integer, "101"},
      {{{1, "retConsSitCTe", 1}}, fkString, "xMotivo", "", Type::Text, "Cancelamento de CT-e homologado"},
      {{{1, "retConsSitCTe", 1}}, kAttribute, "versao", "", Type::Text, "1.04"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkString, "chCTe", "", Type::Text,
       "35140212345678000195570010000001231000001234"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkString, "nProt", "", Type::Text, "135140000012345"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkInteger, "nProt", "", Type::Integer, "135140000012345"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkDateTime, "dhRecbto", "", Type::DateTime,
       "01/02/2014 08:05:09"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkInteger, "cStat", "", Type::Integer, "100"},
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, kAttribute, "Id=", "", Type::Text, "CTe135140000012345"},
      // The second level narrows within the first: a field outside the group is not seen.
      {{{1, "retConsSitCTe", 1}, {2, "protCTe", 1}}, fkString, "tpEvento", "", Type::Text, ""},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}, {3, "eventoCTe", 1}}, kAttribute, "Id=", "", Type::Text,
       "ID1101113514021234567800019557001000000123100000123401"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}, {3, "eventoCTe", 1}}, fkString, "xJust", "", Type::Text,
       "Erro de digitação no valor & no tomador"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}}, fkString, "chCTe", "evCancCTe", Type::Text,
       "35140212345678000195570010000001231000001234"},
      // The event's protocol number lies beyond the stop tag.
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}}, fkString, "nProt", "evCancCTe", Type::Text, ""},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}, {3, "retEventoCTe", 1}}, fkString, "nProt", "",
       Type::Text, "135140000054321"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 1}, {3, "retEventoCTe", 1}}, fkDateTime, "dhRegEvento", "",
       Type::DateTime, "03/02/2014 10:20:30"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 2}, {3, "retEventoCTe", 1}}, fkString, "tpEvento", "",
       Type::Text, "110110"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 2}, {3, "retEventoCTe", 1}}, fkInteger, "cStat", "",
       Type::Integer, "135"},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 2}, {3, "retEventoCTe", 1}}, kAttribute, "Id=", "",
       Type::Text, ""},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 2}, {3, "eventoCTe", 1}}, fkDateTime, "dhEvento", "",
       Type::DateTime, "02/02/2014 09:00:00"},
      // A third event does not exist: the group reads empty, and so does every field of it.
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 3}}, fkString, "tpEvento", "", Type::Text, ""},
      {{{1, "retConsSitCTe", 1}, {2, "procEventoCTe", 3}}, fkDateTime, "dhRegEvento", "", Type::Integer, "0"},
  };
  // A fresh reader per row, so occurrences and groups from the previous row cannot carry into this
  // one.
  for (const ReplyRow& row : rows) {
    TLeitor leitor = LoadedReply();
    std::string trace;
    for (const Step& step : row.path) {
      // An empty end tag makes the start tag serve as the end tag too.
      leitor.ExtractGroup(step.level, step.tag, "", step.occurrence);
      trace += std::string(step.tag) + "#" + std::to_string(step.occurrence) + " ";
    }
    // Names the path and the tag, for example "retConsSitCTe#1 protCTe#1 nProt", so a failing row
    // can be told apart.
    SCOPED_TRACE(trace + row.tag);
    if (row.kind == kAttribute) {
      EXPECT_EQ(leitor.ReadAttribute(row.tag), row.text);
      continue;
    }
    // Only non-negative kinds reach this cast.
    const TFieldValue value = leitor.ReadField(static_cast<FieldKind>(row.kind), row.tag, row.stop);
    EXPECT_EQ(value.GetType(), row.type);
    EXPECT_EQ(value.ToText(), row.text);
  }
}

// The expected text puts a CR before each LF of the raw file, so LoadFromFile is held to turning
// LF line ends into CRLF.
TEST(LeitorTest, LoadFromFileEndsEveryLineWithCrLf) {
  TLeitor leitor = LoadedReply();
  const std::string file = rtl::ReadWholeFile(kReplyPath);
  std::string expected;
  for (char c : file) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  EXPECT_EQ(leitor.Arquivo, expected);

  // A failed load returns false and must leave the previous Arquivo as it was.
  leitor.Arquivo = "kept";
  EXPECT_FALSE(leitor.LoadFromFile(std::string(ZEMO_TEST_DATA) + "/leitor/missing.xml"));
  EXPECT_EQ(leitor.Arquivo, "kept");
}

// The expected text spans from the start tag with its attributes to the end of the closing tag;
// the tag is passed with blanks around it, which are trimmed. The group also lands in stack slot 1
// and in Grupo, while slot 0 holds Arquivo.
TEST(LeitorTest, ExtractsTheWholeElementWithItsAttributes) {
  TLeitor leitor = LoadedReply();
  const std::string& text = leitor.Arquivo;
  const std::size_t from = text.find("<retConsSitCTe versao=");
  const std::size_t to = text.rfind("</retConsSitCTe>") + std::string("</retConsSitCTe>").size();
  const std::string expected = text.substr(from, to - from);

  EXPECT_EQ(leitor.ExtractGroup(1, " retConsSitCTe "), expected);
  EXPECT_EQ(leitor.Grupo, expected);
  EXPECT_EQ(leitor.GroupStack()[1], expected);
  EXPECT_EQ(leitor.GroupStack()[0], leitor.Arquivo);
}

// start and end are ExtractGroup's tags, with end empty to reuse start.
struct ExtractRow {
  const char* name;
  const char* text;
  const char* start;
  const char* end;
  int occurrence;
  const char* expected;
};

// Each row's element extracted at level 1 of a new reader: the result and Grupo.
void CheckExtractRows(const std::vector<ExtractRow>& rows, TTagCase tagCase) {
  for (const ExtractRow& row : rows) {
    SCOPED_TRACE(row.name);
    TLeitor leitor(tagCase);
    leitor.Arquivo = row.text;
    EXPECT_EQ(leitor.ExtractGroup(1, row.start, row.end, row.occurrence), row.expected);
    EXPECT_EQ(leitor.Grupo, row.expected);
  }
}

// In the "soap" row the start matches the "<soap:" form, and since no "</soap>" exists the end is
// found as "</soap:"; the copy stops one character past "</soap", so the group ends with
// "</soap:".
TEST(LeitorTest, ExtractGroupTable) {
  const char* siblings = "<r><item>a</item><item n=\"2\">b</item><item>c</item></r>";
  // Last row traced: "</a>" first appears at position 4, so the searched text is cut to 4 + 1 + 3
  // = 8 characters, "<r></a> ". The start forms then look for "</a>>", then "</a> ", found at 4.
  // The end tag sits at the start of "</a> ", and copying 1 + 1 + 2 = 4 characters gives "</a>".
  const std::vector<ExtractRow> rows = {
      {"first", siblings, "item", "", 1, "<item>a</item>"},
      {"second, with attributes", siblings, "item", "", 2, "<item n=\"2\">b</item>"},
      {"third", siblings, "item", "", 3, "<item>c</item>"},
      {"fourth does not exist", siblings, "item", "", 4, ""},
      {"far beyond the last", siblings, "item", "", 9, ""},
      {"start tag absent", siblings, "outro", "", 1, ""},
      {"names are case-sensitive", siblings, "Item", "", 1, ""},
      {"a different end tag", "<a><b>1</b><c>2</c></a>", "b", "c", 1, "<b>1</b><c>2</c>"},
      {"namespace prefix as the tag",
       "<soap:Envelope><soap:Body><x>1</x></soap:Body></soap:Envelope>", "soap", "", 1, "<soap:Envelope><soap:Body><x>1</x></soap:"},
      {"prefixed end tag of a plain name", "<ret><cStat>1</cStat></ret:x>", "ret", "", 1, "<ret><cStat>1</cStat></ret:"},
      // A truncated reply: the start tag alone is no group, whatever it carries.
      {"end tag missing, start with attributes", "<retConsStatServCte versao=\"1.04\"><tpAmb>2</tpAmb>",
       "retConsStatServCte", "", 1, ""},
      {"end tag missing, bare start", "<retConsStatServCte><tpAmb>2</tpAmb>", "retConsStatServCte", "", 1, ""},
      {"end tag missing, prefixed start", "<ret:x>1", "ret", "", 1, ""},
      {"only a stray end tag before the start", "</item><item>a", "item", "", 1, ""},
      {"second occurrence, end tags run out", "<item>a</item><item>b", "item", "", 2, ""},
      // The element is looked for in the text up to one character past the first end tag.
      {"a start tag ending one past the end tag", "<r></a> x</a>", "/a>", "a", 1, "</a>"},
  };
  CheckExtractRows(rows, TTagCase::Exact);
}

// A reader made for replies finds group names in any letter case, and still only whole names.
TEST(LeitorTest, ExtractGroupInAnyCaseTable) {
  // Any case finds "retEnviCte" in "<retEnviCTe" and counts <ITEM> and <item> in one list, but the
  // name must still be followed by ">", a blank or ":", so retEnviCteX is no match.
  const std::vector<ExtractRow> rows = {
      {"root spelled otherwise", "<retEnviCTe versao=\"1.04\"><cStat>103</cStat></retEnviCTe>", "retEnviCte", "", 1,
       "<retEnviCTe versao=\"1.04\"><cStat>103</cStat></retEnviCTe>"},
      {"end tag spelled otherwise than its start tag", "<Item>a</ITEM>", "item", "", 1, "<Item>a</ITEM>"},
      {"occurrences counted in any case", "<r><ITEM>a</ITEM><item>b</item></r>", "Item", "", 2, "<item>b</item>"},
      {"namespace prefix", "<SOAP:Body><x/></SOAP:Body>", "soap", "", 1, "<SOAP:Body><x/></SOAP:"},
      {"a longer name is another group", "<retEnviCteX>1</retEnviCteX>", "retEnviCte", "", 1, ""},
  };
  CheckExtractRows(rows, TTagCase::Any);
  // A default-built reader matches tags exactly.
  EXPECT_EQ(TLeitor().TagCase(), TTagCase::Exact);
}

// A failed extraction empties Grupo but leaves the level's stack slot holding its last group, so a
// later level-3 read would still search the earlier protCTe.
TEST(LeitorTest, NotFoundKeepsTheLevelButEmptiesGrupo) {
  TLeitor leitor = LoadedReply();
  leitor.ExtractGroup(1, "retConsSitCTe");
  const std::string protocol = leitor.ExtractGroup(2, "protCTe");
  ASSERT_NE(protocol, "");

  for (const char* missing : {"retCancCTe", "infCanc"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(leitor.ExtractGroup(2, missing), "");
    EXPECT_EQ(leitor.Grupo, "");
    EXPECT_EQ(leitor.GroupStack()[2], protocol);
  }

  // A truncated reply handed over without its envelope, as a service client does.
  TLeitor truncated;
  // Cutting 20 characters off the level-1 group removes its closing tag, so the start tag alone
  // yields nothing, and reading an attribute from the empty Grupo gives "".
  truncated.Arquivo = leitor.GroupStack()[1].substr(0, leitor.GroupStack()[1].size() - 20);
  EXPECT_EQ(truncated.ExtractGroup(1, "retConsSitCTe"), "");
  EXPECT_EQ(truncated.Grupo, "");
  EXPECT_EQ(truncated.GroupStack()[1], "");
  EXPECT_EQ(truncated.ReadAttribute("versao"), "");
}

// The message reports level - 1 below the range and the level itself above it: 0 gives -1, -3
// gives -4 and 10 gives 10, while 9 is the highest level accepted.
TEST(LeitorTest, LevelOutsideOneToNineIsAListIndexError) {
  TLeitor leitor;
  leitor.Arquivo = "<a>1</a>";
  EXPECT_EQ(leitor.ExtractGroup(9, "a"), "");  // level 8 is still empty
  const struct {
    int level;
    const char* message;
  } rows[] = {{0, "List index out of bounds (-1)"}, {10, "List index out of bounds (10)"}, {-3, "List index out of bounds (-4)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.level);
    try {
      leitor.ExtractGroup(row.level, "a");
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
}

// Decimal separators must not follow the process's locale.
class CommaDecimalLocale {
 public:
  // std::locale::global returns the locale it replaces, which is kept so the destructor can
  // restore it; the new locale owns the Comma facet, created with a zero reference count, and
  // frees it.
  CommaDecimalLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new Comma))) {}
  ~CommaDecimalLocale() { std::locale::global(previous_); }

 private:
  struct Comma : std::numpunct<char> {
    // Only the decimal point changes, to a comma.
    char do_decimal_point() const override { return ','; }
  };
  std::locale previous_;
};

struct KindRow {
  int kind;
  const char* raw;
  Type type;
  const char* text;
};

// Under the comma locale, "12.34" must still read as 12.34 and "12,34" as 0. The rows show
// fkString trimming and decoding references once, and fkDigits trimming without decoding.
// fkInteger reads as if only the digits counted ("-1.234" gives 1234). Empty dates and times read
// as Integer 0, and unparsable decimals read as 0 of their kind.
TEST(LeitorTest, ReadFieldKindTable) {
  CommaDecimalLocale comma;
  const std::vector<KindRow> rows = {
      {fkString, "  A &amp; B &lt;C&gt;  ", Type::Text, "A & B <C>"},
      {fkString, "&#xE9;gua &amp;lt;", Type::Text, "\xE9gua &lt;"},
      {fkString, "", Type::Text, ""},
      {fkDigits, " 0012&amp; ", Type::Text, "0012&amp;"},
      {fkInteger, "00000123", Type::Integer, "123"},
      {fkInteger, "-1.234", Type::Integer, "1234"},
      {fkInteger, "abc", Type::Integer, "0"},
      {fkInteger, "", Type::Integer, "0"},
      {fkDate, "2014-02-01", Type::DateTime, "01/02/2014"},
      {fkDate, "", Type::Integer, "0"},
      {fkDateTime, "2014-02-01T08:05:09-03:00", Type::DateTime, "01/02/2014 08:05:09"},
      {fkDateTime, "", Type::Integer, "0"},
      {fkDateDMY, "01/02/2014", Type::DateTime, "01/02/2014"},
      {fkDateCompact, "20140201", Type::DateTime, "01/02/2014"},
      {fkTime, "08:05:09", Type::DateTime, "08:05:09"},
      {fkTime, "", Type::Integer, "0"},
      {fkTimeCompact, "080509", Type::DateTime, "08:05:09"},
      {fkTimeCompact, "", Type::Integer, "0"},
      {fkDateDMY, "", Type::Integer, "0"},
      {fkDecimal2, "12.34", Type::Money, "12.34"},
      {fkDecimal2, "-0.5", Type::Money, "-0.5"},
      {fkDecimal2, "abc", Type::Money, "0"},
      {fkDecimal2, "12,34", Type::Money, "0"},
      {fkDecimal2, "1.2.3", Type::Money, "0"},
      {fkDecimal3, "1234567890.123", Type::Money, "1234567890.123"},
      {fkDecimal4, "0.0001", Type::Money, "0.0001"},
      // Six and ten places keep all of them, not Currency's four.
      {fkDecimal6, "2.000050", Type::Float, "2.00005"},
      {fkDecimal6, "0.123456", Type::Float, "0.123456"},
      {fkDecimal6, "-12.5", Type::Float, "-12.5"},
      {fkDecimal6, "+3", Type::Float, "3"},
      {fkDecimal6, "12,345678", Type::Float, "0"},
      {fkDecimal6, "1e5", Type::Float, "0"},
      {fkDecimal6, "", Type::Float, "0"},
      {fkDecimal10, "0.1234449999", Type::Float, "0.1234449999"},
      {fkDecimal10, "12345.0000000001", Type::Float, "12345.0000000001"},
      {fkDecimal10, "1.2.3", Type::Float, "0"},
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + " [" + row.raw + "]");
    // Wraps the raw value as element v of the group.
    TLeitor leitor = OnGroup(std::string("<g><v>") + row.raw + "</v></g>");
    const TFieldValue value = leitor.ReadField(static_cast<FieldKind>(row.kind), "v");
    EXPECT_EQ(value.GetType(), row.type);
    EXPECT_EQ(value.ToText(), row.text);
  }
}

// Raw currency values are amounts times 10000: 1234567.89 gives 12345678900, and
// 92233720368547.5807 gives 922337203685475807 with nothing rounded. As an integer, "1234567.89"
// counts its digits alone, 123456789 units. A string field converts to currency when it holds a
// number, an absent one gives zero, and a date text raises EVariantTypeCastError.
TEST(LeitorTest, DatesAndAmountsAreExact) {
  TLeitor leitor = OnGroup(
      "<g><dh>2014-02-01T08:05:09</dh><old>1899-12-29T06:00:00</old><v>92233720368547.5807</v>"
      "<q>1234567.89</q><vTar>0.123456</vTar><vUn>1.0000000009</vUn></g>");
  EXPECT_EQ(leitor.ReadField(fkDateTime, "dh").ToDateTime(),
            rtl::EncodeDate(2014, 2, 1) + rtl::EncodeTime(8, 5, 9, 0));
  // Before the zero date the day counts backwards and the time forwards.
  EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", leitor.ReadField(fkDateTime, "old").ToDateTime()),
            "29/12/1899 06:00:00");
  EXPECT_EQ(ToCurrency(leitor.ReadField(fkDecimal4, "v")), Currency::FromRaw(922337203685475807));
  EXPECT_EQ(ToCurrency(leitor.ReadField(fkDecimal2, "q")), Currency::FromRaw(12345678900));
  // What the writer writes with six or ten places reads back with all of them.
  EXPECT_EQ(leitor.ReadField(fkDecimal6, "vTar").ToDecimalText(6), "0.123456");
  EXPECT_EQ(leitor.ReadField(fkDecimal10, "vUn").ToDecimalText(10), "1.0000000009");
  EXPECT_EQ(ToCurrency(leitor.ReadField(fkInteger, "q")), Currency::FromUnits(123456789));
  EXPECT_EQ(ToCurrency(leitor.ReadField(fkString, "absent")), Currency());
  EXPECT_EQ(ToCurrency(leitor.ReadField(fkString, "q")), Currency::FromRaw(12345678900));
  EXPECT_THROW(ToCurrency(leitor.ReadField(fkString, "dh")), EVariantTypeCastError);
}

struct FieldRow {
  const char* name;
  const char* group;
  const char* tag;
  const char* stop;
  const char* expected;
};

// The tag is trimmed and matched in any case against "<tag>" only, so an element with attributes,
// the empty form and cStatus don't count. A stop tag met first, in any case, hides the field, and
// a closing tag before the opening one is passed over.
TEST(LeitorTest, ReadFieldFindsTheFieldTable) {
  const std::vector<FieldRow> rows = {
      {"any letter case in the text", "<r><XMOTIVO>A &amp; B</XMOTIVO></r>", "xMotivo", "", "A & B"},
      {"any letter case in the tag", "<r><xMotivo>ok</xMotivo></r>", " XMOTIVO ", "", "ok"},
      {"the first of two", "<r><c>1</c><c>2</c></r>", "c", "", "1"},
      {"stop tag before the field", "<r><s>x</s><c>1</c></r>", "c", "s", ""},
      {"stop tag after the field", "<r><c>1</c><s>x</s></r>", "c", "s", "1"},
      {"stop tag absent", "<r><c>1</c></r>", "c", "s", "1"},
      {"stop tag in another letter case", "<r><S>x</S><c>1</c></r>", "c", "s", ""},
      {"element with attributes is not a field", "<r><c a=\"1\">1</c></r>", "c", "", ""},
      {"empty element form", "<r><c/></r>", "c", "", ""},
      {"no closing tag", "<r><c>1</r>", "c", "", ""},
      {"stray closing tag ahead", "<r></c><c>1</c></r>", "c", "", "1"},
      {"a longer tag is another field", "<r><cStatus>9</cStatus><cStat>1</cStat></r>", "cStat", "", "1"},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.name);
    TLeitor leitor = OnGroup(row.group);
    EXPECT_EQ(leitor.ReadField(fkString, row.tag, row.stop).ToText(), row.expected);
  }
}

// Rows with a null message only check that EConvertError is thrown. In "2014- 2-01" the piece " 2"
// is quoted as given, and "2014-02-01" read as a date-time quotes an empty piece. The last case
// casts 14 to FieldKind and expects a plain Exception naming the tag upper-cased, followed by the
// raw content.
TEST(LeitorTest, MalformedValuesRaise) {
  const struct {
    int kind;
    const char* raw;
    const char* message;
  } rows[] = {
      {fkDate, "2014-13-01", nullptr},
      {fkDate, "2014-0a-01", "'0a' is not a valid integer value"},
      {fkDate, "2014- 2-01", "' 2' is not a valid integer value"},
      {fkDateTime, "2014-02-01", "'' is not a valid integer value"},
      {fkTime, "25:00:00", nullptr},
      {fkDateDMY, "2014-02-01", nullptr},
      {fkDateCompact, "2014-02-01", nullptr},
      {fkInteger, "99999999999999999999", "'99999999999999999999' is not a valid integer value"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.raw);
    TLeitor leitor = OnGroup(std::string("<g><v>") + row.raw + "</v></g>");
    try {
      leitor.ReadField(static_cast<FieldKind>(row.kind), "v");
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      if (row.message) {
        EXPECT_EQ(e.Message(), row.message);
      }
    }
  }

  TLeitor leitor = OnGroup("<g><v>x y</v></g>");
  try {
    leitor.ReadField(static_cast<FieldKind>(14), "v");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Tag <V> com conteúdo inválido. x y");
  }
}

struct AttributeRow {
  const char* name;
  const char* group;
  const char* attribute;
  const char* expected;
};

// The rows show the name trimmed and taken with or without "=", but matched in exact case. Blanks
// around "=" and inside the quotes are dropped and references decoded. An absent attribute, an
// unterminated value, an unquoted value or an empty name each give "".
TEST(LeitorTest, ReadAttributeTable) {
  const std::vector<AttributeRow> rows = {
      {"double quotes", "<infCte versao=\"1.04\" Id=\"CTe1\"><x/></infCte>", "versao", "1.04"},
      {"single quotes, no double quote anywhere", "<infCte versao='1.04'><x>a</x></infCte>", "versao", "1.04"},
      {"single quotes, a double quote later",
       "<infEvento Id='ID110111' xmlns=\"http://www.portalfiscal.inf.br/cte\"><x>\"</x></infEvento>", "Id=",
       "ID110111"},
      {"double quotes, an apostrophe inside", "<r a=\"d'Oeste\">x</r>", "a", "d'Oeste"},
      {"attribute absent", "<infCte Id=\"CTe1\"></infCte>", "versao", ""},
      {"names are case-sensitive", "<infCte Id=\"CTe1\"></infCte>", "id=", ""},
      {"blanks around the equals sign and inside", "<r versao = \" 1.04 \">x</r>", "versao", "1.04"},
      {"references decoded", "<r a=\"x &amp; y\"/>", " a= ", "x & y"},
      {"empty value", "<r a=\"\" b=\"2\"/>", "a=", ""},
      {"unterminated value", "<r a=\"1.04", "a=", ""},
      {"no quote after the name", "<r a=1>x</r>", "a=", ""},
      {"empty name", "<r a=\"1\"/>", "", ""},
  };
  for (const AttributeRow& row : rows) {
    SCOPED_TRACE(row.name);
    TLeitor leitor = OnGroup(row.group);
    EXPECT_EQ(leitor.ReadAttribute(row.attribute), row.expected);
  }
}

// CNPJ is read before CPF, and a blank CNPJ falls through to CPF; the stop tag bounds both, and
// the rows' tag column is unused here.
TEST(LeitorTest, ReadCnpjCpfTable) {
  const std::vector<FieldRow> rows = {
      {"CNPJ", "<e><CNPJ>12345678000195</CNPJ><CPF>12345678909</CPF></e>", "", "", "12345678000195"},
      {"CPF only", "<e><CPF>12345678909</CPF></e>", "", "", "12345678909"},
      {"blank CNPJ", "<e><CNPJ> </CNPJ><CPF>12345678909</CPF></e>", "", "", "12345678909"},
      {"both beyond the stop tag", "<e><ender/><x>1</x><CNPJ>12345678000195</CNPJ></e>", "", "x", ""},
      {"neither", "<e><IE>1</IE></e>", "", "", ""},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OnGroup(row.group).ReadCnpjCpf(row.stop), row.expected);
  }
}

// ---- Extraction against its first, straightforward form ----

// The extraction as it was first written: every call copies the text above and skips the
// occurrences before the wanted one again. With `anyCase`, each search runs on upper-cased copies
// (which keep every byte where it was) and the element is cut from the original text.
struct ReferenceReader {
  // Copied into stack slot 0 at each in-range call.
  std::string arquivo;
  std::string grupo;
  // Slot 0 holds the whole text, slot n the group last found at level n.
  std::vector<std::string> stack = std::vector<std::string>(TLeitor::kLevels);
  bool anyCase = false;

  // Returns a 1-based position, or 0 when absent, which is the value every caller tests.
  std::size_t Pos(const std::string& sub, const std::string& text) const {
    return anyCase ? rtl::Pos(rtl::UpperCase(sub), rtl::UpperCase(text)) : rtl::Pos(sub, text);
  }
  // Searches the whole text for "</end>" before falling back to "</end:", so in "<ret>…</ret:x>"
  // only the prefixed form is found.
  std::size_t EndTagPos(const std::string& end, const std::string& text) const {
    if (const std::size_t p = Pos("</" + end + ">", text)) return p;
    return Pos("</" + end + ":", text);
  }

  // An occurrence of 0 or below skips the loop and acts as the first.
  std::string Extract(int level, const std::string& startTag, const std::string& endTag, int occurrence) {
    // Levels run from 1 to kLevels - 1 because the result goes to stack[level].
    if (level < 1 || level >= TLeitor::kLevels) rtl::RaiseListIndex(level < 1 ? level - 1 : level);
    const std::string start = rtl::Trim(startTag);
    std::string end = rtl::Trim(endTag);
    stack[0] = arquivo;
    if (end.empty()) end = start;
    // Works on a copy of the group one level up, so the stack changes only on success.
    std::string text = stack[static_cast<std::size_t>(level - 1)];
    // Cleared before any early return, so every failure leaves Grupo empty while the stack slots
    // keep their groups.
    grupo.clear();
    const std::string closing = "</" + end + ">";
    for (int k = 1; k < occurrence; ++k) {
      const std::size_t p = Pos(closing, text);
      if (p == 0) return {};
      // Drops everything through the k-th closing tag: for "<item>a</item><item>b</item>" and
      // occurrence 2 the tag is at 8, so 7 + 7 = 14 characters go, leaving "<item>b</item>".
      text.erase(0, p - 1 + closing.size());
    }
    const std::size_t p = EndTagPos(end, text);
    if (p == 0) return {};
    // Keeps the text up to one character past the first end tag, since "</" + end + ">" ends at p
    // + size + 2.
    text = rtl::Copy(text, 1, static_cast<long long>(p + end.size() + 3));
    // A start tag is the name followed by ">", a blank or ":", so a longer name such as "ab" never
    // matches "a".
    std::size_t q = Pos("<" + start + ">", text);
    if (q == 0) q = Pos("<" + start + " ", text);
    if (q == 0) q = Pos("<" + start + ":", text);
    if (q == 0) return {};
    text.erase(0, q - 1);
    const std::size_t e = EndTagPos(end, text);
    if (e == 0) return {};
    // Copies through "</" + end and one more character, the ">" or ":", then drops trailing
    // blanks.
    std::string result = rtl::TrimRight(rtl::Copy(text, 1, static_cast<long long>(e + end.size() + 2)));
    stack[static_cast<std::size_t>(level)] = result;
    grupo = result;
    return result;
  }
};

// Includes an empty tag, blank-padded and case variants, and the slash forms "/a" and "/a>", so
// searches with odd needles are compared too.
const std::vector<std::string> kTags = {"a",   "A",   " b ", "ab",      "infProt", "INFPROT", "protCTe",
                                        "soap", "x",   "retConsSitCTe", "procEventoCTe", "infEvento", "",
                                        "cStat", "/a", "/a>"};

// Texts made of the pieces tags are searched by: start tags in their three forms, end tags in
// their two, empty elements, stray brackets, blanks and line breaks, names in other letter cases.
std::string PieceText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "<a>", "</a>", "<a ", "<a x=\"1\">", "</a:", "<a:", "<A>", "</A>", "<ab>", "</ab>", "<b>", "</b>", " b", "<B>",
      "</B>", "<infProt Id=\"1\">", "</infProt>", "<INFPROT>", "</InfProt>", "<protCTe>", "</protCTe>",
      "<soap:Body>", "</soap:Body>", "</soap:", "<soap:", "<x/>", "<x>", "</x>", "t", " ", "\r\n", "<", ">", "/",
      ":", "</", "\t", "&amp;", "<cStat>1</cStat>"};
  std::string text;
  // Between 0 and 47 pieces, so empty texts occur.
  const int count = static_cast<int>(random() % 48);
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

// Nested elements, lists of siblings among them, so that occurrences and levels meet real groups.
std::string NestedText(std::mt19937& random, int depth) {
  static const std::vector<std::string> names = {"a", "A", "b", "ab", "infProt", "protCTe", "x", "soap:Body"};
  std::string text;
  const int siblings = static_cast<int>(random() % 5);
  for (int i = 0; i < siblings; ++i) {
    const std::string& name = names[random() % names.size()];
    const std::string close = random() % 9 == 0 ? rtl::UpperCase(name) : name;
    text += "<" + name + (random() % 3 == 0 ? " n=\"" + std::to_string(i) + "\">" : ">");
    text += depth < 4 && random() % 2 ? NestedText(random, depth + 1) : "v" + std::to_string(i);
    if (random() % 11 != 0) text += "</" + close + ">";
    if (random() % 3 == 0) text += "\r\n";
  }
  return text;
}

// A real reply with a few spans deleted, doubled or moved, or letters changed in case.
std::string Mutated(std::mt19937& random, std::string text) {
  const int mutations = 1 + static_cast<int>(random() % 4);
  for (int m = 0; m < mutations && !text.empty(); ++m) {
    const std::size_t at = random() % text.size();
    // Clipped so the span never runs past the end of the text.
    const std::size_t count = std::min<std::size_t>(text.size() - at, 1 + random() % 40);
    // The default case flips letter case by toggling bit 0x20 of ASCII letters.
    switch (random() % 4) {
      case 0: text.erase(at, count); break;
      case 1: text.insert(at, text.substr(at, count)); break;
      case 2: text.insert(random() % text.size(), text.substr(at, count)); break;
      default:
        for (std::size_t i = at; i < at + count; ++i)
          if (std::isalpha(static_cast<unsigned char>(text[i]))) text[i] = static_cast<char>(text[i] ^ 0x20);
    }
  }
  return text;
}

// The situation reply plus every file in the procbuilder data folder whose name begins with "ret";
// rfind from position 0 tests the prefix.
std::vector<std::string> RealReplies() {
  std::vector<std::string> replies = {rtl::ReadWholeFile(kReplyPath)};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ZEMO_TEST_DATA) + "/cte/procbuilder"))
    if (entry.path().filename().string().rfind("ret", 0) == 0) replies.push_back(rtl::ReadWholeFile(entry.path().string()));
  return replies;
}

// Calls as the readers make them (lists read in order until empty, deeper levels read inside each
// item) and at random (any occurrence, level or tag, a new text in between), each compared with
// the first form: result, Grupo and the whole stack.
void CompareCalls(std::mt19937& random, const std::vector<std::string>& texts, TTagCase tagCase) {
  TLeitor leitor(tagCase);
  ReferenceReader reference;
  reference.anyCase = tagCase == TTagCase::Any;
  std::string trace;
  const auto setText = [&](const std::string& text) {
    leitor.Arquivo = text;
    reference.arquivo = text;
    trace += "[text " + std::to_string(text.size()) + "] ";
  };
  // Error messages from out-of-range levels are compared along with results.
  const auto call = [&](int level, const std::string& start, const std::string& end, int occurrence) {
    trace += std::to_string(level) + ":" + start + "/" + end + "#" + std::to_string(occurrence) + " ";
    std::string expected, got, expectedError, gotError;
    try {
      expected = reference.Extract(level, start, end, occurrence);
    } catch (const EListError& e) {
      expectedError = e.Message();
    }
    try {
      got = leitor.ExtractGroup(level, start, end, occurrence);
    } catch (const EListError& e) {
      gotError = e.Message();
    }
    bool same = got == expected && gotError == expectedError && leitor.Grupo == reference.grupo;
    // The whole stack is compared, so a write into any slot other than the called level also
    // shows.
    for (int i = 0; i < TLeitor::kLevels; ++i) same = same && leitor.GroupStack()[i] == reference.stack[static_cast<std::size_t>(i)];
    if (!same) ADD_FAILURE() << "differs after " << trace << "\ngot [" << got << "] expected [" << expected << "]";
    return same ? got : std::string("\x01");
  };
  setText(texts[random() % texts.size()]);
  for (int step = 0; step < 40; ++step) {
    // Mostly levels 1 to 3; the default case occasionally widens to -1..10 so that range errors
    // are compared.
    const int level = 1 + static_cast<int>(random() % 3);
    const std::string& tag = kTags[random() % kTags.size()];
    // One call in five names a separate end tag.
    const std::string end = random() % 5 == 0 ? kTags[random() % kTags.size()] : "";
    switch (random() % 7) {
      case 6: {
        // Part of a list, then the text above it replaced (a new text, or the next element of
        // the level above), then the list again from where it stopped: what was skipped in the
        // old text says nothing about the new one.
        const std::string& aboveTag = kTags[random() % kTags.size()];
        // Three times in four when level > 1, the list lies inside a group first read at the level
        // above.
        const bool inside = level > 1 && random() % 4 != 0;
        if (inside && call(level - 1, aboveTag, "", 1) == "\x01") return;
        int n = 1;
        // Reads items 1 up to 1, 2 or 3 before the text above changes.
        for (const int stop = 2 + static_cast<int>(random() % 3); n < stop; ++n)
          if (call(level, tag, end, n) == "\x01") return;
        if (!inside) {
          setText(texts[random() % texts.size()]);
        } else if (call(level - 1, aboveTag, "", 2) == "\x01") {
          return;
        }
        // Continues the count from n in the new text until a read comes back empty.
        for (; n < 64; ++n) {
          const std::string item = call(level, tag, end, n);
          if (item == "\x01") return;
          if (item.empty()) break;
        }
        break;
      }
      case 0: {
        // Either another text or the current one set again.
        const std::string text = random() % 2 ? texts[random() % texts.size()] : leitor.Arquivo.str();
        setText(text);
        break;
      }
      case 1:
      case 2: {
        // A list, with one deeper read inside some of its items.
        for (int n = 1; n < 64; ++n) {
          const std::string item = call(level, tag, end, n);
          if (item == "\x01") return;
          if (item.empty()) break;
          // Half the items get one read a level deeper, inside the item just found.
          if (random() % 2 && call(level + 1, kTags[random() % kTags.size()], "", 1) == "\x01") return;
        }
        break;
      }
      default: {
        // Occurrences from -1 to 6, so 0 and negatives are compared too.
        const int occurrence = static_cast<int>(random() % 8) - 1;
        const int anyLevel = random() % 20 == 0 ? static_cast<int>(random() % 12) - 1 : level;
        if (call(anyLevel, tag, end, occurrence) == "\x01") return;
      }
    }
  }
}

// A list read in order goes on where its previous item ended only while the text above it is the
// same: the next element of the level above, or a new text, starts the count again.
TEST(LeitorTest, ListsCountAgainInANewTextAbove) {
  // After p#2 replaces level 1, i#3 is counted within the second p and gives 6. Going back to p#1,
  // i#4 finds nothing among its three items, and i#3 then gives 3.
  TLeitor leitor;
  // The first element's items are longer, so that a count resumed at the wrong place shows.
  leitor.Arquivo = "<p><i>1111111111111111</i><i>2</i><i>3</i></p><p><i>4</i><i>5</i><i>6</i><i>7</i></p>";
  const struct {
    int level;
    const char* tag;
    int occurrence;
    const char* expected;
  } steps[] = {
      {1, "p", 1, "<p><i>1111111111111111</i><i>2</i><i>3</i></p>"},
      {2, "i", 1, "<i>1111111111111111</i>"},
      {2, "i", 2, "<i>2</i>"},
      {1, "p", 2, "<p><i>4</i><i>5</i><i>6</i><i>7</i></p>"},
      {2, "i", 3, "<i>6</i>"},
      {2, "i", 4, "<i>7</i>"},
      {1, "p", 1, "<p><i>1111111111111111</i><i>2</i><i>3</i></p>"},
      {2, "i", 4, ""},
      {2, "i", 3, "<i>3</i>"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.tag) + "#" + std::to_string(step.occurrence));
    EXPECT_EQ(leitor.ExtractGroup(step.level, step.tag, "", step.occurrence), step.expected);
  }

  leitor.Arquivo = "<i>a</i><i>b</i><i>c</i>";
  EXPECT_EQ(leitor.ExtractGroup(1, "i", "", 1), "<i>a</i>");
  EXPECT_EQ(leitor.ExtractGroup(1, "i", "", 2), "<i>b</i>");
  // A new Arquivo restarts the count: occurrence 2 is taken from the new text and gives
  // "<i>y</i>", and the long first item would shift a count resumed from the old text.
  leitor.Arquivo = "<i>xxxxxx</i><i>y</i>";
  EXPECT_EQ(leitor.ExtractGroup(1, "i", "", 2), "<i>y</i>");
  EXPECT_EQ(leitor.GroupStack()[0], "<i>xxxxxx</i><i>y</i>");
}

// A fixed seed makes runs repeat. Each round draws three texts and runs both letter-case modes,
// stopping at the first failure so that one difference is reported instead of hundreds.
TEST(LeitorTest, ExtractGroupGivesWhatItsFirstFormGave) {
  std::mt19937 random(20140315);
  const std::vector<std::string> real = RealReplies();
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
      switch (random() % 3) {
        case 0: texts.push_back(PieceText(random)); break;
        case 1: texts.push_back(NestedText(random, 0)); break;
        default: texts.push_back(Mutated(random, real[random() % real.size()]));
      }
    }
    for (TTagCase tagCase : {TTagCase::Exact, TTagCase::Any}) {
      SCOPED_TRACE("round " + std::to_string(round) + (tagCase == TTagCase::Any ? " any case" : " exact"));
      CompareCalls(random, texts, tagCase);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
