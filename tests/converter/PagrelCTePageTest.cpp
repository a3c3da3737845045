/*
 * Tests the CTe page reader. ReducePage turns a saved HTML query page into a flat run of tagged
 * values, and text helpers then pull single values, lists, numbers and dates out of that run. The
 * reduction table pins how header divs open and close sections, how th cells build a label list
 * that td cells use in turn, and how malformed markup passes through unchanged. A separate test
 * pins the refusal of pages whose elements never close. A saved sample page is reduced in full and
 * queried with the helpers.
 */
#include "converter/PagrelCTePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Text1252.h"

using namespace ZemoPagrelCTe;

namespace {

// This is the exact opening taken as a section header. The "other header divs" row shows that
// single quotes, a longer class name, a doubled blank or upper-case DIV are not recognised.
const std::string kHeader = "<div class=\"header\">";

TEST(PagrelCTePageTest, ReductionRulesTable) {
  struct Row {
    const char* rule;
    // Labels are used in turn and the column wraps. With labels A, B and C, the cells 1 to 4 go to
    // A, B, C and A. The column does not reset at a new row, and a th after data cells starts a
    // fresh list. In every row the output ends by closing the open section, so a page with no
    // header div ends with "</>".
    std::string page, reduced;
  } rows[] = {
      {"empty page", "", "</>"},
      {"no header div: no section, closing marker without a name",
       "<table><tr><th>Nome</th></tr><tr><td>x</td></tr></table>", "<Nome>x</Nome></>"},
      {"section and labels normalised, case kept",
       kHeader + "DADOS DO DESTINATÁRIO</div><table><tr><th>Data Emissão</th>"
                 "<th class=\"c\">Nome / Razão Social</th></tr><tr><td>01/02/2013</td><td>ACME</td></tr>",
       "<DADOSDODESTINATARIO><DataEmissao>01/02/2013</DataEmissao>"
       "<NomeRazaoSocial>ACME</NomeRazaoSocial></DADOSDODESTINATARIO>"},
      {"next header closes the section before",
       kHeader + "A</div><th>X</th><td>1</td>" + kHeader + "B</div><td>2</td>",
       "<A><X>1</X></A><B><X>2</X></B>"},
      {"header attributes after a blank count", "<div class=\"header\" id=\"h\">S</div>",
       "<S></S>"},
      {"three labels, four cells: the fourth under the first label",
       "<th>A</th><th>B</th><th>C</th><td>1</td><td>2</td><td>3</td><td>4</td>",
       "<A>1</A><B>2</B><C>3</C><A>4</A></>"},
      {"wrap-around continues across rows",
       "<th>A</th><th>B</th><tr><td>1</td><td>2</td><td>3</td></tr><tr><td>4</td></tr>",
       "<A>1</A><B>2</B><A>3</A><B>4</B></>"},
      {"header cell after data cells starts a new label list at column 0",
       "<th>A</th><th>B</th><td>1</td><th>C</th><td>2</td><td>3</td>",
       "<A>1</A><C>2</C><C>3</C></>"},
      {"two header rows without data between extend one list",
       "<tr><th>A</th></tr><tr><th>B</th></tr><tr><td>1</td><td>2</td></tr>",
       "<A>1</A><B>2</B></>"},
      {"labels survive a section header",
       "<th>A</th><td>1</td>" + kHeader + "S</div><td>2</td>", "<A>1</A><S><A>2</A></S>"},
      {"data cell before any header cell is dropped", "<td>0</td><th>A</th><td>1</td>",
       "<A>1</A></>"},
      {"header cell without letters or digits adds no label",
       "<th>A</th><th> - </th><th>B</th><td>1</td><td>2</td><td>3</td>",
       "<A>1</A><B>2</B><A>3</A></>"},
      {"cell content raw: markup, entities and blanks kept",
       "<th>A</th><td> <b>x</b>&nbsp;&amp; </td>", "<A> <b>x</b>&nbsp;&amp; </A></>"},
      {"markup inside a header becomes part of the name",
       kHeader + "<img onclick=\"showArea('tbNFe', this);\" class=\"pointer\" />"
                 "Notas Fiscais Eletrônicas</div>",
       "<imgonclickshowAreatbNFethisclasspointerNotasFiscaisEletronicas>"
       "</imgonclickshowAreatbNFethisclasspointerNotasFiscaisEletronicas>"},
      {"header with an empty name opens \"<>\" that nothing closes",
       kHeader + " - </div>" + kHeader + "B</div>", "<><B></B>"},
      {"tags are case-sensitive and need a blank or \">\"",
       "<TH>A</TH><th>B</th><thead><tr><TD>1</TD><td>2</td><tdx>3</tdx><th/>C",
       "<B>2</B></>"},
      {"other header divs do not count",
       "<div class='header'>A</div><div class=\"header2\">B</div><div  class=\"header\">C</div>"
       "<DIV class=\"header\">D</DIV>",
       "</>"},
      {"an unclosed cell runs to the next cell's closing tag",
       "<th>A</th><th>B</th><td>1<td>2</td>", "<A>1<td>2</A><B>2</B></>"},
      {"content runs to the next closing tag even past nested cells",
       "<th>A</th><td><table><td>x</td></table></td>", "<A><table><td>x</A><A>x</A></>"},
      {"content starts after the first \">\", even one inside an attribute",
       "<th>A</th><td title=\"a>b\">x</td>", "<A>b\">x</A></>"},
      {"element never closed", "<th>A</th><td>x", "<A></A></>"},
      {"tag cut off at the end of the page", "<th>A</th><td>1</td><td", "<A>1</A></>"},
  };
  // A cell's content is taken raw from after the first ">" of its tag up to the next "</td>".
  // Nested or unclosed cells therefore repeat text, as "<A>1<td>2</A><B>2</B>" shows. A cell with
  // no closing tag after it gives an empty value.
  for (const Row& r : rows) EXPECT_EQ(ReducePage(r.page), r.reduced) << r.rule;
}

// Elements that never close would make every cell read the rest of the page again; such pages
// are refused instead of taking time and memory that grow with the square of their size.
TEST(PagrelCTePageTest, PagesWhoseElementsNeverCloseAreRefused) {
  // The message is compared exactly, accents included, so any change to the reducer's wording must
  // be made here too.
  const std::string message =
      "A página não pôde ser lida: seus elementos não se fecham como numa página de consulta e a "
      "leitura excederia o limite de tamanho.";
  // The header div and the Valor label come first, then an open row. Every repeated element
  // therefore comes after a label exists and is read as content.
  const std::string header = "<div class=\"header\">DADOS</div><table><tr><th>Valor</th></tr><tr>";
  struct Row {
    const char* name;
    std::string repeated;
    std::string tail;
  } rows[] = {
      {"data cells", "<td>1234567890", "</td></tr></table>"},
      {"header cells", "<th>Rotulo", "</th><td>x</td></tr></table>"},
      {"section headers", "<div class=\"header\">Secao", "</div>"},
  };
  for (const Row& r : rows) {
    std::string page = header;
    // With "<td>1234567890" the page is about 560000 bytes. Each unclosed cell's content would run
    // to the "</td>" in the tail, so reading every cell would copy on the order of 40000 × 280000
    // bytes.
    for (int i = 0; i < 40000; ++i) page += r.repeated;
    page += r.tail;
    try {
      ReducePage(page);
      // This is reached only if ReducePage returned. ADD_FAILURE records the failure but lets the
      // other rows still run.
      ADD_FAILURE() << r.name << ": no error";
    } catch (const Exception& e) {
      // Any Exception is accepted, whatever its derived type, as long as the message matches.
      EXPECT_EQ(e.Message(), message) << r.name;
    }
  }
  // A well-formed page of the same size reduces as usual.
  std::string page = header;
  for (int i = 0; i < 40000; ++i) page += "<td>1234567890</td>";
  // The section tags appear once, and each closed cell yields "<Valor>1234567890</Valor>", which
  // is 25 bytes. The output is therefore 15 + 40000 × 25 bytes, so the refusal depends on unclosed
  // elements and not on the page's size.
  EXPECT_EQ(ReducePage(page).size(), std::string("<DADOS><Valor>1234567890</Valor></DADOS>").size() +
                                         39999 * std::string("<Valor>1234567890</Valor>").size());
}

// NormalizeLabel folds accents, then keeps only ASCII letters and digits, keeping their case:
// "Inscrição SUFRAMA" gives InscricaoSUFRAMA. RemoveAccentsForLabel leaves Ï unfolded, so "ÏÑç ü
// 1/2" gives Ncu12: Ï is kept by the fold and then dropped. Entities are not decoded, so "&nbsp;"
// gives nbsp.
TEST(PagrelCTePageTest, NormaliseLabelTable) {
  struct Row {
    std::string text, label;
  } rows[] = {
      {"", ""},
      {"DADOS DO DESTINATÁRIO", "DADOSDODESTINATARIO"},
      {"Data Emissão", "DataEmissao"},
      {"Data do recebimento no AN", "DatadorecebimentonoAN"},
      {"Digest Value do CT-e", "DigestValuedoCTe"},
      {"Inscrição SUFRAMA", "InscricaoSUFRAMA"},
      {"ÏÑç ü 1/2", "Ncu12"},
      {"&nbsp;", "nbsp"},
  };
  for (const Row& r : rows) EXPECT_EQ(NormalizeLabel(r.text), r.label) << r.text;
  EXPECT_EQ(RemoveAccentsForLabel("Início ÏÀ"), "Inicio ÏA");
}

// Reads a sample from the ctepage data folder and converts it from UTF-8 to Windows-1252. A file
// that does not decode records a failure and returns an empty page, so the caller's comparison
// fails rather than the test stopping.
std::string ReadPage(const std::string& name) {
  const std::optional<std::string> page =
      text1252::FromUtf8(rtl::ReadWholeFile(std::string(ZEMO_TEST_DATA) + "/ctepage/" + name));
  EXPECT_TRUE(page.has_value()) << name;
  return page.value_or("");
}

// A page laid out as the portal lays it out: the names the page converter reads must come out.
TEST(PagrelCTePageTest, ReducesASavedPage) {
  // The reduction of the whole sample is pinned first. The lookups below then show how values are
  // reached inside it.
  const std::string reduced = ReducePage(ReadPage("reduce-sample.htm"));
  // This is the section name built from the img markup inside the header div, as in the reduction
  // table.
  const std::string nfe = "imgonclickshowAreatbNFethisclasspointerNotasFiscaisEletronicas";
  // Cells before the first header div come out with no enclosing section. The NomeFantasia cell
  // keeps its &nbsp; untouched, and the two PIN cells are empty.
  const std::string expected =
      "<Chavedeacesso><span class=\"linha\">3513 0312 3456 7800 0199 5700 1000 0001 2310 0001 "
      "2345</span></Chavedeacesso><Numero>123</Numero><Versao>1.04</Versao>"
      "<DADOSDOCTe><Modelo>57</Modelo><Serie>1</Serie><Numero>123</Numero>"
      "<DataEmissao>05/03/2013 10:23:45</DataEmissao><Modal>Rodoviário</Modal>"
      "<TipoServico>Normal</TipoServico><CFOP>5353</CFOP>"
      "<NaturezadaPrestacao>PRESTAÇÃO DE SERVIÇO DE TRANSPORTE</NaturezadaPrestacao>"
      "<IniciodaPrestacao>SP - São Paulo</IniciodaPrestacao>"
      "<FimdaPrestacao>RJ - Rio de Janeiro</FimdaPrestacao></DADOSDOCTe>"
      "<SITUACAOATUALAUTORIZADO><Operacao>Autorização de Uso</Operacao>"
      "<Protocolo>135130000000001</Protocolo>"
      "<DatadorecebimentonoAN>05/03/2013 10:24:01</DatadorecebimentonoAN>"
      "<DigestValuedoCTe>q1w2e3r4t5y6u7i8o9p0AbCdEfG=</DigestValuedoCTe></SITUACAOATUALAUTORIZADO>"
      "<DADOSDOEMITENTE><NomeRazaoSocial>TRANSPORTES EXEMPLO LTDA</NomeRazaoSocial>"
      "<NomeFantasia>&nbsp;</NomeFantasia><CNPJ>12.345.678/0001-99</CNPJ>"
      "<InscricaoEstadual>123.456.789.110</InscricaoEstadual><UF>SP</UF>"
      "<Municipio>São Paulo</Municipio><FoneFax>(11) 3333-4444</FoneFax></DADOSDOEMITENTE>"
      "<" + nfe + "><ChavedeAcesso>35130398765432000110550010000045671000045678</ChavedeAcesso>"
      "<PIN></PIN><ChavedeAcesso>35130398765432000110550010000045681000045683</ChavedeAcesso>"
      "<PIN></PIN></" + nfe + ">";
  EXPECT_EQ(reduced, expected);

  // TagValue returns the first match, so Numero gives the copy that lies before any section.
  // Narrowing to the issuer's section first confines the CNPJ lookup to it.
  const std::string issuer = TagValue("DADOSDOEMITENTE", reduced);
  EXPECT_EQ(TagValue("CNPJ", issuer), "12.345.678/0001-99");
  EXPECT_EQ(TagValue("Numero", reduced), "123");
  EXPECT_EQ(AllTagValues("ChavedeAcesso", TagValue(nfe, reduced)),
            (TStringArray{"35130398765432000110550010000045671000045678",
                          "35130398765432000110550010000045681000045683"}));
}

// TagValue gives the first value between exact, case-sensitive markers, and empty when the tag is
// absent or unclosed. FirstTagValue tries tags in the order given, not the page's order, and skips
// values that are only blanks. TextBetween's position is 1-based, with 0 treated as 1. With the
// flag set, the dash helpers return empty when there is no dash; without it they return the text
// unchanged.
TEST(PagrelCTePageTest, TextAccessTable) {
  struct Row {
    const char* what;
    std::string got, expected;
  } rows[] = {
      {"TagValue first of two", TagValue("A", "<A>1</A><A>2</A>"), "1"},
      {"TagValue absent", TagValue("B", "<A>1</A>"), ""},
      {"TagValue not closed", TagValue("A", "<A>1"), ""},
      {"TagValue is case-sensitive", TagValue("a", "<A>1</A>"), ""},
      {"TagValue untrimmed, markup kept", TagValue("A", "<A> <b>x</b> </A>"), " <b>x</b> "},
      {"TagValue keeps Windows-1252", TagValue("M", "<M>São Paulo</M>"), "São Paulo"},
      {"FirstTagValue skips a blank value",
       FirstTagValue({"CNPJ", "CPF"}, "<CNPJ> </CNPJ><CPF> 123 </CPF>"), " 123 "},
      {"FirstTagValue takes the first filled tag",
       FirstTagValue({"CNPJ", "CPF"}, "<CPF>1</CPF><CNPJ>2</CNPJ>"), "2"},
      {"FirstTagValue none filled", FirstTagValue({"CNPJ", "CPF"}, "<CPF>\t</CPF>"), ""},
      {"TextBetween", TextBetween("a]b[c]", "[", "]", 1), "c"},
      {"TextBetween from a position", TextBetween("[a][b]", "[", "]", 2), "b"},
      {"TextBetween position 0 counts as 1", TextBetween("[a]", "[", "]", 0), "a"},
      {"TextBetween position past the end", TextBetween("[a]", "[", "]", 9), ""},
      {"TextBetween opening absent, closing present", TextBetween("a]b", "[", "]", 1), ""},
      {"TextBetween no closing after the opening", TextBetween("]a[b", "[", "]", 1), ""},
      {"TextAfter", TextAfter("a-b-c", "-"), "b-c"},
      {"TextAfter absent marker", TextAfter("abc", "-"), "abc"},
      {"PartBeforeDash", PartBeforeDash("SP - São Paulo", true), "SP"},
      {"PartAfterDash", PartAfterDash("SP - São Paulo", true), "São Paulo"},
      {"PartAfterDash keeps later dashes",
       PartAfterDash("AL - Olho-d'Água das Flores", true), "Olho-d'Água das Flores"},
      {"PartBeforeDash no dash, flag", PartBeforeDash("São Paulo", true), ""},
      {"PartAfterDash no dash, flag", PartAfterDash("São Paulo", true), ""},
      {"PartBeforeDash no dash, no flag", PartBeforeDash(" x ", false), " x "},
      {"PartAfterDash no dash, no flag", PartAfterDash(" x ", false), " x "},
      {"KeepChars", KeepChars("a1b2-c", "12-"), "12-"},
      {"PageDigits", PageDigits("(11) 3333-4444"), "1133334444"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// AllTagValues yields one value per opening marker, each running to the next closing marker.
// Overlapping values therefore repeat text, and a final unclosed marker gives an empty value.
TEST(PagrelCTePageTest, AllTagValuesTable) {
  struct Row {
    const char* what;
    std::string text;
    TStringArray values;
  } rows[] = {
      {"in order, duplicates kept", "<A>1</A><B>x</B><A>2</A><A>1</A>", {"1", "2", "1"}},
      {"none", "<B>x</B>", {}},
      {"last one not closed gives an empty value", "<A>1</A><A>2", {"1", ""}},
      {"one value per opening marker", "<A>x<A>y</A>", {"x<A>y", "y"}},
  };
  for (const Row& r : rows) EXPECT_EQ(AllTagValues("A", r.text), r.values) << r.what;

  // CollectTagValues appends to the list it is given, so "kept" stays first. The unclosed "[b"
  // adds an empty string.
  TStringList list;
  list.Add("kept");
  CollectTagValues("[a][b", "[", "]", list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "kept");
  EXPECT_EQ(list[1], "a");
  EXPECT_EQ(list[2], "");
}

// ParseDecimal keeps digits and the comma, then reads a fixed-point value with four decimals: "R$
// 1.234,56" becomes 1234,56, and Raw() gives 12345600. Text with no digits, a lone comma or more
// than one comma gives 0. A fifth decimal of exactly 5 rounds to the even neighbour. A value past
// the 64-bit range, even by rounding, gives 0.
TEST(PagrelCTePageTest, ParseDecimalTable) {
  struct Row {
    std::string text;
    std::int64_t raw;
  } rows[] = {
      {"R$ 1.234,56", 12345600},
      {"", 0},
      {"sem valor", 0},
      {"1,2,3", 0},
      {",", 0},
      {"12", 120000},
      {"5,", 50000},
      {",5", 5000},
      {"-3,50", 35000},  // the sign is not among the kept characters
      {"0,12345", 1234},  // a tie goes to the even neighbour
      {"0,12355", 1236},
      {"0,123451", 1235},
      {"0,12344999", 1234},
      {"922337203685476,9999", 9223372036854769999},
      {"922337203685477,5807", 9223372036854775807},  // the whole Currency range
      {"922337203685477,58075", 0},
      {"99999999999999999999", 0},  // beyond the Currency range
  };
  for (const Row& r : rows) EXPECT_EQ(ParseDecimal(r.text).Raw(), r.raw) << r.text;
}

// ParseInteger keeps digits and the minus sign wherever they stand. Empty or digit-free text gives
// 0. A remainder that is no valid 32-bit integer raises EConvertError, such as a lone or trailing
// minus or 12345678901.
TEST(PagrelCTePageTest, ParseIntegerTable) {
  struct Row {
    std::string text;
    std::int32_t value;
  } rows[] = {
      {"", 0}, {"sem número", 0}, {"5353", 5353}, {"CFOP 5.353", 5353}, {"-12", -12},
      {"2147483647", 2147483647},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseInteger(r.text), r.value) << r.text;

  struct Bad {
    std::string text, message;
  } bad[] = {
      {"5353 - Prestação de serviço", "'5353-' is not a valid integer value"},
      {"-", "'-' is not a valid integer value"},
      {"12345678901", "'12345678901' is not a valid integer value"},
      {"CFOP 5353-1", "'5353-1' is not a valid integer value"},
  };
  for (const Bad& b : bad) {
    try {
      ParseInteger(b.text);
      ADD_FAILURE() << b.text << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), b.message);
    }
  }
}

// ParseDateTime finds a dd/mm/yyyy date anywhere in the text, allowing one-digit day and month,
// plus an optional hours and minutes with optional seconds. Text it cannot take whole gives 0: a
// two-digit year, 31 February, hour 24, a zone offset, an ISO date or an hour without minutes.
TEST(PagrelCTePageTest, ParseDateTimeTable) {
  const TDateTime march5 = rtl::EncodeDate(2013, 3, 5);
  struct Row {
    std::string text;
    TDateTime value;
  } rows[] = {
      {"05/03/2013 10:23:45", march5 + rtl::EncodeTime(10, 23, 45, 0)},
      {"05/03/2013", march5},
      {" 5/3/2013 ", march5},
      {"Emitido em 05/03/2013 às 08:05", march5 + rtl::EncodeTime(8, 5, 0, 0)},
      {"", 0},
      {"sem data", 0},
      {"31/02/2013", 0},
      {"05/03/13", 0},
      {"05/03/2013 24:00:00", 0},
      {"05/03/2013 10:23:45-03:00", 0},
      {"2013-03-05", 0},
      {"05/03/2013 10", 0},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place. A date plus a separately encoded time
  // therefore matches the parsed value even if the sums round differently.
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(ParseDateTime(r.text), r.value) << r.text;
}

}  // namespace
