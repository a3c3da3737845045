// The ICMS group of an item: one row per tax situation (CST and CSOSN), the in-place
// refinement of partition and retained-tax items, and the version rules of the rates and of the
// relief fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/Rtl.h"
#include "tests/nfe/NFeWCorpoTestSupport.h"

using namespace kivConversao;
using kivNFe::TICMS;
using nfewcorpo::Alerta;
using nfewcorpo::Escrita;

namespace {

// Every value filled and distinct, so that a row shows which fields its situation writes. The
// partition markers (UFST, pBCOp) and the destination values stay empty: they would refine the
// situation.
void Preencher(TICMS& icms) {
  // Each field gets a distinct value, so a row's XML shows which fields it writes:
  // oeEstrangeiraImportacaoDireta comes out as orig 1, and dbiValorOperacao as modBC 3. Values 15
  // and 16 are left to Destino, because a nonzero destination value turns CST 41 into cstRep41.
  icms.orig = oeEstrangeiraImportacaoDireta;
  icms.modBC = dbiValorOperacao;
  icms.pRedBC = 1;
  icms.vBC = 2;
  icms.pICMS = 3;
  icms.vICMS = 4;
  // dbisMargemValorAgregado is written as modBCST 4, the value kST expects.
  icms.modBCST = dbisMargemValorAgregado;
  icms.pMVAST = 5;
  icms.pRedBCST = 6;
  icms.vBCST = 7;
  icms.pICMSST = 8;
  icms.vICMSST = 9;
  icms.vBCSTRet = 11;
  icms.vICMSSTRet = 12;
  // mdiOutros is written as motDesICMS 9, the code kDeson expects.
  icms.motDesICMS = mdiOutros;
  icms.pCredSN = 13;
  icms.vCredICMSSN = 14;
  icms.vICMSDeson = 17;
  icms.vICMSOp = 18;
  icms.pDif = 19;
  icms.vICMSDif = 20;
}

// The fields of groups 00 and 10, in the order the writer emits them. Rates get four places at
// 3.10 (3 becomes 3.0000) and amounts get two (2 becomes 2.00).
const std::string kBase = "<modBC>3</modBC><vBC>2.00</vBC><pICMS>3.0000</pICMS><vICMS>4.00</vICMS>";
// The ST block shared by groups 10, 30, 70, ICMSPart with CST 10 and the CSOSN 201, 202 and 900
// groups. Here pMVAST has four places.
const std::string kST = "<modBCST>4</modBCST><pMVAST>5.0000</pMVAST><pRedBCST>6.0000</pRedBCST><vBCST>7.00</vBCST>"
                        "<pICMSST>8.0000</pICMSST><vICMSST>9.00</vICMSST>";
// The same ST block as written by group 90 and by ICMSPart with CST 90, where pMVAST has two
// places (5.00 instead of 5.0000).
const std::string kSTMVA2 = "<modBCST>4</modBCST><pMVAST>5.00</pMVAST><pRedBCST>6.0000</pRedBCST><vBCST>7.00</vBCST>"
                            "<pICMSST>8.0000</pICMSST><vICMSST>9.00</vICMSST>";
// Relief pair, with the value ahead of the reason. It is reused by groups 20, 30, 40, 41, 50, 70
// and 90, and it is absent from 00, 10, 51 and the partition and retained groups.
const std::string kDeson = "<vICMSDeson>17.00</vICMSDeson><motDesICMS>9</motDesICMS>";

// depois is the CST the model must hold after WriteICMS, because the writer may refine the
// situation in place.
struct SituacaoRow {
  TkivCSTIcms cst;
  std::function<void(TICMS&)> ajuste;  // beyond Preencher
  std::string xml;
  TkivCSTIcms depois;                  // the situation the model holds after writing
};

// For rows that need nothing beyond Preencher.
void Nada(TICMS&) {}
// Preencher sets nonzero retained values, which would turn CST 41 into cstRep41. Zeroing them
// keeps the 41 row in group ICMS40.
void SemRetido(TICMS& icms) {
  icms.vBCSTRet = 0;
  icms.vICMSSTRet = 0;
}
// Either marker alone turns 10 or 90 into its partition situation. Setting both gives ICMSPart a
// pBCOp of 50.0000 and a UFST of SP to write.
void Particao(TICMS& icms) {
  icms.UFST = "SP";
  icms.pBCOp = 50;
}
// Destination values that only the ICMSST group (cstRep41) writes, after the retained pair.
void Destino(TICMS& icms) {
  icms.vBCSTDest = 15;
  icms.vICMSSTDest = 16;
}

// Version 3.10, issuer of the normal regime, one row per CST.
const SituacaoRow kSituacoesCST[] = {
    {cst00, Nada, "<ICMS><ICMS00><orig>1</orig><CST>00</CST>" + kBase + "</ICMS00></ICMS>", cst00},
    {cst10, Nada, "<ICMS><ICMS10><orig>1</orig><CST>10</CST>" + kBase + kST + "</ICMS10></ICMS>", cst10},
    {cst20, Nada,
     "<ICMS><ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>1.0000</pRedBC><vBC>2.00</vBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kDeson + "</ICMS20></ICMS>",
     cst20},
    {cst30, Nada, "<ICMS><ICMS30><orig>1</orig><CST>30</CST>" + kST + kDeson + "</ICMS30></ICMS>", cst30},
    {cst40, Nada, "<ICMS><ICMS40><orig>1</orig><CST>40</CST>" + kDeson + "</ICMS40></ICMS>", cst40},
    {cst41, SemRetido, "<ICMS><ICMS40><orig>1</orig><CST>41</CST>" + kDeson + "</ICMS40></ICMS>", cst41},
    {cst45, Nada, "<ICMS><ICMS><orig>1</orig><CST/></ICMS></ICMS>", cst45},
    {cst50, Nada, "<ICMS><ICMS40><orig>1</orig><CST>50</CST>" + kDeson + "</ICMS40></ICMS>", cst50},
    {cst51, Nada,
     "<ICMS><ICMS51><orig>1</orig><CST>51</CST><modBC>3</modBC><pRedBC>1.0000</pRedBC><vBC>2.00</vBC>"
     "<pICMS>3.0000</pICMS><vICMSOp>18.00</vICMSOp><pDif>19.0000</pDif><vICMSDif>20.00</vICMSDif>"
     "<vICMS>4.00</vICMS></ICMS51></ICMS>",
     cst51},
    {cst60, Nada,
     "<ICMS><ICMS60><orig>1</orig><CST>60</CST><vBCSTRet>11.00</vBCSTRet><vICMSSTRet>12.00</vICMSSTRet>"
     "</ICMS60></ICMS>",
     cst60},
    {cst70, Nada,
     "<ICMS><ICMS70><orig>1</orig><CST>70</CST><modBC>3</modBC><pRedBC>1.0000</pRedBC><vBC>2.00</vBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kST + kDeson + "</ICMS70></ICMS>",
     cst70},
    {cst80, Nada, "<ICMS><ICMS80><orig>1</orig><CST>80</CST></ICMS80></ICMS>", cst80},
    {cst81, Nada, "<ICMS><ICMS81><orig>1</orig><CST>81</CST></ICMS81></ICMS>", cst81},
    {cst90, Nada,
     "<ICMS><ICMS90><orig>1</orig><CST>90</CST><modBC>3</modBC><vBC>2.00</vBC><pRedBC>1.0000</pRedBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kSTMVA2 + kDeson + "</ICMS90></ICMS>",
     cst90},
    {cstPart10, Particao,
     "<ICMS><ICMSPart><orig>1</orig><CST>10</CST><modBC>3</modBC><vBC>2.00</vBC><pRedBC>1.00</pRedBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kST + "<pBCOp>50.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
     cstPart10},
    {cstPart90, Particao,
     "<ICMS><ICMSPart><orig>1</orig><CST>90</CST><modBC>3</modBC><vBC>2.00</vBC><pRedBC>1.0000</pRedBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kSTMVA2 + "<pBCOp>50.0000</pBCOp><UFST>SP</UFST>"
     "</ICMSPart></ICMS>",
     cstPart90},
    {cstRep41, Destino,
     "<ICMS><ICMSST><orig>1</orig><CST>41</CST><vBCSTRet>11.00</vBCSTRet><vICMSSTRet>12.00</vICMSSTRet>"
     "<vBCSTDest>15.00</vBCSTDest><vICMSSTDest>16.00</vICMSSTDest></ICMSST></ICMS>",
     cstRep41},
    {cstVazio, Nada, "<ICMS><ICMS><orig>1</orig><CST/></ICMS></ICMS>", cstVazio},
    {cstICMSOutraUF, Nada, "<ICMS><ICMS><orig>1</orig><CST>90</CST></ICMS></ICMS>", cstICMSOutraUF},
    {cstICMSSN, Nada, "<ICMS><ICMS><orig>1</orig><CST>SN</CST></ICMS></ICMS>", cstICMSSN},
};

// The trace gives both the code and the enum's ordinal, because several situations share a code:
// cst41 and cstRep41 both write 41, and cst45 and cstVazio both write an empty CST.
TEST(NFeWICMSTest, EachCSTWritesItsGroupAndFields) {
  for (const SituacaoRow& row : kSituacoesCST) {
    SCOPED_TRACE(IcmsCstToCode(row.cst) + " (" + std::to_string(static_cast<int>(row.cst)) + ")");
    Escrita e(3.10);
    TICMS& icms = e.Item().Imposto.ICMS;
    Preencher(icms);
    row.ajuste(icms);
    // The CST is assigned after the adjustment, and icms.CST is compared after the write, because
    // refinement changes the model and not only the output.
    icms.CST = row.cst;
    e.writer.WriteICMS(0);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(icms.CST, row.depois);
  }
}

// cst45 has no group of its own. It falls back to an inner ICMS element with an empty CST and
// raises alert N12, "Nenhum valor informado".
TEST(NFeWICMSTest, SituationWithoutGroupWritesAnEmptyCSTWithItsAlert) {
  Escrita e(3.10);
  e.Item().Imposto.ICMS.CST = cst45;
  e.writer.WriteICMS(0);
  EXPECT_EQ(e.Alertas(), Alerta("<ICMS><ICMS>", "N12", "CST", "Código da situação tributária", "Nenhum valor informado"));
}

// Has no depois field, because in the simple regime the CST is never refined, as the test below
// checks.
struct CsosnRow {
  TkivCSOSNIcms csosn;
  std::string xml;
};

// Version 3.10, issuer of the simple regime, one row per CSOSN.
const CsosnRow kSituacoesCSOSN[] = {
    {csosnVazio, "<ICMS><ICMSSN><orig>1</orig><CSOSN>0</CSOSN></ICMSSN></ICMS>"},
    {csosn101,
     "<ICMS><ICMSSN101><orig>1</orig><CSOSN>101</CSOSN><pCredSN>13.0000</pCredSN><vCredICMSSN>14.00</vCredICMSSN>"
     "</ICMSSN101></ICMS>"},
    {csosn102, "<ICMS><ICMSSN102><orig>1</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
    {csosn103, "<ICMS><ICMSSN102><orig>1</orig><CSOSN>103</CSOSN></ICMSSN102></ICMS>"},
    {csosn201,
     "<ICMS><ICMSSN201><orig>1</orig><CSOSN>201</CSOSN>" + kST +
         "<pCredSN>13.0000</pCredSN><vCredICMSSN>14.00</vCredICMSSN></ICMSSN201></ICMS>"},
    {csosn202, "<ICMS><ICMSSN202><orig>1</orig><CSOSN>202</CSOSN>" + kST + "</ICMSSN202></ICMS>"},
    {csosn203, "<ICMS><ICMSSN202><orig>1</orig><CSOSN>203</CSOSN>" + kST + "</ICMSSN202></ICMS>"},
    {csosn300, "<ICMS><ICMSSN102><orig>1</orig><CSOSN>300</CSOSN></ICMSSN102></ICMS>"},
    {csosn400, "<ICMS><ICMSSN102><orig>1</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
    {csosn500,
     "<ICMS><ICMSSN500><orig>1</orig><CSOSN>500</CSOSN><vBCSTRet>11.00</vBCSTRet><vICMSSTRet>12.00</vICMSSTRet>"
     "</ICMSSN500></ICMS>"},
    {csosn900,
     "<ICMS><ICMSSN900><orig>1</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>2.00</vBC><pRedBC>1.0000</pRedBC>"
     "<pICMS>3.0000</pICMS><vICMS>4.00</vICMS>" + kST +
         "<pCredSN>13.0000</pCredSN><vCredICMSSN>14.00</vCredICMSSN></ICMSSN900></ICMS>"},
};

// CST 10 with UFST SP would become cstPart10 under the normal regime. Checking that it stays cst10
// shows the simple regime skips refinement. Some CSOSNs share a group: 103, 300 and 400 use
// ICMSSN102, and 203 uses ICMSSN202.
TEST(NFeWICMSTest, EachCSOSNWritesItsGroupAndFields) {
  for (const CsosnRow& row : kSituacoesCSOSN) {
    SCOPED_TRACE(CsosnToCode(row.csosn));
    Escrita e(3.10);
    e.nfe.Emit.CRT = crtSimplesNacional;
    TICMS& icms = e.Item().Imposto.ICMS;
    Preencher(icms);
    icms.CST = cst10;  // ignored by the simple regime, and never refined there
    icms.UFST = "SP";
    icms.CSOSN = row.csosn;
    e.writer.WriteICMS(0);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(icms.CST, cst10);
    EXPECT_EQ(e.Alertas(), "");
  }
}

// With excess revenue the CSOSN is ignored and the model's CST drives the output. Left at its
// default, it writes group 00 with zero values and orig 0.
TEST(NFeWICMSTest, RegimeWithExcessRevenueWritesTheCSTGroups) {
  Escrita e(3.10);
  e.nfe.Emit.CRT = crtSimplesExcessoReceita;
  e.Item().Imposto.ICMS.CSOSN = csosn101;
  e.writer.WriteICMS(0);
  EXPECT_EQ(e.Xml(),
            "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
            "<vICMS>0.00</vICMS></ICMS00></ICMS>");
}

// grupo is the expected opening tag of the inner group, right after the outer ICMS element.
struct RefinamentoRow {
  const char* nome;
  TkivCSTIcms cst;
  std::function<void(TICMS&)> valores;
  TkivCSTIcms depois;
  const char* grupo;
};

// Any nonzero retained or destination value, even -1, turns 41 into cstRep41. Either UFST or pBCOp
// turns 10 or 90 into its Part form. CST 00 is never refined, even when UFST is set.
const RefinamentoRow kRefinamentos[] = {
    {"41 with retained base", cst41, [](TICMS& i) { i.vBCSTRet = 10; }, cstRep41, "<ICMSST>"},
    {"41 with retained tax", cst41, [](TICMS& i) { i.vICMSSTRet = 1; }, cstRep41, "<ICMSST>"},
    {"41 with destination base", cst41, [](TICMS& i) { i.vBCSTDest = 1; }, cstRep41, "<ICMSST>"},
    {"41 with negative destination tax", cst41, [](TICMS& i) { i.vICMSSTDest = -1; }, cstRep41, "<ICMSST>"},
    {"41 without them", cst41, [](TICMS&) {}, cst41, "<ICMS40>"},
    {"10 with UFST", cst10, [](TICMS& i) { i.UFST = "SP"; }, cstPart10, "<ICMSPart>"},
    {"10 with pBCOp", cst10, [](TICMS& i) { i.pBCOp = 1; }, cstPart10, "<ICMSPart>"},
    {"10 without them", cst10, [](TICMS&) {}, cst10, "<ICMS10>"},
    {"90 with UFST", cst90, [](TICMS& i) { i.UFST = "RJ"; }, cstPart90, "<ICMSPart>"},
    {"90 with pBCOp", cst90, [](TICMS& i) { i.pBCOp = 1; }, cstPart90, "<ICMSPart>"},
    {"90 without them", cst90, [](TICMS&) {}, cst90, "<ICMS90>"},
    {"00 with UFST", cst00, [](TICMS& i) { i.UFST = "SP"; }, cst00, "<ICMS00>"},
};

TEST(NFeWICMSTest, PartitionAndRetainedTaxItemsAreRefinedInTheModel) {
  for (const RefinamentoRow& row : kRefinamentos) {
    SCOPED_TRACE(row.nome);
    Escrita e(3.10);
    TICMS& icms = e.Item().Imposto.ICMS;
    icms.CST = row.cst;
    row.valores(icms);
    e.writer.WriteICMS(0);
    EXPECT_EQ(icms.CST, row.depois);
    // Offset 6 skips the six characters of the outer ICMS tag. For "<ICMSST>", for example,
    // characters 6 to 13 are compared.
    EXPECT_EQ(e.Xml().substr(6, std::string(row.grupo).size()), row.grupo);
  }
}

// After the first write the model holds cstPart10. Writing again from the refined state must give
// the same XML, so refinement is stable on repeated writes.
TEST(NFeWICMSTest, ASecondWriteGivesTheSameXml) {
  Escrita e(3.10);
  TICMS& icms = e.Item().Imposto.ICMS;
  Preencher(icms);
  icms.CST = cst10;
  icms.UFST = "SP";
  e.writer.WriteICMS(0);
  const std::string first = e.Xml();
  // Clears the first output, so that Xml() holds only the second write.
  e.Limpar();
  e.writer.WriteICMS(0);
  EXPECT_EQ(e.Xml(), first);
  EXPECT_EQ(icms.CST, cstPart10);
}

// versao 0 is a row of its own: unset, it writes rates with two places, as 2.00 does.
struct VersaoRow {
  const char* nome;
  double versao;
  TkivCSTIcms cst;
  std::function<void(TICMS&)> valores;
  std::string xml;
  std::string alertas;
};

// 17.125 at 2.00 is rounded to 17.13 and raises alert N16. Rows with no alert expect an empty
// string. Group 60 at 1.10 writes the ST pair (zero here) rather than the retained pair. For 90,
// the base block needs a positive vBC, so pRedBC 5 or vBC -5 alone writes nothing.
const VersaoRow kVersoes[] = {
    {"defaults", 0, cst00, [](TICMS&) {},
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>",
     ""},
    {"rate of 2.00 has two decimals", 2.00, cst00, [](TICMS& i) { i.pICMS = 18; },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>18.00</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>",
     ""},
    {"rate of 3.10 has four decimals", 3.10, cst00, [](TICMS& i) { i.pICMS = 18; },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>",
     ""},
    {"rate of 2.00 beyond two decimals", 2.00, cst00, [](TICMS& i) { i.pICMS = Currency::Parse("17.125"); },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>17.13</pICMS>"
     "<vICMS>0.00</vICMS></ICMS00></ICMS>",
     Alerta("<ICMS><ICMS00>", "N16", "pICMS", "Alíquota do imposto", "Numero máximo de casas decimais permitidas 2")},
    {"relief of 3.10 replaces vICMS", 3.10, cst40,
     [](TICMS& i) {
       // vICMS is set as well, yet at 3.10 only vICMSDeson and its reason are written: relief
       // replaces vICMS.
       i.vICMSDeson = 5;
       i.vICMS = 5;
       i.motDesICMS = mdiOutros;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "</ICMS40></ICMS>",
     ""},
    {"without relief the reason goes with vICMS in one digit", 3.10, cst40,
     [](TICMS& i) {
       // With no relief value, vICMS carries the reason. mdiOrgaoFomento writes 12, two digits,
       // which is still emitted but raises the size alert.
       i.vICMS = 5;
       i.motDesICMS = mdiOrgaoFomento;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS><motDesICMS>12</motDesICMS></ICMS40></ICMS>",
     Alerta("<ICMS><ICMS40>", "N28", "motDesICMS", "Motivo da desoneração do ICMS",
            "Tamanho maior que o máximo permitido [12]")},
    {"no vICMS, no reason", 3.10, cst41, [](TICMS& i) { i.motDesICMS = mdiOutros; },
     "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>", ""},
    {"relief of 3.00 is not written for 40", 3.00, cst40,
     [](TICMS& i) {
       // At 3.00 group 40 drops vICMSDeson and writes vICMS. motDesICMS, never set, comes out as
       // 1.
       i.vICMSDeson = 5;
       i.vICMS = 5;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS><motDesICMS>1</motDesICMS></ICMS40></ICMS>", ""},
    {"relief of 3.00 is written for 70", 3.00, cst70, [](TICMS& i) { i.vICMSDeson = 5; },
     "<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
     "<vICMSST>0.00</vICMSST><vICMSDeson>5.00</vICMSDeson><motDesICMS>1</motDesICMS></ICMS70></ICMS>",
     ""},
    {"relief of 3.00 is not written for 20", 3.00, cst20, [](TICMS& i) { i.vICMSDeson = 5; },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS>",
     ""},
    {"60 of 2.00 without retained values", 2.00, cst60, [](TICMS& i) { i.vBCST = 1; },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", ""},
    {"60 of 1.10 writes the ST values", 1.10, cst60, [](TICMS& i) { i.vBCSTRet = 1; },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCST>0.00</vBCST><vICMSST>0.00</vICMSST></ICMS60></ICMS>", ""},
    {"90 with every value zero", 3.10, cst90, [](TICMS& i) { i.pRedBC = 5; },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>", ""},
    {"90 with a negative base counts it absent", 3.10, cst90, [](TICMS& i) { i.vBC = -5; },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>", ""},
    {"90 with ST only", 2.00, cst90, [](TICMS& i) { i.vICMSST = 3; },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
     "<vICMSST>3.00</vICMSST></ICMS90></ICMS>",
     ""},
};

// Alerts are compared exactly, so an unexpected extra alert fails the row.
TEST(NFeWICMSTest, VersionRulesOfRatesAndRelief) {
  for (const VersaoRow& row : kVersoes) {
    SCOPED_TRACE(row.nome);
    Escrita e(row.versao);
    TICMS& icms = e.Item().Imposto.ICMS;
    icms.CST = row.cst;
    row.valores(icms);
    e.writer.WriteICMS(0);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// With pCredSN left at zero, the credit pair is left out even though vCredICMSSN is 5. Zero base
// and ST values leave out those blocks as well.
TEST(NFeWICMSTest, CSOSN900WithoutCreditLeavesOutTheCreditFields) {
  Escrita e(3.10);
  e.nfe.Emit.CRT = crtSimplesNacional;
  TICMS& icms = e.Item().Imposto.ICMS;
  icms.CSOSN = csosn900;
  icms.vCredICMSSN = 5;
  e.writer.WriteICMS(0);
  EXPECT_EQ(e.Xml(), "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900></ICMS>");
}

// Checks that the refined or CSOSN group picks its own TXT record: ICMSPart gives N10a, ICMSST
// gives N10b, and ICMSSN202 (CSOSN 203) gives N10f.
TEST(NFeWICMSTest, SituationGroupSelectsItsTxtRecord) {
  struct Row {
    TkivCRT crt;
    TkivCSTIcms cst;
    TkivCSOSNIcms csosn;
    const char* record;
    const char* txt;
  };
  const Row rows[] = {
      {crtRegimeNormal, cstPart10, csosnVazio, "N10a", "N10a|0|10|"},
      {crtRegimeNormal, cstRep41, csosnVazio, "N10b", "N10b|0|41|"},
      {crtSimplesNacional, cst00, csosn203, "N10f", "N10f|0|203|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record);
    Escrita e(3.10);
    e.nfe.Emit.CRT = row.crt;
    e.Item().Imposto.ICMS.CST = row.cst;
    e.Item().Imposto.ICMS.CSOSN = row.csosn;
    // The layout names the record in upper case. The written line still reads N10a, so the output
    // name does not come straight from this text.
    const std::string record = rtl::UpperCase(row.record);
    // The code field is named CSOSN under the simple regime and CST otherwise.
    const std::string code = row.crt == crtSimplesNacional ? "CSOSN" : "CST";
    // A one-record layout holding only orig and the code, so the expected line stays short: orig 0
    // from the defaults, then the code.
    e.writer.Gerador.LayoutArquivoTXT.SetText("<" + record + ">  " + record + "|ORIG\xA8|" + code + "\xA8|");
    e.writer.WriteICMS(0);
    // Completes the TXT, so ArquivoFormatoTXT holds the record ending in CR LF.
    e.writer.Gerador.FinishTxt("");
    EXPECT_EQ(e.writer.Gerador.ArquivoFormatoTXT, std::string(row.txt) + "\r\n");
  }
}

}  // namespace
