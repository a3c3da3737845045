/*
 * Tests TGerador, which builds an XML text in ArquivoFormatoXML. It writes opening and closing
 * tags through WriteGroup, typed and size-checked values through WriteField, and raw text through
 * AppendText. Each problem it meets is recorded in ListaDeAlertas, formatted by the
 * Opcoes.FormatoAlerta template. CurrentTagPath tracks the open groups and supplies the TAG part
 * of each alert. Every test or table row uses a fresh generator, sets its options before the first
 * write, then compares the whole XML and the whole alert list.
 */
#include "foundation/Gerador.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Files.h"

using namespace kivGerador;

namespace {

// Copies the alerts into a vector, so one EXPECT_EQ compares the whole sequence in order and
// prints it on failure.
std::vector<std::string> Alerts(const TGerador& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.ListaDeAlertas.Count(); ++i) out.push_back(g.ListaDeAlertas[i]);
  return out;
}

// Builds a date-time as the date's day number plus the fraction of a day given by the time.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
}

// By default, blanks and accents are stripped, indentation is off at three blanks per level,
// decimals are not suppressed, and empty tags are written in the short "<t/>" form.
TEST(GeradorTest, NewGeneratorDefaults) {
  TGerador g;
  EXPECT_FALSE(g.Opcoes.SomenteValidar);
  EXPECT_FALSE(g.Opcoes.IdentarXML);
  EXPECT_TRUE(g.Opcoes.RetirarEspacos);
  EXPECT_TRUE(g.Opcoes.RetirarAcentos);
  EXPECT_EQ(g.Opcoes.IndentLevel, 0);
  EXPECT_EQ(g.Opcoes.TamanhoIdentacao, 3);
  EXPECT_FALSE(g.Opcoes.SuprimirDecimais);
  EXPECT_TRUE(g.Opcoes.TagVaziaNoFormatoResumido);
  EXPECT_EQ(g.Opcoes.FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
  EXPECT_EQ(g.LayoutArquivoTXT.Count(), 0);
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_EQ(g.CurrentTagPath, "");
  EXPECT_EQ(g.PathExcludedTags, "");
  EXPECT_EQ(g.OutdentTags, "");
}

// Without IdentarXML, tags are concatenated with no line breaks. With it, each tag ends with CRLF
// and is indented by TamanhoIdentacao blanks per open level. The declaration, written with false
// as the third argument, leaves the level at 0, and the level returns to 0 once every group is
// closed.
TEST(GeradorTest, GroupsWithoutAndWithIndentation) {
  TGerador flat;
  for (const char* t : {"a", "b", "/b", "/a"}) flat.WriteGroup(t, "", true);
  EXPECT_EQ(flat.ArquivoFormatoXML, "<a><b></b></a>");
  EXPECT_EQ(flat.Opcoes.IndentLevel, 0);

  TGerador indented;
  indented.Opcoes.IdentarXML = true;
  indented.WriteGroup("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
  for (const char* t : {"a", "b"}) indented.WriteGroup(t);
  // The arguments are the kind, the id, the tag name, the minimum and maximum sizes, the
  // occurrence (1 for mandatory, 0 for optional) and the value.
  indented.WriteField(fkString, "X01", "c", 0, 5, 1, "v");
  for (const char* t : {"/b", "/a"}) indented.WriteGroup(t);
  EXPECT_EQ(indented.ArquivoFormatoXML,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<a>\r\n"
            "   <b>\r\n"
            "      <c>v</c>\r\n"
            "   </b>\r\n"
            "</a>\r\n");
  EXPECT_EQ(indented.Opcoes.IndentLevel, 0);
}

// Closing a group at level 0 takes the level to -1. With a negative size as well, the field after
// it is written with no leading blanks.
TEST(GeradorTest, NegativeLevelGivesNoBlanks) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.Opcoes.TamanhoIdentacao = -2;
  g.WriteGroup("/a");
  g.WriteField(fkString, "X01", "b", 0, 5, 1, "v");
  EXPECT_EQ(g.Opcoes.IndentLevel, -1);
  EXPECT_EQ(g.ArquivoFormatoXML, "</a>\r\n<b>v</b>\r\n");
}

// A group ending in " /" is written as given and does not raise the level. DigestValue, written
// with false and also listed in OutdentTags, opens and closes at the same indent, so the level
// ends back at 0.
TEST(GeradorTest, SelfClosingGroupComesBackThroughOutdentTags) {
  TGerador g;
  g.Opcoes.IdentarXML = true;
  g.OutdentTags = "|DigestValue|";
  g.WriteGroup("Reference");
  g.WriteGroup("DigestMethod Algorithm=\"sha1\" /");
  g.WriteGroup("DigestValue", "", false);
  g.WriteGroup("/DigestValue", "", false);
  g.WriteGroup("/Reference");
  EXPECT_EQ(g.ArquivoFormatoXML,
            "<Reference>\r\n"
            "   <DigestMethod Algorithm=\"sha1\" />\r\n"
            "   <DigestValue>\r\n"
            "   </DigestValue>\r\n"
            "</Reference>\r\n");
  EXPECT_EQ(g.Opcoes.IndentLevel, 0);
}

// Each row starts from an empty path. An opening appends "<tag with attributes>" unless it starts
// with an entry of PathExcludedTags. A closing removes the first entry whose text matches its name
// exactly, with case significant, so an entry carrying attributes stays. Closing det cuts the det
// entry and everything after it; a /det-prefixed closing with no det open clears the path; and
// opening detPag cuts at the first det entry.
TEST(GeradorTest, TagPathTable) {
  struct Row {
    const char* name;
    std::vector<std::string> groups;
    std::string excluded;
    std::string expectedPath;
  } rows[] = {
      {"nested", {"a", "b"}, "", "<a><b>"},
      {"closed", {"a", "b", "/b"}, "", "<a>"},
      {"attributes stay after plain close",
       {"infNFe Id=\"NFe1\" versao=\"3.10\"", "/infNFe"}, "", "<infNFe Id=\"NFe1\" versao=\"3.10\">"},
      {"excluded opening", {"infNFe Id=\"NFe1\" versao=\"3.10\"", "ide"}, "|infNFe Id|", "<ide>"},
      {"declaration excluded", {"?xml version=\"1.0\"?", "NFe"}, "|?xml version|", "<NFe>"},
      {"det cuts item and later", {"a", "det nItem=\"1\"", "prod", "/det"}, "", "<a>"},
      {"detPag cuts at first det", {"a", "det nItem=\"1\"", "/det", "pag", "detPag", "/detPag"}, "", "<a><pag>"},
      {"det close without det", {"a", "b", "/detX"}, "", ""},
      {"close removes first occurrence", {"a", "b", "a", "/a"}, "", "<b><a>"},
      {"close is case-sensitive", {"a", "/A"}, "", "<a>"},
  };
  for (const Row& r : rows) {
    TGerador g;
    g.PathExcludedTags = r.excluded;
    for (const std::string& t : r.groups) g.WriteGroup(t);
    EXPECT_EQ(g.CurrentTagPath, r.expectedPath) << r.name;
  }
}

// The opening tag keeps its attributes in full, while the closing tag uses only the name.
TEST(GeradorTest, GroupWithAttributesWrittenWhole) {
  TGerador g;
  g.WriteGroup("infNFe Id=\"NFe1\" versao=\"3.10\"");
  g.WriteGroup("/infNFe");
  EXPECT_EQ(g.ArquivoFormatoXML, "<infNFe Id=\"NFe1\" versao=\"3.10\"></infNFe>");
}

// An entry is the text between two bars, and it matches any text that starts with it, so "abc"
// matches "abcd" and "abc x=\"1\"". Case is significant. Text before the first bar or after the
// last bar is no entry, and an empty list or empty text never matches.
TEST(GeradorTest, BarListTable) {
  struct Row {
    const char* list;
    const char* text;
    bool matches;
  } rows[] = {
      {"|abc|", "abc", true},
      {"|abc|", "abcd", true},
      {"|abc|", "abc x=\"1\"", true},
      {"|abc|", "ab", false},
      {"", "abc", false},
      {"|x|abc", "abc", false},  // after the last bar: no entry
      {"|x||abc|", "abc", true},
      {"|ABC|", "abc", false},
      {"abc|x|", "abc", false},  // before the first bar: no entry
      {"|xabc|", "abc", false},  // inside an entry
      {"|xab|cab|abd|abc|", "abc", true},
      {"|a|", "", false},
      {"a|", "a", false},
  };
  for (const Row& r : rows) EXPECT_EQ(MatchesBarList(r.list, r.text), r.matches) << r.list << " " << r.text;
}

// The id is inserted untrimmed, while the description is trimmed of blanks and control characters.
// Calls whose message is blank or empty add no alert. A template without placeholders is copied as
// is. Text inserted for %MSG% is not scanned again, so its own %DESCRICAO% stays literal.
TEST(GeradorTest, AlertsThroughTemplate) {
  TGerador g;
  g.WriteGroup("ide");
  g.AddAlert("B03", "cNF", "", "Nenhum valor informado");
  g.AddAlert("B03", "cNF", "d", "   ");
  g.AddAlert(" B04 ", "x", " \tDescrição\r\n", "m");
  g.Opcoes.FormatoAlerta = "fixo";
  g.AddAlert("B05", "y", "", "m");
  g.AddAlert("B05", "y", "", "");
  g.Opcoes.FormatoAlerta = "%MSG%|%DESCRICAO%";
  g.AddAlert("B06", "z", "d", "valor %DESCRICAO%");
  EXPECT_EQ(Alerts(g), (std::vector<std::string>{"TAG:<ide> ID:B03/cNF() - Nenhum valor informado.",
                                                 "TAG:<ide> ID: B04 /x(Descrição) - m.", "fixo",
                                                 "valor %DESCRICAO%|d"}));
}

// The text goes into the output exactly as given: entities are not escaped a second time, and no
// tag path entry is added.
TEST(GeradorTest, AppendTextIsRaw) {
  TGerador g;
  g.WriteGroup("a");
  g.AppendText("<Signature>&amp;</Signature>");
  g.WriteGroup("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<a><Signature>&amp;</Signature></a>");
}

// One WriteField call per row. The options function, when present, adjusts Opcoes on the fresh
// generator before the call.
struct FieldRow {
  const char* name;
  FieldKind kind;
  TFieldValue value;
  int minimum, maximum, occurrence;
  std::string xml;
  std::vector<std::string> alerts;
  void (*options)(TGeradorOpcoes&) = nullptr;
};

// The expected alert text for the loop's fixed call: the blank-padded id and tag come out trimmed
// to X01 and t, the description is "d", and the tag path is empty because no group was opened.
std::string Alert(const std::string& message) { return "TAG: ID:X01/t(d) - " + message + "."; }

TEST(GeradorTest, WriteFieldTable) {
  // Sixty-one characters, one more than the maximum of 60 used by the "over maximum" row.
  const std::string long61(61, 'x');
  // An empty mandatory value writes the short empty tag with an alert, or the long "<t></t>" form
  // when TagVaziaNoFormatoResumido is off. An empty optional value writes nothing, and so does an
  // optional zero. Sizes are measured on the prepared text, where blank runs collapse and an
  // escape counts as one character. Integers are zero-filled to the minimum, and an over-long
  // integer is kept whole with an alert. Decimals round half away from zero, alerting when the
  // value has more places than the kind allows (the ten-place rows raise none). Zero dates and
  // midnight times count as empty.
  const FieldRow rows[] = {
      // Occurrence and emptiness.
      {"mandatory blanks", fkString, "   ", 1, 60, 1, "<t/>", {Alert("Nenhum valor informado")}},
      {"mandatory blanks long form", fkString, "   ", 1, 60, 1, "<t></t>", {Alert("Nenhum valor informado")},
       [](TGeradorOpcoes& o) { o.TagVaziaNoFormatoResumido = false; }},
      {"optional empty", fkString, "", 1, 60, 0, "", {}},
      {"optional empty variant", fkString, TFieldValue(), 1, 60, 0, "", {}},
      {"mandatory minimum 0", fkString, "", 0, 60, 1, "<t/>", {}},
      {"one char under minimum 2", fkString, "a", 2, 60, 1, "<t>a</t>", {}},
      {"two chars under minimum 3", fkString, "ab", 3, 60, 1, "<t>ab</t>",
       {Alert("Tamanho menor que o mínimo permitido [ab]")}},
      {"over maximum", fkString, long61, 1, 60, 1, "<t>" + long61 + "</t>",
       {Alert("Tamanho maior que o máximo permitido [" + long61 + "]")}},
      {"value trimmed", fkString, "  a b  ", 1, 3, 1, "<t>a b</t>", {}},
      {"prepared for XML", fkString, "  São  Paulo & Cia  ", 1, 60, 1, "<t>Sao Paulo &amp; Cia</t>", {}},
      {"control character never in XML", fkString, "a\x01" "b", 1, 60, 1, "<t>a b</t>", {},
       [](TGeradorOpcoes& o) { o.RetirarAcentos = false; }},
      {"accents kept", fkString, "Ação", 1, 60, 1, "<t>Ação</t>", {},
       [](TGeradorOpcoes& o) { o.RetirarAcentos = false; }},
      {"double as text", fkString, 1.5, 1, 60, 1, "<t>1.5</t>", {}},
      // Sizes are those of the text as written, as a reader of the XML counts them.
      {"blank run collapses under the minimum", fkString, "abc          def", 15, 255, 1, "<t>abc def</t>",
       {Alert("Tamanho menor que o mínimo permitido [abc          def]")}},
      {"blank run collapses within the maximum", fkString, "ab    cd", 1, 5, 1, "<t>ab cd</t>", {}},
      {"an escape is one character", fkString, "a&b", 3, 3, 1, "<t>a&amp;b</t>", {}},
      {"nothing left once prepared", fkString, "\x80\x80", 1, 60, 1, "<t></t>", {Alert("Nenhum valor informado")}},
      // Integers.
      {"zero-filled", fkInteger, 123, 8, 8, 1, "<t>00000123</t>", {}},
      {"fixed width overflow kept whole", fkInteger, 123456789, 8, 8, 1, "<t>123456789</t>",
       {Alert("Tamanho maior que o máximo permitido [123456789]")}},
      {"CFOP of five digits", fkInteger, 51020, 4, 4, 1, "<t>51020</t>",
       {Alert("Tamanho maior que o máximo permitido [51020]")}},
      {"optional zero", fkInteger, 0, 1, 9, 0, "", {}},
      {"mandatory zero", fkInteger, 0, 1, 9, 1, "<t>0</t>", {}},
      {"integer from text", fkInteger, " 42", 1, 9, 1, "<t>42</t>", {}},
      // Decimals.
      {"too many decimals", fkDecimal2, 1.236, 1, 15, 1, "<t>1.24</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"binary noise is no decimal", fkDecimal2, 0.1 + 0.2, 1, 15, 1, "<t>0.30</t>", {}},
      {"exact amount", fkDecimal2, Currency::Parse("1234567.89"), 1, 15, 1, "<t>1234567.89</t>", {}},
      {"exact double amount", fkDecimal2, 1234567.89, 1, 15, 1, "<t>1234567.89</t>", {}},
      {"half away from zero", fkDecimal2, Currency::Parse("0.125"), 1, 15, 1, "<t>0.13</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"negative half away", fkDecimal2, Currency::Parse("-0.125"), 1, 15, 1, "<t>-0.13</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"decimal double rounds as written", fkDecimal2, 2.675, 1, 15, 1, "<t>2.68</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      // Rounding that carries into a new digit.
      {"carry into a new digit", fkDecimal2, Currency::Parse("9.995"), 1, 15, 1, "<t>10.00</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"negative carry", fkDecimal2, Currency::Parse("-99.995"), 1, 15, 1, "<t>-100.00</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"carry from a double", fkDecimal2, 9.995, 1, 15, 1, "<t>10.00</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"carry in three places", fkDecimal3, "999.9995", 1, 15, 1, "<t>1000.000</t>",
       {Alert("Numero máximo de casas decimais permitidas 3")}},
      {"carry in ten places", fkDecimal10, "0.99999999995", 1, 15, 1, "<t>1.0000000000</t>", {}},
      {"no negative zero", fkDecimal2, -0.001, 1, 15, 1, "<t>0.00</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"suppressed decimals", fkDecimal2, Currency(10), 1, 15, 1, "<t>10</t>", {},
       [](TGeradorOpcoes& o) { o.SuprimirDecimais = true; }},
      {"suppressed only when whole", fkDecimal2, Currency::Parse("10.5"), 1, 15, 1, "<t>10.50</t>", {},
       [](TGeradorOpcoes& o) { o.SuprimirDecimais = true; }},
      {"suppressed beyond 32 bits", fkDecimal2, Currency::Parse("12345678901"), 1, 15, 1, "<t>12345678901</t>", {},
       [](TGeradorOpcoes& o) { o.SuprimirDecimais = true; }},
      {"point does not count", fkDecimal2, Currency::Parse("1234567890123.45"), 1, 15, 1,
       "<t>1234567890123.45</t>", {}},
      {"one character too long", fkDecimal2, Currency::Parse("12345678901234.5"), 1, 15, 1,
       "<t>12345678901234.50</t>", {Alert("Tamanho maior que o máximo permitido [12345678901234.5]")}},
      {"optional zero decimal", fkDecimal2, Currency(0), 1, 15, 0, "", {}},
      {"mandatory zero decimal", fkDecimal2, Currency(0), 1, 15, 1, "<t>0.00</t>", {}},
      {"optional tiny is not zero", fkDecimal2, 0.001, 1, 15, 0, "<t>0.00</t>",
       {Alert("Numero máximo de casas decimais permitidas 2")}},
      {"three places", fkDecimal3, Currency::Parse("1.2345"), 1, 15, 1, "<t>1.235</t>",
       {Alert("Numero máximo de casas decimais permitidas 3")}},
      {"four places", fkDecimal4, Currency::Parse("1.2345"), 1, 15, 1, "<t>1.2345</t>", {}},
      {"six places from text", fkDecimal6, "2.5", 1, 15, 1, "<t>2.500000</t>", {}},
      {"ten places", fkDecimal10, 0.1, 1, 15, 1, "<t>0.1000000000</t>", {}},
      {"ten places cut beyond", fkDecimal10, "0.123456789012", 1, 15, 1, "<t>0.1234567890</t>", {}},
      {"integer as decimal", fkDecimal2, 7, 1, 15, 1, "<t>7.00</t>", {}},
      // Dates and times.
      {"zero date mandatory", fkDate, TFieldValue::FromDateTime(0), 10, 10, 1, "<t/>",
       {Alert("Nenhum valor informado")}},
      {"zero date minimum 0", fkDate, TFieldValue::FromDateTime(0), 0, 10, 1, "<t/>", {}},
      {"zero date optional", fkDate, TFieldValue::FromDateTime(0), 10, 10, 0, "", {}},
      {"zero date with a time", fkDateTime, At(1899, 12, 30, 10), 19, 19, 0, "", {}},
      {"date", fkDate, At(2014, 2, 1, 8, 5, 9), 10, 10, 1, "<t>2014-02-01</t>", {}},
      {"date-time", fkDateTime, At(2014, 2, 1, 8, 5, 9), 19, 19, 1, "<t>2014-02-01T08:05:09</t>", {}},
      {"date-time not a second early", fkDateTime, At(2014, 2, 1, 8, 5, 9) - 1e-11, 19, 19, 1,
       "<t>2014-02-01T08:05:09</t>", {}},
      {"day-month-year", fkDateDMY, At(2014, 2, 1, 8, 5, 9), 10, 10, 1, "<t>01/02/2014</t>", {}},
      {"compact date", fkDateCompact, At(2014, 2, 1, 8, 5, 9), 8, 8, 1, "<t>20140201</t>", {}},
      {"compact time", fkTimeCompact, At(2014, 2, 1, 8, 5, 9), 6, 6, 1, "<t>080509</t>", {}},
      {"time", fkTime, At(2014, 2, 1, 8, 5, 9), 8, 8, 1, "<t>08:05:09</t>", {}},
      {"midnight optional", fkTime, At(2014, 2, 1), 8, 8, 0, "", {}},
      {"midnight mandatory", fkTime, At(2014, 2, 1), 8, 8, 1, "<t/>", {Alert("Nenhum valor informado")}},
      {"date too long shows a date", fkDate, At(2014, 2, 1), 8, 8, 1, "<t>2014-02-01</t>",
       {Alert("Tamanho maior que o máximo permitido [01/02/2014]")}},
      {"date-time too long shows a date-time", fkDateTime, TFieldValue::FromDateTime(At(2014, 2, 1, 8, 5, 9)), 8, 8, 1,
       "<t>2014-02-01T08:05:09</t>", {Alert("Tamanho maior que o máximo permitido [01/02/2014 08:05:09]")}},
      // Digits.
      {"digits", fkDigits, " 0123 ", 4, 4, 1, "<t>0123</t>", {}},
      {"not digits", fkDigits, "12a4", 4, 4, 1, "<t>12a4</t>", {Alert("Conteúdo inválido")}},
      {"blank digits mandatory", fkDigits, "   ", 1, 4, 1, "<t/>", {Alert("Nenhum valor informado")}},
      {"blank digits optional", fkDigits, "   ", 1, 4, 0, "", {}},
      // A code outside the kinds.
      {"unknown kind", static_cast<FieldKind>(14), "x", 0, 5, 1, "<t></t>", {}},
  };
  // Each row runs on its own generator, so neither alerts nor options leak into the next row. The
  // id and tag are passed with surrounding blanks to show WriteField trims them.
  for (const FieldRow& r : rows) {
    TGerador g;
    if (r.options) r.options(g.Opcoes);
    g.WriteField(r.kind, " X01 ", " t ", r.minimum, r.maximum, r.occurrence, r.value, "d");
    EXPECT_EQ(g.ArquivoFormatoXML, r.xml) << r.name;
    EXPECT_EQ(Alerts(g), r.alerts) << r.name;
  }
}

// Separators are stripped, then 11 digits select CPF and 14 select CNPJ. A bad check digit is
// still written, with an alert under the second id for CPF and the first id for CNPJ. Any other
// length writes nothing and raises one alert naming both ids. A country code other than 1058
// writes an empty CNPJ tag with no alert. In WriteCnpjField, an empty number raises the
// invalid-content alert even when optional.
TEST(GeradorTest, PartyNumberWritersTable) {
  struct Row {
    const char* name;
    void (*write)(TGerador&);
    std::string xml;
    std::vector<std::string> alerts;
  } rows[] = {
      {"CPF with points and hyphen", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", "529.982.247-25", 1058); },
       "<CPF>52998224725</CPF>", {}},
      {"CPF check digits", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", "529.982.247-26", 1058); },
       "<CPF>52998224726</CPF>", {"TAG: ID:C02a/CPF(CPF) - Conteúdo inválido."}},
      {"CNPJ", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", " 11.222.333/0001-81 ", 1058); },
       "<CNPJ>11222333000181</CNPJ>", {}},
      {"CNPJ check digits", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", "11222333000182", 1058); },
       "<CNPJ>11222333000182</CNPJ>", {"TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido."}},
      {"13 digits", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", "1122233300018", 1058); }, "",
       {"TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Nenhum valor informado."}},
      {"no number", [](TGerador& g) { g.WriteCnpjCpfField("E02", "E03", "", 1058); }, "",
       {"TAG: ID:E02-E03/CNPJ-CPF(CNPJ/CPF) - Nenhum valor informado."}},
      {"foreign party", [](TGerador& g) { g.WriteCnpjCpfField("C02", "C02a", "123", 0); }, "<CNPJ/>", {}},
      {"CNPJ field", [](TGerador& g) { g.WriteCnpjField("#11", "11.222.333/0001-81", 1058, true); },
       "<CNPJ>11222333000181</CNPJ>", {}},
      {"CNPJ field empty mandatory", [](TGerador& g) { g.WriteCnpjField("#11", "", 1058, true); }, "<CNPJ/>",
       {"TAG: ID:#11/CNPJ(CNPJ(MF)) - Nenhum valor informado.", "TAG: ID:#11/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"CNPJ field empty optional", [](TGerador& g) { g.WriteCnpjField("#11", "", 1058, false); }, "",
       {"TAG: ID:#11/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"CNPJ field check digits", [](TGerador& g) { g.WriteCnpjField("#11", "11222333000182", 1058, true); },
       "<CNPJ>11222333000182</CNPJ>", {"TAG: ID:#11/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"CNPJ field foreign", [](TGerador& g) { g.WriteCnpjField("#11", "x", 32, true); }, "<CNPJ/>", {}},
  };
  for (const Row& r : rows) {
    TGerador g;
    r.write(g);
    EXPECT_EQ(g.ArquivoFormatoXML, r.xml) << r.name;
    EXPECT_EQ(Alerts(g), r.alerts) << r.name;
  }
}

// The alert takes the tag path in force when the field was written, so it shows "<ide>" even
// though the group closes afterwards.
TEST(GeradorTest, AlertsCarryTagPathAndDescription) {
  TGerador g;
  g.WriteGroup("ide");
  g.WriteField(fkString, "B03", "cNF", 8, 8, 1, "", "Código numérico");
  g.WriteGroup("/ide");
  EXPECT_EQ(Alerts(g), std::vector<std::string>{"TAG:<ide> ID:B03/cNF(Código numérico) - Nenhum valor informado."});
}

// In validation-only mode nothing reaches the XML or TXT output, not even through AppendText or a
// TXT layout line. The size and content checks still raise their alerts.
TEST(GeradorTest, ValidateOnlyWritesNothing) {
  TGerador g;
  g.Opcoes.SomenteValidar = true;
  g.LayoutArquivoTXT.Add("<A>  A|t¨");
  g.WriteGroup("a", "A");
  g.WriteField(fkString, "X01", "t", 3, 5, 1, "ab");
  g.WriteField(fkDigits, "X02", "u", 1, 5, 1, "1x");
  g.AppendText("<x/>");
  g.WriteGroup("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
  EXPECT_EQ(Alerts(g), (std::vector<std::string>{"TAG:<a> ID:X01/t() - Tamanho menor que o mínimo permitido [ab].",
                                                 "TAG:<a> ID:X02/u() - Conteúdo inválido."}));
}

// Values that cannot become the field's type throw EVariantTypeCastError before anything is
// written or alerted. This covers text that is not a number, a comma as decimal separator, date
// text given for a date, an integer beyond 32 bits, and a double too large to be a date.
TEST(GeradorTest, UnconvertibleValuesRaise) {
  TGerador g;
  EXPECT_THROW(g.WriteField(fkInteger, "X01", "t", 1, 5, 1, "abc"), EVariantTypeCastError);
  EXPECT_THROW(g.WriteField(fkDecimal2, "X01", "t", 1, 5, 1, "1,5"), EVariantTypeCastError);
  EXPECT_THROW(g.WriteField(fkDate, "X01", "t", 1, 5, 1, "2014-02-01"), EVariantTypeCastError);
  EXPECT_THROW(g.WriteField(fkInteger, "X01", "t", 1, 5, 1, 5000000000LL), EVariantTypeCastError);
  EXPECT_THROW(g.WriteField(fkDate, "X01", "t", 1, 5, 1, 1e300), EVariantTypeCastError);
  try {
    g.WriteField(fkDecimal2, "X01", "t", 1, 5, 1, "abc");
    ADD_FAILURE() << "no conversion error";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Double)");
  }
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_EQ(g.ListaDeAlertas.Count(), 0);
}

// An empty value gives the empty text. Doubles use their shortest form, with an "E" exponent for
// very large or very small values, and currency drops trailing zeros. A date with no time shows
// only the date, the zero date with a time shows only the time, and milliseconds are dropped
// rather than rounded up.
TEST(GeradorTest, ValueTexts) {
  struct Row {
    TFieldValue value;
    std::string text;
  } rows[] = {
      {TFieldValue(), ""},
      {"abc", "abc"},
      {-42, "-42"},
      {1234567.89, "1234567.89"},
      {0.1 + 0.2, "0.3"},
      {1e20, "1E20"},
      {1e-5, "1E-5"},
      {Currency::Parse("12.5000"), "12.5"},
      {TFieldValue::FromDateTime(At(2014, 2, 1)), "01/02/2014"},
      {TFieldValue::FromDateTime(At(1899, 12, 30, 8, 5, 9)), "08:05:09"},
      {TFieldValue::FromDateTime(At(2014, 2, 1, 23, 59, 59, 999)), "01/02/2014 23:59:59"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value.ToText(), r.text) << r.text;
}

// A missing folder makes SaveToFile return false rather than throw. A successful save writes the
// XML followed by CRLF.
TEST(GeradorTest, SaveToFile) {
  TGerador g;
  g.WriteGroup("a");
  g.WriteGroup("/a");
  EXPECT_FALSE(g.SaveToFile("/nonexistent-folder-zemo/x.xml"));
  const std::string path = ::testing::TempDir() + "gerador-save.xml";
  ASSERT_TRUE(g.SaveToFile(path));
  EXPECT_EQ(rtl::ReadWholeFile(path), "<a></a>\r\n");
  std::remove(path.c_str());
}

}  // namespace
