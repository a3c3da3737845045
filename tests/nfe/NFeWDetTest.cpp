// The items: det, prod by version, the detail groups (NVE, DI with adi, detExport, veicProd,
// med, arma, comb with its fuel ICMS groups), the choice between goods and service taxes in
// imposto, and the occurrence limits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Rtl.h"
#include "tests/nfe/NFeWCorpoTestSupport.h"

using namespace kivConversao;
using namespace kivNFe;
using nfewcorpo::Alerta;
using nfewcorpo::Escrita;

namespace {

// The foreign-trade numbers carry the year they were issued in, checked against the clock.
TDateTime Em2014() { return rtl::EncodeDate(2014, 3, 10); }

// Numbers that the writer's checks accept while the clock reads 2014; the rows that test
// rejections use altered copies of them.
constexpr const char* kDI = "214000001239";
constexpr const char* kDrawback = "20140000010";
constexpr const char* kRE = "114000000001";
constexpr const char* kRecopi = "20140000000000000183";
constexpr const char* kChave = "35140211222333000181550010000000991000000990";

// A goods item with no EAN and the CFOP written with a dot; the expected XML shows the dot
// removed, so "5.102" becomes 5102.
void Produto(TDetCollectionItem& item, int nItem) {
  TProd& prod = item.Prod;
  prod.nItem = nItem;
  prod.cProd = "P-100";
  prod.xProd = "Filtro";
  prod.NCM = "84212300";
  prod.CFOP = "5.102";
  prod.uCom = "UN";
  prod.qCom = 2;
  prod.vUnCom = 50;
  prod.vProd = 100;
  prod.uTrib = "UN";
  prod.qTrib = 2;
  prod.vUnTrib = 50;
}

// What an item writes when only its product is filled: the default situations give ICMS00, PISAliq
// and COFINSAliq, all with zero values.
const std::string kImpostoPadrao =
    "<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS>"
    "<vICMS>0.00</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.00</pPIS>"
    "<vPIS>0.00</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>0.00</vBC><pCOFINS>0.00</pCOFINS>"
    "<vCOFINS>0.00</vCOFINS></COFINSAliq></COFINS></imposto>";

// Layout 2.00: an empty EAN is written as an empty element, unit values get ten decimals, and
// indTot is 1.
TEST(NFeWDetTest, ItemWithProductTaxesAndAdditionalInformation) {
  Escrita e(2.00);
  Produto(e.Item(), 1);
  e.Item().infAdProd = "Lote 7";
  e.writer.WriteDet();
  EXPECT_EQ(e.Xml(),
            "<det nItem=\"1\"><prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd><NCM>84212300</NCM>"
            "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>50.0000000000</vUnCom><vProd>100.00</vProd>"
            "<cEANTrib/><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>50.0000000000</vUnTrib><indTot>1</indTot>"
            "</prod>" + kImpostoPadrao + "<infAdProd>Lote 7</infAdProd></det>");
  EXPECT_EQ(e.Alertas(), "");
}

// The det attribute comes from each item's own nItem, not from its position. Item 0 numbered 3 is
// written first, at offset 0, ahead of item 1 numbered 1.
TEST(NFeWDetTest, ItemsAreWrittenInCollectionOrderWithTheirOwnNumbers) {
  Escrita e(3.10, 2);
  Produto(e.Item(0), 3);
  Produto(e.Item(1), 1);
  e.Item(1).pDevol = 50;
  e.writer.WriteDet();
  const std::string& xml = e.Xml();
  const std::size_t third = xml.find("<det nItem=\"3\">");
  const std::size_t first = xml.find("<det nItem=\"1\">");
  EXPECT_EQ(third, 0u);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(third, first);
  // Returned taxes follow the imposto group of their own item only.
  EXPECT_EQ(xml.find("<impostoDevol>"), xml.find("</imposto>", first) + 10);
  // Only the second item has pDevol, so the first impostoDevol after its det is also the last. The
  // check above adds 10, the length of "</imposto>", so that group must start right where the
  // item's imposto closes.
  EXPECT_EQ(xml.find("<impostoDevol>", first), xml.rfind("<impostoDevol>"));
}

// One product case: its layout version, its change to the standard product, and the exact XML and
// alerts it must produce.
struct ProdRow {
  const char* nome;
  double versao;
  std::function<void(TProd&)> ajuste;
  std::string xml;
  std::string alertas;
};

// The end of a 1.10 product: four decimals on unit values and no indTot.
const std::string kProd110Fim =
    "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>50.0000</vUnCom><vProd>100.00</vProd>"
    "<cEANTrib/><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>50.0000</vUnTrib></prod>";

const ProdRow kProdutos[] = {
    {"1.10: NCM optional, four decimals, no indTot", 1.10, [](TProd& p) { p.NCM.clear(); },
     "<prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd>" + kProd110Fim, ""},
    {"2.00: NCM mandatory", 2.00, [](TProd& p) { p.NCM.clear(); },
     "<prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd><NCM/><CFOP>5102</CFOP><uCom>UN</uCom>"
     "<qCom>2.0000</qCom><vUnCom>50.0000000000</vUnCom><vProd>100.00</vProd><cEANTrib/><uTrib>UN</uTrib>"
     "<qTrib>2.0000</qTrib><vUnTrib>50.0000000000</vUnTrib><indTot>1</indTot></prod>",
     Alerta("<prod>", "I05", "NCM", "Código NCM", "Nenhum valor informado")},
    {"2.00: ten decimals of the unit value", 2.00, [](TProd& p) { p.vUnCom = 12.3456789012; },
     "<prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd><NCM>84212300</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
     "<qCom>2.0000</qCom><vUnCom>12.3456789012</vUnCom><vProd>100.00</vProd><cEANTrib/><uTrib>UN</uTrib>"
     "<qTrib>2.0000</qTrib><vUnTrib>50.0000000000</vUnTrib><indTot>1</indTot></prod>",
     ""},
    {"1.10: the same unit value rounded to four", 1.10, [](TProd& p) { p.vUnCom = 12.3456789012; },
     "<prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd><NCM>84212300</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
     "<qCom>2.0000</qCom><vUnCom>12.3457</vUnCom><vProd>100.00</vProd><cEANTrib/><uTrib>UN</uTrib>"
     "<qTrib>2.0000</qTrib><vUnTrib>50.0000</vUnTrib></prod>",
     Alerta("<prod>", "I10a", "vUnCom", "Valor Unitário de Comercialização",
            "Numero máximo de casas decimais permitidas 4")},
    {"optional fields in their places", 3.10,
     [](TProd& p) {
       p.cEAN = "7891234567895";
       p.NVE.Add().NVE = "AA0001";
       p.NVE.Add().NVE = "AB0002";
       p.EXTIPI = "01";
       p.vFrete = 1;
       p.vSeg = 2;
       p.vDesc = 3;
       p.vOutro = 4;
       // The "does not add to the total" choice is written as indTot 0.
       p.IndTot = itNaoSomaTotalNFe;
       p.xPed = "PED-9";
       p.nItemPed = 12;
       p.nFCI = "12345678-1234-1234-1234-123456789012";
       p.nRECOPI = kRecopi;
     },
     "<prod><cProd>P-100</cProd><cEAN>7891234567895</cEAN><xProd>Filtro</xProd><NCM>84212300</NCM>"
     "<NVE>AA0001</NVE><NVE>AB0002</NVE><EXTIPI>01</EXTIPI><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
     "<vUnCom>50.0000000000</vUnCom><vProd>100.00</vProd><cEANTrib/><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
     "<vUnTrib>50.0000000000</vUnTrib><vFrete>1.00</vFrete><vSeg>2.00</vSeg><vDesc>3.00</vDesc>"
     "<vOutro>4.00</vOutro><indTot>0</indTot><xPed>PED-9</xPed><nItemPed>12</nItemPed>"
     "<nFCI>12345678-1234-1234-1234-123456789012</nFCI><nRECOPI>20140000000000000183</nRECOPI></prod>",
     ""},
    {"a wrong RECOPI", 3.10, [](TProd& p) { p.nRECOPI = "20140000000000000184"; },
     "<prod><cProd>P-100</cProd><cEAN/><xProd>Filtro</xProd><NCM>84212300</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
     "<qCom>2.0000</qCom><vUnCom>50.0000000000</vUnCom><vProd>100.00</vProd><cEANTrib/><uTrib>UN</uTrib>"
     "<qTrib>2.0000</qTrib><vUnTrib>50.0000000000</vUnTrib><indTot>1</indTot>"
     "<nRECOPI>20140000000000000184</nRECOPI></prod>",
     Alerta("<prod>", "L109", "nRECOPI", "Número do RECOPI", "Conteúdo inválido")},
};

TEST(NFeWDetTest, ProductByVersion) {
  // The clock holds 2014 for the whole loop because the RECOPI check depends on the year.
  rtl::ScopedClock clock(Em2014);
  for (const ProdRow& row : kProdutos) {
    SCOPED_TRACE(row.nome);
    Escrita e(row.versao);
    Produto(e.Item(), 1);
    row.ajuste(e.Item().Prod);
    // Only the prod group is written, so the fragment starts at <prod>.
    e.writer.WriteProd(0);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// The detail groups, each written alone, with its fields and checks.
struct DetalheRow {
  const char* nome;
  double versao;
  std::function<void(TProd&)> preencher;
  std::function<void(kivNFeW::TNFeW&)> escrever;
  std::string xml;
  std::string alertas;
};

// Adds a DI with an own-account intermediary, written as tpIntermedio 1, and one addition with
// sequence 2. It returns the DI so rows can spoil single fields.
TDICollectionItem& NovaDI(TProd& p, TkivTipoViaTransp via) {
  TDICollectionItem& di = p.DI.Add();
  di.nDi = kDI;
  di.dDi = rtl::EncodeDate(2014, 2, 1);
  di.xLocDesemb = "Santos";
  di.UFDesemb = "SP";
  di.dDesemb = rtl::EncodeDate(2014, 2, 3);
  di.tpViaTransp = via;
  di.tpIntermedio = tiContaPropria;
  di.cExportador = "EXP-1";
  TAdiCollectionItem& adi = di.adi.Add();
  adi.nAdicao = 1;
  adi.nSeqAdic = 2;
  adi.cFabricante = "FAB";
  return di;
}

// The opening of every 3.10 DI built by NovaDI, up to the route that differs between rows.
const std::string kDIInicio =
    "<DI><nDI>214000001239</nDI><dDI>2014-02-01</dDI><xLocDesemb>Santos</xLocDesemb><UFDesemb>SP</UFDesemb>"
    "<dDesemb>2014-02-03</dDesemb>";
const std::string kAdi = "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB</cFabricante></adi>";

const DetalheRow kDetalhes[] = {
    {"DI by sea of 3.10 writes a zero AFRMM", 3.10, [](TProd& p) { NovaDI(p, tvMaritima); },
     [](kivNFeW::TNFeW& w) { w.WriteDI(0); },
     kDIInicio + "<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio>"
                 "<cExportador>EXP-1</cExportador>" + kAdi + "</DI>",
     ""},
    {"DI by air of 3.10 has no AFRMM", 3.10,
     [](TProd& p) {
       // Air route: no AFRMM. The invalid state "XX" is written as given with one alert.
       TDICollectionItem& di = NovaDI(p, tvAerea);
       di.CNPJ = "11222333000181";
       di.UFTerceiro = "XX";
     },
     [](kivNFeW::TNFeW& w) { w.WriteDI(0); },
     kDIInicio + "<tpViaTransp>4</tpViaTransp><tpIntermedio>1</tpIntermedio><CNPJ>11222333000181</CNPJ>"
                 "<UFTerceiro>XX</UFTerceiro><cExportador>EXP-1</cExportador>" + kAdi + "</DI>",
     Alerta("<DI>", "I23e", "UFTerceiro", "Sigla da UF", "Conteúdo inválido")},
    {"DI of 2.00 without the fields of 3.00, with its checks", 2.00,
     [](TProd& p) {
       // Each spoiled value is still written, and gives one alert in writing order: the DI number,
       // the clearance state, then the addition's drawback.
       TDICollectionItem& di = NovaDI(p, tvMaritima);
       di.nDi = "1140000012";
       di.UFDesemb = "ZZ";
       di.adi[0].vDescDI = 5;
       di.adi[0].nDraw = "20140000011";
     },
     [](kivNFeW::TNFeW& w) { w.WriteDI(0); },
     "<DI><nDI>1140000012</nDI><dDI>2014-02-01</dDI><xLocDesemb>Santos</xLocDesemb><UFDesemb>ZZ</UFDesemb>"
     "<dDesemb>2014-02-03</dDesemb><cExportador>EXP-1</cExportador><adi><nAdicao>1</nAdicao>"
     "<nSeqAdic>2</nSeqAdic><cFabricante>FAB</cFabricante><vDescDI>5.00</vDescDI><nDraw>20140000011</nDraw>"
     "</adi></DI>",
     Alerta("<DI>", "I19", "nDI", "Numero do Documento de Importação DI/DSI/DA", "Conteúdo inválido") +
         Alerta("<DI>", "I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", "Conteúdo inválido") +
         Alerta("<DI><adi>", "I29a", "nDraw", "Número do Drawback", "Conteúdo inválido")},
    {"detExport without RE holds the drawback only", 3.10,
     [](TProd& p) {
       // A second export item with nothing filled still writes an empty detExport element.
       p.detExport.Add().nDraw = kDrawback;
       p.detExport.Add();
     },
     [](kivNFeW::TNFeW& w) { w.WriteDetExport(0); },
     "<detExport><nDraw>20140000010</nDraw></detExport><detExport></detExport>", ""},
    {"detExport with RE", 3.10,
     [](TProd& p) {
       TdetExportCollectionItem& item = p.detExport.Add();
       item.nRE = kRE;
       item.chNFe = kChave;
       // The export quantity is written with four decimals: 1.5000.
       item.qExport = Currency::Parse("1.5");
     },
     [](kivNFeW::TNFeW& w) { w.WriteDetExport(0); },
     "<detExport><exportInd><nRE>114000000001</nRE><chNFe>35140211222333000181550010000000991000000990</chNFe>"
     "<qExport>1.5000</qExport></exportInd></detExport>",
     ""},
    {"detExport with a bad RE and key", 3.10,
     [](TProd& p) {
       TdetExportCollectionItem& item = p.detExport.Add();
       item.nRE = "114000000000";
       // The key is written without its "NFe" prefix. The unset quantity is written as 0.0000, and
       // the RE and key each raise an alert.
       item.chNFe = "NFe35140211222333000181550010000000991000000991";
     },
     [](kivNFeW::TNFeW& w) { w.WriteDetExport(0); },
     "<detExport><exportInd><nRE>114000000000</nRE><chNFe>35140211222333000181550010000000991000000991</chNFe>"
     "<qExport>0.0000</qExport></exportInd></detExport>",
     Alerta("<detExport><exportInd>", "I53", "nRE", "Número do Registro de Exportação", "Conteúdo inválido") +
         Alerta("<detExport><exportInd>", "I54", "chNFe", "Chave de acesso das NF-e referenciadas",
                "Conteúdo inválido")},
    {"veicProd with a blank chassis", 3.10, [](TProd& p) { p.veicProd.chassi = "   "; },
     [](kivNFeW::TNFeW& w) { w.WriteVeicProd(0); }, "", ""},
    {"veicProd of 2.00", 2.00,
     [](TProd& p) {
       TveicProd& v = p.veicProd;
       // The 2.00 tag names differ from the field names: tpOP becomes tpOp and Cilin becomes
       // cilin.
       v.tpOP = toVendaConcessionaria;
       v.chassi = "9BWZZZ377VT004251";
       v.cCor = "0001";
       v.xCor = "PRETO";
       v.pot = "0100";
       v.Cilin = "1600";
       v.pesoL = "1000";
       v.pesoB = "1200";
       v.nSerie = "S1";
       v.tpComb = "16";
       v.nMotor = "M1";
       v.CMT = "000001500";
       v.dist = "2500";
       v.anoMod = 2014;
       v.anoFab = 2013;
       v.tpPint = "S";
       v.tpVeic = 6;
       v.espVeic = 1;
       v.VIN = "N";
       v.condVeic = cvAcabado;
       v.cMod = "123456";
       v.cCorDENATRAN = "02";
       v.lota = 5;
       v.tpRest = 0;
     },
     [](kivNFeW::TNFeW& w) { w.WriteVeicProd(0); },
     "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>0001</cCor><xCor>PRETO</xCor>"
     "<pot>0100</pot><cilin>1600</cilin><pesoL>1000</pesoL><pesoB>1200</pesoB><nSerie>S1</nSerie>"
     "<tpComb>16</tpComb><nMotor>M1</nMotor><CMT>000001500</CMT><dist>2500</dist><anoMod>2014</anoMod>"
     "<anoFab>2013</anoFab><tpPint>S</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
     "<condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>02</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest>"
     "</veicProd>",
     ""},
    {"veicProd of 1.10 uses the older tags", 1.10,
     [](TProd& p) {
       TveicProd& v = p.veicProd;
       // In 1.10 Cilin is written as CM3 and CMT as CMKG. Unset fields come out empty or zero,
       // with no alerts.
       v.chassi = "9BWZZZ377VT004251";
       v.cCor = "0001";
       v.xCor = "PRETO";
       v.pot = "0100";
       v.Cilin = "1600";
       v.tpComb = "16";
       v.CMT = "000001500";
       v.cCorDENATRAN = "02";
       v.lota = 5;
     },
     [](kivNFeW::TNFeW& w) { w.WriteVeicProd(0); },
     "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>0001</cCor><xCor>PRETO</xCor>"
     "<pot>0100</pot><CM3>1600</CM3><pesoL/><pesoB/><nSerie/><tpComb>16</tpComb><nMotor/><CMKG>000001500</CMKG>"
     "<dist/><anoMod>0</anoMod><anoFab>0</anoFab><tpPint/><tpVeic>0</tpVeic><espVeic>0</espVeic><VIN/>"
     "<condVeic>1</condVeic><cMod/></veicProd>",
     ""},
    {"med batches", 3.10,
     [](TProd& p) {
       TmedCollectionItem& med = p.med.Add();
       // Quantities use three decimals. The second batch has only its number, so its dates are
       // empty with an alert each and its amounts are zero.
       med.nLote = "L1";
       med.qLote = Currency::Parse("10.5");
       med.dFab = rtl::EncodeDate(2014, 1, 2);
       med.dVal = rtl::EncodeDate(2016, 1, 2);
       med.vPMC = Currency::Parse("9.99");
       p.med.Add().nLote = "L2";
     },
     [](kivNFeW::TNFeW& w) { w.WriteMed(0); },
     "<med><nLote>L1</nLote><qLote>10.500</qLote><dFab>2014-01-02</dFab><dVal>2016-01-02</dVal><vPMC>9.99</vPMC>"
     "</med><med><nLote>L2</nLote><qLote>0.000</qLote><dFab/><dVal/><vPMC>0.00</vPMC></med>",
     Alerta("<med>", "K04", "dFab", "Data de fabricação", "Nenhum valor informado") +
         Alerta("<med>", "K05", "dVal", "Data de validade", "Nenhum valor informado")},
    {"arma", 3.10,
     [](TProd& p) {
       TarmaCollectionItem& arma = p.arma.Add();
       // The restricted-use kind is written as tpArma 1.
       arma.tpArma = taUsoRestrito;
       arma.nSerie = "A1";
       arma.nCano = "C1";
       arma.descr = "Pistola";
     },
     [](kivNFeW::TNFeW& w) { w.WriteArma(0); },
     "<arma><tpArma>1</tpArma><nSerie>A1</nSerie><nCano>C1</nCano><descr>Pistola</descr></arma>", ""},
    {"comb without ANP code", 2.00, [](TProd& p) { p.comb.UFcons = "SP"; }, [](kivNFeW::TNFeW& w) { w.WriteComb(0); },
     "", ""},
    {"comb of 2.00 with only the consuming state", 2.00,
     [](TProd& p) {
       p.comb.cProdANP = 210203001;
       p.comb.UFcons = "SP";
       p.comb.ICMS.vICMS = 10;  // the fuel ICMS groups belong to layouts before 2.00
     },
     [](kivNFeW::TNFeW& w) { w.WriteComb(0); }, "<comb><cProdANP>210203001</cProdANP><UFCons>SP</UFCons></comb>", ""},
    {"comb of 3.10 with every field", 3.10,
     [](TProd& p) {
       TComb& c = p.comb;
       // Every 3.10 field, with four decimals on the percentage, temperature and CIDE quantities.
       // The invalid consuming state is written with one alert.
       c.cProdANP = 210203001;
       c.pMixGN = Currency::Parse("12.5");
       c.CODIF = "123456789";
       c.qTemp = Currency::Parse("100.25");
       c.UFcons = "XX";
       c.CIDE.qBCProd = 100;
       c.CIDE.vAliqProd = Currency::Parse("0.1");
       c.CIDE.vCIDE = 10;
     },
     [](kivNFeW::TNFeW& w) { w.WriteComb(0); },
     "<comb><cProdANP>210203001</cProdANP><pMixGN>12.5000</pMixGN><CODIF>123456789</CODIF>"
     "<qTemp>100.2500</qTemp><UFCons>XX</UFCons><CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
     "<vCIDE>10.00</vCIDE></CIDE></comb>",
     Alerta("<comb>", "L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido")},
    {"comb of 1.10 with fuel ICMS", 1.10,
     [](TProd& p) {
       TComb& c = p.comb;
       // When the 1.10 fuel ICMS groups are written, the comb's own UFcons is left out, and
       // ICMSCons carries its own state instead.
       c.cProdANP = 210203001;
       c.UFcons = "SP";
       c.ICMS.vICMS = 10;
       c.ICMSInter.vICMSSTDest = 3;
       c.ICMSCons.UFcons = "RJ";
     },
     [](kivNFeW::TNFeW& w) { w.WriteComb(0); },
     "<comb><cProdANP>210203001</cProdANP><ICMSComb><vBCICMS>0.00</vBCICMS><vICMS>10.00</vICMS>"
     "<vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb><ICMSInter><vBCICMSSTDest>0.00</vBCICMSSTDest>"
     "<vICMSSTDest>3.00</vICMSSTDest></ICMSInter><ICMSCons><vBCICMSSTCons>0.00</vBCICMSSTCons>"
     "<vICMSSTCons>0.00</vICMSSTCons><UFCons>RJ</UFCons></ICMSCons></comb>",
     ""},
    {"comb of 1.10 without fuel ICMS writes the consuming state", 1.10,
     [](TProd& p) {
       // Without the fuel ICMS groups, the comb's UFcons is written and the ICMSCons state is
       // ignored.
       p.comb.cProdANP = 210203001;
       p.comb.UFcons = "SP";
       p.comb.ICMSCons.UFcons = "RJ";
     },
     [](kivNFeW::TNFeW& w) { w.WriteComb(0); }, "<comb><cProdANP>210203001</cProdANP><UFCons>SP</UFCons></comb>",
     ""},
};

TEST(NFeWDetTest, DetailGroups) {
  rtl::ScopedClock clock(Em2014);
  for (const DetalheRow& row : kDetalhes) {
    SCOPED_TRACE(row.nome);
    // A new Escrita for each row, so no output or alerts carry over between cases.
    Escrita e(row.versao);
    row.preencher(e.Item().Prod);
    row.escrever(e.writer);
    EXPECT_EQ(e.Xml(), row.xml);
    EXPECT_EQ(e.Alertas(), row.alertas);
  }
}

// The top-level groups inside the first imposto element.
std::vector<std::string> GruposDoImposto(const std::string& xml) {
  // Walks the tags after the first "<imposto>", whose length is 9, and stops at its closing tag.
  // It collects only opening tags at depth 0 and skips self-closing ones. The XML must contain an
  // imposto element.
  std::vector<std::string> groups;
  std::size_t at = xml.find("<imposto>") + 9;
  int depth = 0;
  while (at < xml.size()) {
    const std::size_t end = xml.find('>', at);
    const std::string tag = xml.substr(at + 1, end - at - 1);
    if (tag == "/imposto") break;
    if (tag.front() == '/') {
      --depth;
    } else if (tag.back() != '/') {
      if (depth == 0) groups.push_back(tag);
      ++depth;
    }
    // Moves to the next tag; the text between tags is skipped.
    at = xml.find('<', end);
  }
  return groups;
}

TEST(NFeWDetTest, ServiceItemsTakeISSQNInsteadOfTheGoodsTaxes) {
  struct Row {
    const char* nome;
    double versao;
    TkivISSQNcSitTrib situacao;
    const char* lista;
    std::vector<std::string> grupos;
  };
  // In 2.00 an item is a service when cSitTrib is filled, in 3.10 when cListServ is filled, and in
  // 3.00 a list item alone is not enough. IPI stays with the 3.10 service but not the 2.00 one.
  // PISST and COFINSST appear in every row because their bases are set to 1.
  const Row rows[] = {
      {"goods", 3.10, ISSQNcSitTribVazio, "",
       {"ICMS", "IPI", "II", "PIS", "PISST", "COFINS", "COFINSST"}},
      {"service of 2.00", 2.00, ISSQNcSitTribNORMAL, "1401", {"ISSQN", "PIS", "PISST", "COFINS", "COFINSST"}},
      {"service of 3.10 by its list item", 3.10, ISSQNcSitTribVazio, "14.01",
       {"IPI", "ISSQN", "PIS", "PISST", "COFINS", "COFINSST"}},
      {"3.00 reads no list item as a service", 3.00, ISSQNcSitTribVazio, "14.01",
       {"ICMS", "IPI", "II", "PIS", "PISST", "COFINS", "COFINSST"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nome);
    Escrita e(row.versao);
    TDetCollectionItem& item = e.Item();
    Produto(item, 1);
    item.Prod.CFOP = "3102";
    item.Imposto.IPI.CST = ipi52;
    item.Imposto.PISST.vBc = 1;
    item.Imposto.COFINSST.vBC = 1;
    item.Imposto.ISSQN.cSitTrib = row.situacao;
    item.Imposto.ISSQN.cListServ = row.lista;
    item.Imposto.ISSQN.vBC = 10;
    e.writer.WriteImposto(0);
    EXPECT_EQ(GruposDoImposto(e.Xml()), row.grupos);
  }
}

TEST(NFeWDetTest, ApproximateTaxTotalOpensImposto) {
  Escrita e(3.10);
  e.Item().Imposto.vTotTrib = Currency::Parse("12.34");
  e.writer.WriteImposto(0);
  // The 36 characters run up to the "<" of the next group, so vTotTrib has to be the first child
  // of imposto.
  EXPECT_EQ(e.Xml().substr(0, 36), "<imposto><vTotTrib>12.34</vTotTrib><");
}

// A repeated group: its maximum, how to add n occurrences, the writer to call, and the opening
// tag, ID and tag of its alert.
struct LimiteRow {
  const char* nome;
  int maximo;
  std::function<void(TProd&, int)> adicionar;
  std::function<void(kivNFeW::TNFeW&)> escrever;
  const char* abertura;
  const char* id;
  const char* tag;
};

const std::string kOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// The maximum number of occurrences of each group. adi is counted inside the first DI, which the
// test adds beforehand.
const LimiteRow kLimites[] = {
    {"NVE", 8, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.NVE.Add().NVE = "AA0001"; },
     [](kivNFeW::TNFeW& w) { w.WriteNVE(0); }, "<NVE>", "I05a", "NVE"},
    {"DI", 100, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.DI.Add(); },
     [](kivNFeW::TNFeW& w) { w.WriteDI(0); }, "<DI>", "I18", "DI"},
    {"adi", 100, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.DI[0].adi.Add(); },
     [](kivNFeW::TNFeW& w) { w.WriteAdi(0, 0); }, "<adi>", "I25", "adi"},
    {"detExport", 500, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.detExport.Add(); },
     [](kivNFeW::TNFeW& w) { w.WriteDetExport(0); }, "<detExport>", "I50", "detExport"},
    {"med", 500, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.med.Add().nLote = "L"; },
     [](kivNFeW::TNFeW& w) { w.WriteMed(0); }, "<med>", "K01", "med"},
    {"arma", 500, [](TProd& p, int n) { for (int i = 0; i < n; ++i) p.arma.Add(); },
     [](kivNFeW::TNFeW& w) { w.WriteArma(0); }, "<arma>", "L01", "arma"},
};

// Counts occurrences, including overlapping ones, because the search restarts one character after
// each match.
std::size_t Contar(const std::string& xml, const std::string& texto) {
  std::size_t count = 0;
  for (std::size_t at = xml.find(texto); at != std::string::npos; at = xml.find(texto, at + 1)) ++count;
  return count;
}

// The last alert line (the empty text when there is none).
std::string UltimoAlerta(const kivNFeW::TNFeW& writer) {
  // A line feed is added so the result matches the form Alerta returns.
  const TStringList& alertas = writer.Gerador.ListaDeAlertas;
  return alertas.Count() == 0 ? std::string() : alertas[alertas.Count() - 1] + "\n";
}

TEST(NFeWDetTest, RepeatedGroupsBeyondTheirMaximumAreWrittenWholeAndSaidOnce) {
  for (const LimiteRow& row : kLimites) {
    SCOPED_TRACE(row.nome);
    // Each group is written exactly at its maximum and at one more. Every occurrence is written in
    // both cases, and only the second raises an alert.
    for (int quantos : {row.maximo, row.maximo + 1}) {
      Escrita e(3.10);
      TProd& prod = e.Item().Prod;
      if (std::string(row.nome) == "adi") prod.DI.Add();
      row.adicionar(prod, quantos);
      row.escrever(e.writer);
      EXPECT_EQ(Contar(e.Xml(), row.abertura), static_cast<std::size_t>(quantos));
      EXPECT_EQ(Contar(e.Alertas(), kOcorrencias), quantos > row.maximo ? 1u : 0u);
      if (quantos > row.maximo) {
        // The limit alert has an empty path and "Numero do item" as its description, whatever the
        // group.
        EXPECT_EQ(UltimoAlerta(e.writer),
                  Alerta("", row.id, row.tag, "Numero do item", kOcorrencias + std::to_string(row.maximo)));
      }
    }
  }
}

TEST(NFeWDetTest, MoreThan990ItemsAreWrittenAndSaidOnce) {
  // 991 items, one over the limit of 990: all are written, including the last, with a single
  // alert.
  Escrita e(3.10, 991);
  for (int i = 0; i < 991; ++i) Produto(e.Item(i), i + 1);
  e.writer.WriteDet();
  EXPECT_EQ(Contar(e.Xml(), "<det nItem="), 991u);
  EXPECT_NE(e.Xml().find("<det nItem=\"991\">"), std::string::npos);
  EXPECT_EQ(e.Alertas(), Alerta("", "H02", "nItem", "Numero do item", kOcorrencias + "990"));
}

TEST(NFeWDetTest, FieldsAfterNestedGroupsGoBackToTheirOwnTxtRecord) {
  rtl::ScopedClock clock(Em2014);
  Escrita e(2.00);
  TDetCollectionItem& item = e.Item();
  Produto(item, 7);
  NovaDI(item.Prod, tvMaritima);
  item.Prod.detExport.Add().nDraw = kDrawback;
  item.Prod.xPed = "PED-1";
  item.Prod.nFCI = "12345678-1234-1234-1234-123456789012";
  item.infAdProd = "Nota";
  // A TXT layout that gives the item fields to records H and I, and the DI and export fields to
  // records I18 and I50.
  e.writer.Gerador.LayoutArquivoTXT.SetText(
      "<H01>  H|NITEM\xA8|INFADPROD\xA8|\r\n"
      "<I01>  I|CPROD\xA8|XPED\xA8|NFCI\xA8|\r\n"
      "<I18>  I18|NDI\xA8|\r\n"
      "<I50>  I50|NDRAW\xA8|\r\n");
  e.writer.WriteDet();
  // FinishTxt completes ArquivoFormatoTXT. xPed and nFCI, written after the DI and export groups,
  // must still land in record I, and infAdProd in record H.
  e.writer.Gerador.FinishTxt("");
  EXPECT_EQ(e.writer.Gerador.ArquivoFormatoTXT,
            "H|7|Nota|\r\nI|P-100|PED-1|12345678-1234-1234-1234-123456789012|\r\nI18|214000001239|\r\n"
            "I50|20140000010|\r\n");
}

}  // namespace
