// The item taxes other than ICMS: one row per IPI, PIS and COFINS situation, the forms by rate
// and by quantity with their consistency alerts, the substitution groups, ISSQN by version and
// the returned-tax group.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/nfe/NFeWCorpoTestSupport.h"

using namespace kivConversao;
using nfewcorpo::Alerta;
using nfewcorpo::Escrita;

namespace {

// ---- IPI ------------------------------------------------------------------------------------

struct IpiRow {
  // Situation put into the model. The xml field is the exact text WriteIPI must produce for it,
  // with cEnq already filled in.
  TkivCstIpi cst;
  std::string xml;
};

// Shared tail of the taxed situations 00, 49, 50 and 99. The rate prints with four decimals and
// the values with two, and the tail closes both IPITrib and IPI; the untaxed rows close IPINT
// instead and carry no values.
const std::string kIpiTrib = "<vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI></IPITrib></IPI>";

// Version 3.10, base 100, rate 10, tax 10 and no legal-framework code.
const IpiRow kSituacoesIPI[] = {
    {ipi00, "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST>" + kIpiTrib},
    {ipi49, "<IPI><cEnq>999</cEnq><IPITrib><CST>49</CST>" + kIpiTrib},
    {ipi50, "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST>" + kIpiTrib},
    {ipi99, "<IPI><cEnq>999</cEnq><IPITrib><CST>99</CST>" + kIpiTrib},
    {ipi01, "<IPI><cEnq>999</cEnq><IPINT><CST>01</CST></IPINT></IPI>"},
    {ipi02, "<IPI><cEnq>999</cEnq><IPINT><CST>02</CST></IPINT></IPI>"},
    {ipi03, "<IPI><cEnq>999</cEnq><IPINT><CST>03</CST></IPINT></IPI>"},
    {ipi04, "<IPI><cEnq>999</cEnq><IPINT><CST>04</CST></IPINT></IPI>"},
    {ipi05, "<IPI><cEnq>999</cEnq><IPINT><CST>05</CST></IPINT></IPI>"},
    {ipi51, "<IPI><cEnq>999</cEnq><IPINT><CST>51</CST></IPINT></IPI>"},
    {ipi52, "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>"},
    {ipi53, "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
    {ipi54, "<IPI><cEnq>999</cEnq><IPINT><CST>54</CST></IPINT></IPI>"},
    {ipi55, "<IPI><cEnq>999</cEnq><IPINT><CST>55</CST></IPINT></IPI>"},
};

// Each situation gets a fresh Escrita, so text and alerts cannot carry over between rows. Every
// row sets the same base 100, rate 10 and tax 10, so the untaxed rows show that the IPINT
// situations drop those values rather than printing them as zero.
TEST(NFeWImpostosTest, EachIPISituationWritesItsGroup) {
  for (const IpiRow& row : kSituacoesIPI) {
    // Failures are labelled with the situation's code, so a wrong row can be named in the loop.
    SCOPED_TRACE(IpiCstToCode(row.cst));
    Escrita e(3.10);
    kivNFe::TIPI& ipi = e.Item().Imposto.IPI;
    ipi.CST = row.cst;
    ipi.vBC = 100;
    ipi.pIPI = 10;
    ipi.vIPI = 10;
    e.writer.WriteIPI(0);
    EXPECT_EQ(e.Xml(), row.xml);
    // No alert is expected even though cEnq was never set, because the writer supplies 999 on its
    // own.
    EXPECT_EQ(e.Alertas(), "");
    // The mandatory legal-framework code the writer supplied stays in the model.
    EXPECT_EQ(ipi.cEnq, "999");
  }
}

// Two ways the group is skipped: a fresh item with nothing set, and an untaxed situation once
// GerarTagIPIparaNaoTributado is off. In both cases cEnq stays empty, so the default 999 is filled
// in only when the group is actually written.
TEST(NFeWImpostosTest, IPIGroupIsLeftOutWhenNothingCallsForIt) {
  Escrita fresh(3.10);
  fresh.writer.WriteIPI(0);
  EXPECT_EQ(fresh.Xml(), "");
  EXPECT_EQ(fresh.Item().Imposto.IPI.cEnq, "");

  Escrita exempt(3.10);
  exempt.writer.Opcoes.GerarTagIPIparaNaoTributado = false;
  exempt.Item().Imposto.IPI.CST = ipi52;
  exempt.writer.WriteIPI(0);
  EXPECT_EQ(exempt.Xml(), "");
  EXPECT_EQ(exempt.Item().Imposto.IPI.cEnq, "");
}

// Layout 2.00 with both the rate pair and the quantity pair set. The header fields come out in the
// order clEnq, CNPJProd, cSelo, qSelo, cEnq. Only the quantity form reaches IPITrib, with qUnid 5
// printed as 5.0000 and vUnid keeping four decimals.
TEST(NFeWImpostosTest, IPIByQuantityAndTheHeaderFields) {
  Escrita e(2.00);
  kivNFe::TIPI& ipi = e.Item().Imposto.IPI;
  ipi.clEnq = "A1";
  ipi.CNPJProd = "11222333000181";
  ipi.cSelo = "SELO-1";
  ipi.qSelo = 12;
  ipi.cEnq = "101";
  ipi.CST = ipi50;
  ipi.vBC = 100;
  ipi.pIPI = 10;
  ipi.qUnid = 5;
  ipi.vUnid = Currency::Parse("1.2345");
  ipi.vIPI = Currency::Parse("6.17");
  e.writer.WriteIPI(0);
  EXPECT_EQ(e.Xml(),
            "<IPI><clEnq>A1</clEnq><CNPJProd>11222333000181</CNPJProd><cSelo>SELO-1</cSelo><qSelo>12</qSelo>"
            "<cEnq>101</cEnq><IPITrib><CST>50</CST><qUnid>5.0000</qUnid><vUnid>1.2345</vUnid><vIPI>6.17</vIPI>"
            "</IPITrib></IPI>");
  // The rate pair is not written anywhere in the text. It only shows up in this O07 alert.
  EXPECT_EQ(e.Alertas(), Alerta("<IPI>", "O07", "IPITrib", "IPI Tributável",
                                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e "
                                "<vUnid>"));
}

// ---- II -------------------------------------------------------------------------------------

TEST(NFeWImpostosTest, ImportTaxByValuesOrImportCFOP) {
  // cfop is the product CFOP given to the item, and vII is the import tax value. xml is the
  // expected group, and empty means the group is left out.
  struct Row {
    const char* cfop;
    int vII;
    std::string xml;
  };
  // The group appears for the import CFOP 3102, written with or without its dot, or when vII is
  // nonzero. With another CFOP or an empty one and every value zero, nothing is written. Every
  // value prints with two decimals, so vII 7 becomes 7.00.
  const Row rows[] = {
      {"3102", 0, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
      {"3.102", 0, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
      {"5102", 0, ""},
      {"", 0, ""},
      {"5102", 7, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>7.00</vII><vIOF>0.00</vIOF></II>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cfop) + " " + std::to_string(row.vII));
    Escrita e(3.10);
    e.Item().Prod.CFOP = row.cfop;
    e.Item().Imposto.II.vII = row.vII;
    e.writer.WriteII(0);
    EXPECT_EQ(e.Xml(), row.xml);
  }
}

// ---- PIS and COFINS -------------------------------------------------------------------------

struct PisCofinsRow {
  int cst;                // the CST as TkivCstPis and TkivCstCofins alike (same ordinals)
  // The two-digit text expected inside CST.
  const char* code;
  const char* subgrupo;   // Aliq, Qtde, NT or Outr
};

// Every PIS and COFINS situation with the subgroup it must land in. 01 and 02 go by rate, 03 by
// quantity, 04 to 09 are not taxed, and all the remaining codes of the table go to Outr.
const PisCofinsRow kSituacoesPisCofins[] = {
    {pis01, "01", "Aliq"}, {pis02, "02", "Aliq"}, {pis03, "03", "Qtde"}, {pis04, "04", "NT"},
    {pis05, "05", "NT"},   {pis06, "06", "NT"},   {pis07, "07", "NT"},   {pis08, "08", "NT"},
    {pis09, "09", "NT"},   {pis49, "49", "Outr"}, {pis50, "50", "Outr"}, {pis51, "51", "Outr"},
    {pis52, "52", "Outr"}, {pis53, "53", "Outr"}, {pis54, "54", "Outr"}, {pis55, "55", "Outr"},
    {pis56, "56", "Outr"}, {pis60, "60", "Outr"}, {pis61, "61", "Outr"}, {pis62, "62", "Outr"},
    {pis63, "63", "Outr"}, {pis64, "64", "Outr"}, {pis65, "65", "Outr"}, {pis66, "66", "Outr"},
    {pis67, "67", "Outr"}, {pis70, "70", "Outr"}, {pis71, "71", "Outr"}, {pis72, "72", "Outr"},
    {pis73, "73", "Outr"}, {pis74, "74", "Outr"}, {pis75, "75", "Outr"}, {pis98, "98", "Outr"},
    {pis99, "99", "Outr"},
};

// The expected group of a situation with base 100, rate 1.65 and tax 1.65 (version 3.10).
std::string EsperadoPisCofins(const std::string& imposto, const std::string& aliquota, const PisCofinsRow& row) {
  // The subgroup name is the tax name plus the suffix, for example PIS plus Aliq gives PISAliq.
  const std::string sub = imposto + row.subgrupo;
  std::string campos = "<CST>" + std::string(row.code) + "</CST>";
  // The quantity fields print as zeros because the tests set only base, rate and value. The tax
  // value 1.65 is still written.
  if (std::string(row.subgrupo) == "Qtde")
    campos += "<qBCProd>0.0000</qBCProd><vAliqProd>0.0000</vAliqProd><v" + imposto + ">1.65</v" + imposto + ">";
  else if (std::string(row.subgrupo) != "NT")
    campos += "<vBC>100.00</vBC><" + aliquota + ">1.6500</" + aliquota + "><v" + imposto + ">1.65</v" + imposto + ">";
  // A not-taxed row keeps only its CST. For 04 that gives <PIS><PISNT><CST>04</CST></PISNT></PIS>.
  return "<" + imposto + "><" + sub + ">" + campos + "</" + sub + "></" + imposto + ">";
}

// All 33 rows get base 100, rate 1.65 and tax 1.65 whatever their subgroup. No row may raise an
// alert, because the quantity pair stays zero even in Outr.
TEST(NFeWImpostosTest, EachPISSituationWritesItsSubGroup) {
  for (const PisCofinsRow& row : kSituacoesPisCofins) {
    SCOPED_TRACE(row.code);
    Escrita e(3.10);
    kivNFe::TPIS& pis = e.Item().Imposto.PIS;
    // The row stores the enumerator as int, and the cast gives back the PIS type.
    pis.CST = static_cast<TkivCstPis>(row.cst);
    pis.vBC = 100;
    pis.pPIS = Currency::Parse("1.65");
    pis.vPIS = Currency::Parse("1.65");
    e.writer.WritePIS(0);
    EXPECT_EQ(e.Xml(), EsperadoPisCofins("PIS", "pPIS", row));
    EXPECT_EQ(e.Alertas(), "");
  }
}

// Same rows and same values as the PIS test. The expected text differs only in the tax name and
// the rate tag.
TEST(NFeWImpostosTest, EachCOFINSSituationWritesItsSubGroup) {
  for (const PisCofinsRow& row : kSituacoesPisCofins) {
    SCOPED_TRACE(row.code);
    Escrita e(3.10);
    kivNFe::TCOFINS& cofins = e.Item().Imposto.COFINS;
    cofins.CST = static_cast<TkivCstCofins>(row.cst);
    cofins.vBC = 100;
    cofins.pCOFINS = Currency::Parse("1.65");
    cofins.vCOFINS = Currency::Parse("1.65");
    cofins.vBCProd = 55;  // never written
    e.writer.WriteCOFINS(0);
    EXPECT_EQ(e.Xml(), EsperadoPisCofins("COFINS", "pCOFINS", row));
    EXPECT_EQ(e.Alertas(), "");
  }
}

// Situation 99 under layout 2.00, with the quantity pair 3 × 0.5 = 1.50 matching the tax value.
// When vBC is also set, the text still uses the quantity form and the conflict is reported as Q05
// for PIS or S05 for COFINS.
TEST(NFeWImpostosTest, OtherOperationsByQuantityAndTheirConsistencyAlerts) {
  struct Row {
    const char* nome;
    bool cofins;
    int vBC;
    std::string xml;
    std::string alertas;
  };
  const Row rows[] = {
      {"PIS by quantity only", false, 0,
       "<PIS><PISOutr><CST>99</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>1.50</vPIS>"
       "</PISOutr></PIS>",
       ""},
      {"PIS by both", false, 100,
       "<PIS><PISOutr><CST>99</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vPIS>1.50</vPIS>"
       "</PISOutr></PIS>",
       Alerta("<PIS>", "Q05", "PISOutr", "Grupo PIS outras operações",
              "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
      {"COFINS by both", true, 100,
       "<COFINS><COFINSOutr><CST>99</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
       "<vCOFINS>1.50</vCOFINS></COFINSOutr></COFINS>",
       Alerta("<COFINS>", "S05", "COFINSOutr", "Grupo COFINS outras operações",
              "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nome);
    Escrita e(2.00);
    if (row.cofins) {
      kivNFe::TCOFINS& cofins = e.Item().Imposto.COFINS;
      cofins.CST = cof99;
      // The rate itself is never set here, so vBC = 100 with the rate at zero is already enough to
      // raise the alert.
      cofins.vBC = row.vBC;
      cofins.qBCProd = 3;
      cofins.vAliqProd = Currency::Parse("0.5");
      cofins.vCOFINS = Currency::Parse("1.5");
      e.writer.WriteCOFINS(0);
    } else {
      kivNFe::TPIS& pis = e.Item().Imposto.PIS;
      pis.CST = pis99;
      pis.vBC = row.vBC;
      pis.qBCProd = 3;
      pis.vAliqProd = Currency::Parse("0.5");
      pis.vPIS = Currency::Parse("1.5");
      e.writer.WritePIS(0);
    }
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// An item left at its defaults under 2.00 gets no IPI, II, PIS-ST or COFINS-ST text. PIS and
// COFINS still come out as CST 01 by rate. Under 2.00 the rate prints with two decimals (0.00),
// where 3.10 gives four (1.6500).
TEST(NFeWImpostosTest, DefaultItemWritesPISAndCOFINSByRateOnly) {
  Escrita e(2.00);
  e.writer.WriteIPI(0);
  e.writer.WriteII(0);
  e.writer.WritePIS(0);
  e.writer.WritePISST(0);
  e.writer.WriteCOFINS(0);
  e.writer.WriteCOFINSST(0);
  EXPECT_EQ(e.Xml(),
            "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>"
            "<COFINS><COFINSAliq><CST>01</CST><vBC>0.00</vBC><pCOFINS>0.00</pCOFINS><vCOFINS>0.00</vCOFINS>"
            "</COFINSAliq></COFINS>");
}

// ---- PIS-ST and COFINS-ST -------------------------------------------------------------------

struct SubstituicaoRow {
  // base and aliquota feed the rate pair, quantidade and valorUnidade the quantity pair, and valor
  // the tax value. The pis and cofins fields are the expected texts, and alerta says whether the
  // R01 or T01 conflict is reported.
  const char* nome;
  int base, aliquota, quantidade, valorUnidade, valor;
  std::string pis;
  std::string cofins;
  bool alerta;
};

// A tax value alone writes no group, as the second row shows. Each pair that is filled writes its
// own group, so filling both pairs gives two groups with the same tax value plus one alert.
const SubstituicaoRow kSubstituicoes[] = {
    {"nothing", 0, 0, 0, 0, 0, "", "", false},
    {"tax value only", 0, 0, 0, 0, 5, "", "", false},
    {"by rate", 100, 2, 0, 0, 2,
     "<PISST><vBC>100.00</vBC><pPIS>2.0000</pPIS><vPIS>2.00</vPIS></PISST>",
     "<COFINSST><vBC>100.00</vBC><pCOFINS>2.0000</pCOFINS><vCOFINS>2.00</vCOFINS></COFINSST>", false},
    {"by quantity", 0, 0, 4, 1, 4,
     "<PISST><qBCProd>4.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vPIS>4.00</vPIS></PISST>",
     "<COFINSST><qBCProd>4.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vCOFINS>4.00</vCOFINS></COFINSST>", false},
    {"by both: written twice", 100, 2, 4, 1, 2,
     "<PISST><vBC>100.00</vBC><pPIS>2.0000</pPIS><vPIS>2.00</vPIS></PISST>"
     "<PISST><qBCProd>4.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vPIS>2.00</vPIS></PISST>",
     "<COFINSST><vBC>100.00</vBC><pCOFINS>2.0000</pCOFINS><vCOFINS>2.00</vCOFINS></COFINSST>"
     "<COFINSST><qBCProd>4.0000</qBCProd><vAliqProd>1.0000</vAliqProd><vCOFINS>2.00</vCOFINS></COFINSST>",
     true},
};

TEST(NFeWImpostosTest, SubstitutionGroupsByRateAndByQuantity) {
  for (const SubstituicaoRow& row : kSubstituicoes) {
    SCOPED_TRACE(row.nome);
    Escrita pis(3.10);
    kivNFe::TPISST& pisST = pis.Item().Imposto.PISST;
    pisST.vBc = row.base;
    pisST.pPis = row.aliquota;
    pisST.qBCProd = row.quantidade;
    pisST.vAliqProd = row.valorUnidade;
    pisST.vPIS = row.valor;
    pis.writer.WritePISST(0);
    EXPECT_EQ(pis.Xml(), row.pis);
    // Unlike the PIS and COFINS alerts, these carry an empty parent tag.
    EXPECT_EQ(pis.Alertas(),
              row.alerta ? Alerta("", "R01", "PISST", "Grupo de PIS Substituição Tributária",
                                  "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> "
                                  "e <vAliqProd>")
                         : "");

    Escrita cofins(3.10);
    kivNFe::TCOFINSST& cofinsST = cofins.Item().Imposto.COFINSST;
    cofinsST.vBC = row.base;
    cofinsST.pCOFINS = row.aliquota;
    cofinsST.qBCProd = row.quantidade;
    cofinsST.vAliqProd = row.valorUnidade;
    cofinsST.vCOFINS = row.valor;
    cofins.writer.WriteCOFINSST(0);
    EXPECT_EQ(cofins.Xml(), row.cofins);
    EXPECT_EQ(cofins.Alertas(),
              row.alerta ? Alerta("", "T01", "COFINSST", "Grupo de COFINS Substituição Tributária",
                                  "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG "
                                  "<qBCProd> e <vAliqProd>")
                         : "");
  }
}

// ---- ISSQN ----------------------------------------------------------------------------------

struct IssqnRow {
  const char* nome;
  double versao;
  const char* cListServ;
  bool validar;
  std::string xml;
  std::string alertas;
};

// Start of ISSQN under 3.10, where the rate has four decimals.
const std::string kIssqnInicio =
    "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>";
// Start of ISSQN under 2.00 and 3.00, where the rate has two decimals.
const std::string kIssqnInicio2 =
    "<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>";
// Fields that only 3.10 writes. In this test iiNaoIncidencia becomes indISS 2 and iiNao becomes
// indIncentivo 2. vISSRet is written, while indISSRet is not.
const std::string kIssqn310 =
    "<vDeducao>1.00</vDeducao><vISSRet>2.00</vISSRet><indISS>2</indISS><cServico>S-9</cServico>"
    "<cMun>3550308</cMun><cPais>1058</cPais><indIncentivo>2</indIncentivo></ISSQN>";

const IssqnRow kIssqn[] = {
    {"3.10 with the item of the list", 3.10, "14.01", true, kIssqnInicio + "<cListServ>14.01</cListServ>" + kIssqn310,
     ""},
    {"3.10 with a code without its point", 3.10, "1401", true, kIssqnInicio + "<cListServ>1401</cListServ>" + kIssqn310,
     Alerta("<ISSQN>", "U06", "cListServ", "Lista Prestação de Serviços",
            "Tamanho menor que o mínimo permitido [1401]") +
         Alerta("<ISSQN>", "U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido")},
    {"3.10 without the list check", 3.10, "99.99", false, kIssqnInicio + "<cListServ>99.99</cListServ>" + kIssqn310,
     ""},
    {"2.00 with the code as it stands", 2.00, "1401", true,
     kIssqnInicio2 + "<cListServ>1401</cListServ><cSitTrib>N</cSitTrib></ISSQN>", ""},
    {"3.00 has neither cSitTrib nor the 3.10 fields", 3.00, "1401", true,
     kIssqnInicio2 + "<cListServ>1401</cListServ></ISSQN>", ""},
    {"2.00 with an item off the list", 2.00, "9999", true,
     kIssqnInicio2 + "<cListServ>9999</cListServ><cSitTrib>N</cSitTrib></ISSQN>",
     Alerta("<ISSQN>", "U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido")},
};

TEST(NFeWImpostosTest, ISSQNByVersion) {
  for (const IssqnRow& row : kIssqn) {
    SCOPED_TRACE(row.nome);
    Escrita e(row.versao);
    e.writer.Opcoes.ValidarListaServicos = row.validar;
    kivNFe::TISSQN& issqn = e.Item().Imposto.ISSQN;
    issqn.vBC = 100;
    issqn.vAliq = 5;
    issqn.vISSQN = 5;
    issqn.cMunFG = 3550308;
    issqn.cListServ = row.cListServ;
    // Written as N wherever cSitTrib is part of the layout.
    issqn.cSitTrib = ISSQNcSitTribNORMAL;
    issqn.vDeducao = 1;
    issqn.vISSRet = 2;
    issqn.indISSRet = iirSim;  // never written
    issqn.indISS = iiNaoIncidencia;
    issqn.cServico = "S-9";
    issqn.cMun = 3550308;
    issqn.cPais = 1058;
    issqn.indIncentivo = iiNao;
    e.writer.WriteISSQN(0);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// A 3.10 item with only cSitTrib set writes no ISSQN at all. A 2.00 item with only cMunFG set is
// written in full: zeros, an empty cListServ and an empty cSitTrib. It raises three alerts in the
// order U05, U06, U07, and the municipality code is rejected as invalid content.
TEST(NFeWImpostosTest, ISSQNIsLeftOutWithoutValuesAndChecksItsMunicipality) {
  Escrita empty(3.10);
  empty.Item().Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
  empty.writer.WriteISSQN(0);
  EXPECT_EQ(empty.Xml(), "");

  Escrita bad(2.00);
  bad.Item().Imposto.ISSQN.cMunFG = 3550309;
  bad.writer.WriteISSQN(0);
  EXPECT_EQ(bad.Xml(),
            "<ISSQN><vBC>0.00</vBC><vAliq>0.00</vAliq><vISSQN>0.00</vISSQN><cMunFG>3550309</cMunFG><cListServ/>"
            "<cSitTrib/></ISSQN>");
  EXPECT_EQ(bad.Alertas(),
            Alerta("<ISSQN>", "U05", "cMunFG", "Código do Município FG", "Conteúdo inválido") +
                Alerta("<ISSQN>", "U06", "cListServ", "Lista Prestação de Serviços", "Nenhum valor informado") +
                Alerta("<ISSQN>", "U07", "cSitTrib", "Código de Tributação do ISSQN", "Nenhum valor informado"));
}

// ---- impostoDevol ---------------------------------------------------------------------------

TEST(NFeWImpostosTest, ReturnedTaxGroup) {
  // pDevol 100 prints as 100.00. The IPI subgroup is written with vIPIDevol 0.00 even though no
  // returned IPI was set.
  Escrita e(3.10);
  e.Item().pDevol = 100;
  e.writer.WriteImpostoDevol(0);
  EXPECT_EQ(e.Xml(), "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>");
  EXPECT_EQ(e.Alertas(), "");
}

}  // namespace
