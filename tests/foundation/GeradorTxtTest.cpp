// The TXT mode with a small hand-made layout in capitals, as the layouts are stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/Files.h"
#include "foundation/Gerador.h"

using namespace kivGerador;

namespace {

// "¨" is byte 0xA8 once compiled to Windows-1252.
void LoadLayout(TGerador& g) {
  // Each layout line starts with the record ID in angle brackets that StartTxtRecord selects by;
  // two lines share <I01>, so starting I01 copies both, and no test ever starts A01.
  for (const char* line : {
           "<A01>  NOTA FISCAL|1|",
           "<A02>  A|VERSAO¨|ID¨|",
           "<B01>  B|CUF¨|NATOP¨|",
           "<H01>  H|NITEM¨|",
           "<I01>  I|CPROD¨|XPROD¨|",
           "<I01>  I05A|NVE¨|",
           "<W01>  W02|VBC¨|VNF¨|",
           "<Z01>  Z|INFCPL¨|^ID^|",
       })
    g.LayoutArquivoTXT.Add(line);
}

// A nullptr name or nve skips that WriteField, so its layout placeholder stays unfilled and the
// tests can see what FinishTxt does with it; the IDs H01 and I01 start the item and product
// records.
void WriteItem(TGerador& g, int number, const char* code, const char* name, const char* nve) {
  g.WriteGroup("det nItem=\"" + std::to_string(number) + "\"", "H01");
  g.WriteGroup("prod", "I01");
  g.WriteField(fkString, "I02", "cProd", 1, 60, 1, code);
  if (name) g.WriteField(fkString, "I04", "xProd", 1, 120, 1, name);
  if (nve) g.WriteField(fkString, "I05a", "NVE", 0, 6, 0, nve);
  g.WriteGroup("/prod");
  g.WriteGroup("/det");
}

// Without layout lines, writes and FinishTxt produce no text, yet StartTxtRecord still stores its
// ID upper-cased in IDNivel.
TEST(GeradorTxtTest, WithoutLayoutNothingIsWritten) {
  TGerador g;
  g.WriteGroup("infNFe versao=\"3.10\"", "A02");
  g.WriteField(fkString, "B02", "cUF", 2, 2, 1, "35");
  g.WriteGroup("/infNFe");
  g.FinishTxt("NFe1");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
  EXPECT_EQ(g.IDNivel, "");
  g.StartTxtRecord("b01");
  EXPECT_EQ(g.IDNivel, "B01");
  EXPECT_EQ(g.ArquivoFormatoTXT, "");
}

// cUF is written as the integer 35, vNF with fkDecimal2 turns 10.5 into "10.50", and in infCpl the
// pipe, the CR and the LF each become a blank, giving "a   b  c"; the ^ID^ placeholder receives
// "NFe1" from FinishTxt.
TEST(GeradorTxtTest, DocumentRecordsFilledAndFinished) {
  TGerador g;
  LoadLayout(g);
  g.WriteGroup("infNFe versao=\"3.10\" Id=\"NFe1\"", "A02");
  g.WriteGroup("ide", "B01");
  g.WriteField(fkInteger, "B02", "cUF", 2, 2, 1, 35);
  g.WriteField(fkString, "B04", "natOp", 1, 60, 1, "Venda");
  g.WriteGroup("/ide");
  WriteItem(g, 1, "P1", "Parafuso", nullptr);
  WriteItem(g, 2, "P2", nullptr, "12");
  g.WriteGroup("total", "W01");
  g.WriteField(fkDecimal2, "W07", "vNF", 1, 15, 1, Currency::Parse("10.5"));
  g.WriteGroup("/total");
  g.WriteGroup("infAdic", "Z01");
  g.WriteField(fkString, "Z03", "infCpl", 1, 5000, 1, "a | b\r\nc");
  g.WriteGroup("/infAdic");
  g.WriteGroup("/infNFe");
  g.FinishTxt("NFe1");

  // A01 was never started and goes; the first item's unwritten NVE record goes as well, the
  // second item's product record keeps its unwritten name as an empty field, and a value can
  // neither add a field nor a record.
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "A|3.10||\r\n"
            "B|35|Venda|\r\n"
            "H|1|\r\n"
            "I|P1|Parafuso|\r\n"
            "H|2|\r\n"
            "I|P2||\r\n"
            "I05a|12|\r\n"
            "W02||10.50|\r\n"
            "Z|a   b  c|NFe1|\r\n");
}

// Item 1's xProd placeholder stays unfilled even though item 2 later writes an xProd.
TEST(GeradorTxtTest, ValueFillsOnlyTheLatestCopyOfItsRecord) {
  TGerador g;
  LoadLayout(g);
  WriteItem(g, 1, "P1", nullptr, nullptr);
  WriteItem(g, 2, "P2", "Porca", nullptr);
  g.FinishTxt("");
  EXPECT_EQ(g.ArquivoFormatoTXT,
            "H|1|\r\n"
            "I|P1||\r\n"
            "H|2|\r\n"
            "I|P2|Porca|\r\n");
}

// The tag matches its placeholder in any case ("xProd" fills XPROD¨, "nve" fills NVE¨), each
// filled line's lone CR becomes CRLF, and the unwritten CPROD¨ remains until FinishTxt.
TEST(GeradorTxtTest, RecordLinesCopiedBeforeFilling) {
  TGerador g;
  LoadLayout(g);
  g.StartTxtRecord("i01");
  EXPECT_EQ(g.IDNivel, "I01");
  EXPECT_EQ(g.ArquivoFormatoTXT, "<I01>  I|CPROD¨|XPROD¨|\r<I01>  I05A|NVE¨|\r");
  g.FillTxtField("xProd", "Arruela");
  g.FillTxtField("nve", "99");
  EXPECT_EQ(g.ArquivoFormatoTXT, "<I01>  I|CPROD¨|Arruela|\r\n<I01>  I05A|99|\r\n");
}

// Everything up to and including "<X>" is cut from the line, and the trailing ^ID^ is expected
// literally rather than NFe9.
TEST(GeradorTxtTest, DocumentIdNotReplacedAtLineStart) {
  TGerador g;
  g.LayoutArquivoTXT.Add("^ID^|<X>|F¨|^ID^");
  g.StartTxtRecord("X");
  g.FillTxtField("F", "v");
  g.FinishTxt("NFe9");
  EXPECT_EQ(g.ArquivoFormatoTXT, "|v|^ID^\r\n");
}

// SaveToFile with true is expected to write the text followed by one more CRLF; the unfilled
// NATOP¨ ends up as an empty field.
TEST(GeradorTxtTest, SaveTxtText) {
  TGerador g;
  LoadLayout(g);
  g.WriteGroup("ide", "B01");
  g.WriteField(fkString, "B02", "cUF", 2, 2, 1, "35");
  g.FinishTxt("");
  const std::string path = ::testing::TempDir() + "gerador-save.txt";
  ASSERT_TRUE(g.SaveToFile(path, true));
  EXPECT_EQ(rtl::ReadWholeFile(path), "B|35||\r\n\r\n");
  std::remove(path.c_str());
}

}  // namespace
