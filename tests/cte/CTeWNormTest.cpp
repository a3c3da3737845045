// The normal-CT-e group with cargo, prior documents, modals and billing; the substitute,
// complementary and annulment groups; and the occurrence limit of every repeated group.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cte/CTeW.h"
#include "tests/cte/CTeWGroupsSupport.h"

using namespace morvCTe;
using namespace kivConversao;
using ctewtest::Alert;
using ctewtest::Alerts;
using ctewtest::At;
using ctewtest::KeyDigits;
using morvCTeW::TCTeW;

namespace {

// Bundles a document with a writer built over it. Members are initialised in declaration order, so
// cte is constructed before w{cte} receives it, and the two must keep this order. Xml returns the
// writer's accumulated output, which each test compares after a single Write call.
struct Doc {
  TCTe cte;
  TCTeW w{cte};
  const std::string& Xml() const { return w.Gerador.ArquivoFormatoXML; }
};

// Counts every occurrence of part, restarting the search one character after each match, so
// overlapping matches count too: Count("aaa", "aa") is 2. Callers pass a full closing tag such as
// "</infNF>", whose final '>' keeps it from matching "</infNFe>".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Appends count default items through the collection's Add. Zero or a negative count adds nothing.
// It works for any collection type that exposes Add().
template <class Items>
void AddItems(Items& items, int count) {
  for (int i = 0; i < count; ++i) items.Add();
}

// The cargo group as written for a default document: the value prints with two decimals even when
// zero, and the empty product yields a self-closed proPred.
const std::string kCargo = "<infCarga><vCarga>0.00</vCarga><proPred/></infCarga>";

// ---- infCTeNorm ----

TEST(CTeWNormTest, WrittenForNormalAndSubstituteDocumentsOnly) {
  // Expected output per document type; an empty string means the writer must emit nothing at all.
  struct Row {
    TmorvTipoCTe type;
    std::string xml;
  };
  const Row rows[] = {
      {tcNormal, "<infCTeNorm>" + kCargo + "<infModal versaoModal=\"1.04\"><duto><dIni/><dFim/></duto></infModal></infCTeNorm>"},
      {tcSubstituto, "<infCTeNorm>" + kCargo + "<infModal versaoModal=\"1.04\"><duto><dIni/><dFim/></duto></infModal></infCTeNorm>"},
      {tcComplemento, ""},
      {tcAnulacao, ""},
  };
  for (const Row& row : rows) {
    Doc d;
    d.cte.Ide.tpCTe = row.type;
    // Pipeline modal, so the only modal group expected is duto. The road seal added below must not
    // surface as lacRodo, which shows that only the group matching Ide.modal is written.
    d.cte.Ide.modal = mdDutoviario;
    // A quantity and a dangerous-goods item are added so the normal and substitute rows also prove
    // those groups are emitted; both are cut out before comparing.
    d.cte.infCarga.infQ.Add();
    d.cte.Rodo.Lacres.Add();
    d.cte.peri.Add();
    d.w.WriteInfCTeNorm();
    if (row.xml.empty()) {
      // Complementary and annulment types produce no infCTeNorm, whatever data was filled above.
      EXPECT_EQ(d.Xml(), "") << row.type;
    } else {
      // The quantities and the dangerous goods are written too; only the frame is compared here.
      std::string xml = d.Xml();
      // Each inner group is removed once. If one were missing, find would return npos and erase
      // would throw std::out_of_range, which gtest reports as a failure of this test.
      for (const std::string& inner : {std::string("<infQ><cUnid>00</cUnid><tpMed/><qCarga>0.0000</qCarga></infQ>"),
                                       std::string("<peri><nONU/><xNomeAE/><xClaRisco/><qTotProd/></peri>")})
        xml.erase(xml.find(inner), inner.size());
      EXPECT_EQ(xml, row.xml) << row.type;
    }
  }
}

// Multimodal documents get no infModal, and the RNTRC set on the road data does not appear in the
// output. A non-blank invoice number alone is enough to produce cobr.
TEST(CTeWNormTest, MultimodalCarriesNoModalGroup) {
  Doc d;
  d.cte.Ide.modal = mdMultimodal;
  d.cte.Rodo.RNTRC = "12345678";
  d.cte.cobr.Fat.nFat = "F1";
  d.w.WriteInfCTeNorm();
  EXPECT_EQ(d.Xml(), "<infCTeNorm>" + kCargo + "<cobr><fat><nFat>F1</nFat></fat></cobr></infCTeNorm>");
}

// Writes the air variant with a dangerous-goods item whose five-character nONU exceeds the field's
// size.
TEST(CTeWNormTest, ModalGroupLeavesNoTraceInTheAlertPath) {
  Doc d;
  d.cte.Ide.modal = mdAereo;
  TperiCollectionItem& p = d.cte.peri.Add();
  p.nONU = "12345";
  p.xNomeAE = "GASOLINA";
  p.xClaRisco = "3";
  p.qTotProd = "1";
  d.w.WriteInfCTeNorm();
  // An empty tag path after writing means every group opened during the write was closed again.
  EXPECT_EQ(d.w.Gerador.CurrentTagPath, "");
  const std::vector<std::string> alerts = Alerts(d.w);
  ASSERT_FALSE(alerts.empty());
  // The alert path holds only infCTeNorm and peri, so no modal tag is left on the path when peri
  // is checked. back() is used because the blank fields of the default document may raise earlier
  // alerts.
  EXPECT_EQ(alerts.back(), Alert("<infCTeNorm><peri>", "#316", "nONU", "", "Tamanho maior que o máximo permitido [12345]"));
}

// Fills the cargo, containers, prior documents and insurance with valid values and expects no
// alerts. The expected text shows several conversions: uTON becomes 02, an 11-digit CNPJCPF is
// written as CPF, and IE is trimmed of its spaces. vCarga gets two decimals and qCarga four, tda99
// becomes 99, rsTomadorServico becomes 5, and the date is written as yyyy-mm-dd.
TEST(CTeWNormTest, CargoContainersPriorDocumentsAndInsurance) {
  Doc d;
  d.cte.infCarga.vCarga = Currency::Parse("10");
  d.cte.infCarga.proPred = "SOJA";
  TInfQCollectionItem& q = d.cte.infCarga.infQ.Add();
  q.cUnid = uTON;
  q.tpMed = "PESO";
  q.qCarga = Currency::Parse("1.2345");
  TInfcontQtCollectionItem& c = d.cte.infCTeNorm.contQt.Add();
  c.nCont = "C1";
  // Two seals on one container produce two lacContQt groups inside the same contQt, in insertion
  // order.
  c.lacContQt.Add().nLacre = "L1";
  c.lacContQt.Add().nLacre = "L2";
  TemiDocAntCollectionItem& e = d.cte.infCTeNorm.emiDocAnt.Add();
  e.CNPJCPF = "52998224725";
  e.IE = " ISENTO ";
  e.UF = "SP";
  e.xNome = "ANTERIOR";
  TidDocAntPapCollectionItem& pap = e.idDocAnt.Add().idDocAntPap.Add();
  pap.tpDoc = tda99;
  pap.serie = "U";
  pap.nDoc = 12;
  pap.dEmi = At(2012, 4, 30);
  TInfSegCollectionItem& s = d.cte.infSeg.Add();
  s.respSeg = rsTomadorServico;
  // Multimodal is chosen so that no infModal group follows seg in the expected output.
  d.cte.Ide.modal = mdMultimodal;
  d.w.WriteInfCTeNorm();
  EXPECT_EQ(d.Xml(),
            "<infCTeNorm><infCarga><vCarga>10.00</vCarga><proPred>SOJA</proPred><infQ><cUnid>02</cUnid>"
            "<tpMed>PESO</tpMed><qCarga>1.2345</qCarga></infQ></infCarga>"
            "<contQt><nCont>C1</nCont><lacContQt><nLacre>L1</nLacre></lacContQt><lacContQt><nLacre>L2</nLacre>"
            "</lacContQt></contQt>"
            "<docAnt><emiDocAnt><CPF>52998224725</CPF><IE>ISENTO</IE><UF>SP</UF><xNome>ANTERIOR</xNome><idDocAnt>"
            "<idDocAntPap><tpDoc>99</tpDoc><serie>U</serie><nDoc>12</nDoc><dEmi>2012-04-30</dEmi></idDocAntPap>"
            "</idDocAnt></emiDocAnt></docAnt>"
            "<seg><respSeg>5</respSeg></seg></infCTeNorm>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{});
}

// cobr appears only when there is something to bill, and a number made only of blanks counts as
// absent. fat and dup are written independently, so a discount alone gives fat without nFat, and
// an instalment alone gives dup without fat.
TEST(CTeWNormTest, BillingOnlyWithSomethingToBill) {
  struct Row {
    const char* name;
    std::function<void(TCobr&)> set;
    std::string xml;
  };
  const Row rows[] = {
      {"blank number, no values, no instalment", [](TCobr& c) { c.Fat.nFat = "   "; }, ""},
      {"a discount only", [](TCobr& c) { c.Fat.vDesc = Currency::Parse("1"); },
       "<cobr><fat><vDesc>1.00</vDesc></fat></cobr>"},
      {"an instalment only",
       [](TCobr& c) {
         TDupCollectionItem& d = c.Dup.Add();
         d.nDup = "1";
         d.dVenc = At(2012, 6, 1);
       },
       "<cobr><dup><nDup>1</nDup><dVenc>2012-06-01</dVenc></dup></cobr>"},
  };
  for (const Row& row : rows) {
    Doc d;
    row.set(d.cte.cobr);
    d.w.WriteCobr();
    EXPECT_EQ(d.Xml(), row.xml) << row.name;
  }
}

// ---- Modals ----

TEST(CTeWNormTest, RoadVehiclesAndDriversOnlyWithFullLoad) {
  // With lota ltNao the vehicles and drivers are dropped while the seals stay; with ltSim both are
  // written around lacRodo. lota is written as the enum's integer value through std::to_string.
  for (const TmorvLotacao lota : {ltNao, ltSim}) {
    Doc d;
    TRodo& r = d.cte.Rodo;
    // The registration contains letters, a space and a dash; the expected RNTRC is 12345678, its
    // digits only.
    r.RNTRC = "RNTRC 1234-5678";
    r.dPrev = At(2012, 5, 14);
    r.Lota = lota;
    TVeicCollectionItem& v = r.veic.Add();
    v.RENAVAM = "123456789";
    v.placa = "ABC1234";
    v.tpRod = trCavaloMecanico;
    v.tpCar = tcSider;
    v.UF = "PR";
    r.Lacres.Add().nLacre = "L1";
    TMotoCollectionItem& m = r.moto.Add();
    m.xNome = "MOTORISTA";
    m.CPF = "11144477735";
    d.w.WriteRodo();
    // Fields left unset print as defaults: tara, capKG, capM3 and tpVeic as 0, and tpProp as P.
    // trCavaloMecanico maps to 03 and tcSider to 05.
    const std::string vehicle =
        "<veic><RENAVAM>123456789</RENAVAM><placa>ABC1234</placa><tara>0</tara><capKG>0</capKG><capM3>0</capM3>"
        "<tpProp>P</tpProp><tpVeic>0</tpVeic><tpRod>03</tpRod><tpCar>05</tpCar><UF>PR</UF></veic>";
    const std::string driver = "<moto><xNome>MOTORISTA</xNome><CPF>11144477735</CPF></moto>";
    EXPECT_EQ(d.Xml(), "<rodo><RNTRC>12345678</RNTRC><dPrev>2012-05-14</dPrev><lota>" + std::to_string(lota) +
                           "</lota>" + (lota == ltSim ? vehicle : "") + "<lacRodo><nLacre>L1</nLacre></lacRodo>" +
                           (lota == ltSim ? driver : "") + "</rodo>");
  }
}

// In the cargo test, " ISENTO " on emiDocAnt is written as ISENTO. Here the owner's IE with the
// same value is written empty and raises the no-value alert #37. The owner's CPF and RNTRC come
// out as given, and tpOutros is written as 2.
TEST(CTeWNormTest, ExemptWordTrimmedForPriorDocumentsButNotForVehicleOwners) {
  Doc d;
  d.cte.Rodo.Lota = ltSim;
  TVeicCollectionItem& v = d.cte.Rodo.veic.Add();
  v.RENAVAM = "123456789";
  v.placa = "ABC1234";
  v.UF = "SP";
  v.Prop.CNPJCPF = "52998224725";
  v.Prop.RNTRC = "12345678";
  v.Prop.xNome = "DONO";
  v.Prop.IE = " ISENTO ";
  v.Prop.UF = "SP";
  v.Prop.tpProp = tpOutros;
  d.w.WriteVeic();
  const std::string& xml = d.Xml();
  // Only the prop fragment is searched for, so the rest of the veic output does not affect this
  // check.
  EXPECT_NE(xml.find("<prop><CPF>52998224725</CPF><RNTRC>12345678</RNTRC><xNome>DONO</xNome><IE/><UF>SP</UF>"
                     "<tpProp>2</tpProp></prop>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{Alert("<veic><prop>", "#37", "IE", "Inscrição Estadual",
                                                         "Nenhum valor informado")});
}

TEST(CTeWNormTest, AirNatureOfCargoOnlyWhenGiven) {
  // A zero cInfManu omits natCarga entirely, while 3 writes it. vTar prints 0.00 although it was
  // never set.
  for (const int handling : {0, 3}) {
    Doc d;
    d.cte.Aereo.dPrev = At(2012, 5, 11);
    d.cte.Aereo.tarifa.CL = "M";
    d.cte.Aereo.natCarga.cInfManu = handling;
    d.w.WriteAereo();
    EXPECT_EQ(d.Xml(), "<aereo><dPrev>2012-05-11</dPrev><tarifa><CL>M</CL><vTar>0.00</vTar></tarifa>" +
                           std::string(handling ? "<natCarga><cInfManu>3</cInfManu></natCarga>" : "") + "</aereo>");
  }
}

// The partner has no state registration, and the expected output has no IE element and no alert.
// The group ends with its own closing tag after enderFerro.
TEST(CTeWNormTest, RailPartnerWithoutRegistrationClosesUnderItsOwnName) {
  Doc d;
  TferroSub& env = d.cte.Ferrov.ferroEnv;
  env.CNPJ = "34028316000103";
  env.xNome = "FERROVIA";
  env.EnderFerro.xLgr = "RUA";
  env.EnderFerro.cMun = 3509502;
  env.EnderFerro.xMun = "CAMPINAS";
  env.EnderFerro.UF = "SP";
  d.w.WriteFerroEnv();
  EXPECT_EQ(d.Xml(),
            "<ferroEnv><CNPJ>34028316000103</CNPJ><xNome>FERROVIA</xNome><enderFerro><xLgr>RUA</xLgr>"
            "<cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF></enderFerro></ferroEnv>");
  EXPECT_EQ(Alerts(d.w), std::vector<std::string>{});
}

// ---- Substitute, complementary and annulment ----

TEST(CTeWNormTest, SubstitutionReferences) {
  // Three distinct keys from the support helper; b differs from a and c in its first argument, and
  // each row uses them as references.
  const std::string a = KeyDigits(57, 1), b = KeyDigits(55, 2), c = KeyDigits(57, 3);
  struct Row {
    const char* name;
    std::function<void(TinfCTeSub&)> set;
    std::string xml;
  };
  // The rows show the precedence inside infCteSub. Without chCte nothing is written. Within
  // tomaICMS, refNFe wins over refNF, which wins over refCte. A refCteAnu in tomaNaoICMS replaces
  // tomaICMS altogether. Every row must also raise no alert.
  const Row rows[] = {
      {"no key: nothing, whatever the references", [&](TinfCTeSub& s) { s.tomaICMS.refNFe = b; }, ""},
      {"an NF-e wins over a paper document",
       [&](TinfCTeSub& s) {
         s.chCte = a;
         s.tomaICMS.refNFe = b;
         s.tomaICMS.refNF.CNPJ = "11444777000161";
       },
       "<infCteSub><chCte>" + a + "</chCte><tomaICMS><refNFe>" + b + "</refNFe></tomaICMS></infCteSub>"},
      {"a paper document",
       [&](TinfCTeSub& s) {
         s.chCte = a;
         s.tomaICMS.refNF.CNPJ = "11444777000161";
         // modelo is written under the element name mod.
         s.tomaICMS.refNF.modelo = "01";
         s.tomaICMS.refNF.serie = 1;
         s.tomaICMS.refNF.nro = 10;
         s.tomaICMS.refNF.valor = Currency::Parse("5");
         s.tomaICMS.refNF.dEmi = At(2012, 5, 1);
         s.tomaICMS.refCte = c;
       },
       "<infCteSub><chCte>" + a + "</chCte><tomaICMS><refNF><CNPJ>11444777000161</CNPJ><mod>01</mod><serie>1</serie>"
       "<nro>10</nro><valor>5.00</valor><dEmi>2012-05-01</dEmi></refNF></tomaICMS></infCteSub>"},
      {"a CT-e", [&](TinfCTeSub& s) { s.chCte = a; s.tomaICMS.refCte = c; },
       "<infCteSub><chCte>" + a + "</chCte><tomaICMS><refCte>" + c + "</refCte></tomaICMS></infCteSub>"},
      {"a taker outside ICMS",
       [&](TinfCTeSub& s) {
         s.chCte = a;
         s.tomaICMS.refNFe = b;
         s.tomaNaoICMS.refCteAnu = c;
       },
       "<infCteSub><chCte>" + a + "</chCte><tomaNaoICMS><refCteAnu>" + c + "</refCteAnu></tomaNaoICMS></infCteSub>"},
  };
  for (const Row& row : rows) {
    Doc d;
    row.set(d.cte.infCTeSub);
    d.w.WriteInfCteSub();
    EXPECT_EQ(d.Xml(), row.xml) << row.name;
    EXPECT_EQ(Alerts(d.w), std::vector<std::string>{}) << row.name;
  }
}

TEST(CTeWNormTest, ComplementOnlyInAComplementaryDocumentAndEveryItemWritten) {
  // A normal document writes no infCteComp even with two items filled; a complementary one writes
  // both.
  for (const TmorvTipoCTe type : {tcNormal, tcComplemento}) {
    Doc d;
    d.cte.Ide.tpCTe = type;
    for (const int n : {1, 2}) {
      TinfCTeCompCollectionItem& item = d.cte.InfCTeComp.Add();
      item.Chave = KeyDigits(57, n);
      item.vPresComp.vTPrest = Currency::Parse("10");
      TcompCompCollectionItem& comp = item.vPresComp.compComp.Add();
      // The second component has an empty name, and the expected second item has no compComp at
      // all, even though its vComp is 10.
      comp.xNome = n == 1 ? "EXTRA" : "";
      comp.vComp = Currency::Parse("10");
      // CST 41 selects the ICMS45 group under ICMSComp.
      item.impComp.ICMSComp.SituTrib = cst41;
      item.impComp.ICMSComp.ICMS45.CST = cst41;
    }
    d.w.WriteInfCteComp();
    if (type == tcNormal) {
      EXPECT_EQ(d.Xml(), "");
      continue;
    }
    const auto item = [](int n, const std::string& components) {
      return "<infCteComp><chave>" + KeyDigits(57, n) + "</chave><vPresComp><vTPrest>10.00</vTPrest>" + components +
             "</vPresComp><impComp><ICMSComp><ICMS45><CST>41</CST></ICMS45></ICMSComp></impComp></infCteComp>";
    };
    EXPECT_EQ(d.Xml(), item(1, "<compComp><xNome>EXTRA</xNome><vComp>10.00</vComp></compComp>") + item(2, ""));
    // Two items against a limit of one: both are still written, then a single alert #355 with an
    // empty path names the limit 1.
    EXPECT_EQ(Alerts(d.w), std::vector<std::string>{Alert("", "#355", "infCteComp", "", ctewtest::kTooMany + "1")});
  }
}

TEST(CTeWNormTest, AnnulmentOnlyInAnAnnulmentDocument) {
  for (const TmorvTipoCTe type : {tcSubstituto, tcAnulacao}) {
    Doc d;
    d.cte.Ide.tpCTe = type;
    // Only the emission date is set, so the key is missing.
    d.cte.InfCTeAnuEnt.dEmi = At(2012, 5, 12);
    d.w.WriteInfCteAnu();
    // In an annulment document the empty key is still written as a self-closed chCte and raises
    // alert #400. A substitute document writes nothing and raises nothing.
    EXPECT_EQ(d.Xml(), type == tcAnulacao ? "<infCteAnu><chCte/><dEmi>2012-05-12</dEmi></infCteAnu>" : "");
    EXPECT_EQ(Alerts(d.w), type == tcAnulacao ? std::vector<std::string>{Alert("<infCteAnu>", "#400", "chCte",
                                                                               "Chave do CTe",
                                                                               "Nenhum valor informado")}
                                              : std::vector<std::string>{});
  }
}

// ---- Occurrence limits ----

// One item more than the layout allows: every item is written, then one alert names the limit.
TEST(CTeWNormTest, RepeatedGroupsOverTheirLimit) {
  // One row per repeated group. tag is both the element counted in the output and the field named
  // in the alert, limit is the allowed count, fill builds the items, and write calls the writer
  // under test. path, id and description are the other parts of the expected alert.
  struct Row {
    const char* tag;
    int limit;
    const char* written;  // how the limit is written in the alert
    // Nested groups are filled through a single parent Add, so the parent holds one item and only
    // the child count varies.
    std::function<void(TCTe&, int)> fill;
    std::function<void(TCTeW&)> write;
    std::string path, id, description;
  };
  // The second infNF and infNFe rows reuse the tags of the sender rows but go through WriteAquav,
  // so they differ in path and id. idDocAnt's limit 2 appears as 02 in the alert, which the
  // written field captures.
  const Row rows[] = {
      {"pass", 990, "990", [](TCTe& c, int n) { AddItems(c.Compl.fluxo.pass, n); }, [](TCTeW& w) { w.WriteFluxo(); },
       "<fluxo>", "#065", ""},
      {"ObsCont", 10, "10", [](TCTe& c, int n) { AddItems(c.Compl.ObsCont, n); }, [](TCTeW& w) { w.WriteObsCont(); },
       "", "#091", "Obs do Contribuinte"},
      {"ObsFisco", 10, "10", [](TCTe& c, int n) { AddItems(c.Compl.ObsFisco, n); }, [](TCTeW& w) { w.WriteObsFisco(); },
       "", "#094", "Obs ao Fisco"},
      {"infNF", 990, "990", [](TCTe& c, int n) { AddItems(c.Rem.infNF, n); }, [](TCTeW& w) { w.WriteInfNF(); }, "",
       "#131", "Informações da Nota Fiscal"},
      {"infNFe", 990, "990", [](TCTe& c, int n) { AddItems(c.Rem.infNFe, n); }, [](TCTeW& w) { w.WriteInfNFe(); }, "",
       "#158", "Informações da Nota Fiscal Eletrônica"},
      {"infOutros", 990, "990", [](TCTe& c, int n) { AddItems(c.Rem.infOutros, n); },
       [](TCTeW& w) { w.WriteInfOutros(); }, "", "#161", "informações dos demais documentos"},
      {"infQ", 990, "990", [](TCTe& c, int n) { AddItems(c.infCarga.infQ, n); }, [](TCTeW& w) { w.WriteInfQ(); }, "",
       "#281", "Informações de quantidades da Carga"},
      {"contQt", 990, "990", [](TCTe& c, int n) { AddItems(c.infCTeNorm.contQt, n); },
       [](TCTeW& w) { w.WriteContQt(); }, "", "#285", ""},
      {"lacContQt", 990, "990", [](TCTe& c, int n) { AddItems(c.infCTeNorm.contQt.Add().lacContQt, n); },
       [](TCTeW& w) { w.WriteContQt(); }, "<contQt>", "#287", ""},
      {"emiDocAnt", 990, "990", [](TCTe& c, int n) { AddItems(c.infCTeNorm.emiDocAnt, n); },
       [](TCTeW& w) { w.WriteDocAnt(); }, "<docAnt>", "#291", ""},
      {"idDocAnt", 2, "02", [](TCTe& c, int n) { AddItems(c.infCTeNorm.emiDocAnt.Add().idDocAnt, n); },
       [](TCTeW& w) { w.WriteDocAnt(); }, "<docAnt><emiDocAnt>", "#297", ""},
      {"idDocAntPap", 990, "990",
       [](TCTe& c, int n) { AddItems(c.infCTeNorm.emiDocAnt.Add().idDocAnt.Add().idDocAntPap, n); },
       [](TCTeW& w) { w.WriteDocAnt(); }, "<docAnt><emiDocAnt><idDocAnt>", "#298", ""},
      {"idDocAntEle", 990, "990",
       [](TCTe& c, int n) { AddItems(c.infCTeNorm.emiDocAnt.Add().idDocAnt.Add().idDocAntEle, n); },
       [](TCTeW& w) { w.WriteDocAnt(); }, "<docAnt><emiDocAnt><idDocAnt>", "#304", ""},
      {"seg", 990, "990", [](TCTe& c, int n) { AddItems(c.infSeg, n); }, [](TCTeW& w) { w.WriteSeg(); }, "", "#306",
       "Informações de seguro da carga"},
      {"occ", 10, "10", [](TCTe& c, int n) { AddItems(c.Rodo.Occ, n); }, [](TCTeW& w) { w.WriteOcc(); }, "", "#06", ""},
      {"valePed", 990, "990", [](TCTe& c, int n) { AddItems(c.Rodo.valePed, n); }, [](TCTeW& w) { w.WriteValePed(); },
       "", "#16", ""},
      {"veic", 4, "4", [](TCTe& c, int n) { AddItems(c.Rodo.veic, n); }, [](TCTeW& w) { w.WriteVeic(); }, "", "#20",
       ""},
      {"lacRodo", 990, "990", [](TCTe& c, int n) { AddItems(c.Rodo.Lacres, n); }, [](TCTeW& w) { w.WriteLacRodo(); },
       "", "#40", "Grupo de lacres"},
      {"moto", 990, "990", [](TCTe& c, int n) { AddItems(c.Rodo.moto, n); }, [](TCTeW& w) { w.WriteMoto(); }, "",
       "#42", "Informações do(s) Motorista(s)"},
      {"balsa", 3, "3", [](TCTe& c, int n) { AddItems(c.Aquav.balsa, n); }, [](TCTeW& w) { w.WriteAquav(); },
       "<aquav>", "#07", ""},
      {"detCont", 990, "990", [](TCTe& c, int n) { AddItems(c.Aquav.detCont, n); }, [](TCTeW& w) { w.WriteAquav(); },
       "<aquav>", "#16", ""},
      {"lacre", 3, "3", [](TCTe& c, int n) { AddItems(c.Aquav.detCont.Add().Lacre, n); },
       [](TCTeW& w) { w.WriteAquav(); }, "<aquav><detCont>", "#18", ""},
      {"infNF", 990, "990", [](TCTe& c, int n) { AddItems(c.Aquav.detCont.Add().infNFCont, n); },
       [](TCTeW& w) { w.WriteAquav(); }, "<aquav><detCont><infDoc>", "#21", ""},
      {"infNFe", 990, "990", [](TCTe& c, int n) { AddItems(c.Aquav.detCont.Add().infNFeCont, n); },
       [](TCTeW& w) { w.WriteAquav(); }, "<aquav><detCont><infDoc>", "#25", ""},
      {"detVag", 990, "990", [](TCTe& c, int n) { AddItems(c.Ferrov.detVag, n); }, [](TCTeW& w) { w.WriteDetVag(); },
       "", "#23", ""},
      {"lacDetVag", 990, "990", [](TCTe& c, int n) { AddItems(c.Ferrov.detVag.Add().lacDetVag, n); },
       [](TCTeW& w) { w.WriteDetVag(); }, "<detVag>", "#29", ""},
      {"contVag", 990, "990", [](TCTe& c, int n) { AddItems(c.Ferrov.detVag.Add().contVag, n); },
       [](TCTeW& w) { w.WriteDetVag(); }, "<detVag>", "#31", ""},
      {"ratNF", 990, "990", [](TCTe& c, int n) { AddItems(c.Ferrov.detVag.Add().ratNF, n); },
       [](TCTeW& w) { w.WriteDetVag(); }, "<detVag><ratVag>", "#35", ""},
      {"ratNFe", 990, "990", [](TCTe& c, int n) { AddItems(c.Ferrov.detVag.Add().ratNFe, n); },
       [](TCTeW& w) { w.WriteDetVag(); }, "<detVag><ratVag>", "#39", ""},
      {"peri", 990, "990", [](TCTe& c, int n) { AddItems(c.peri, n); }, [](TCTeW& w) { w.WritePeri(); }, "", "#315",
       ""},
      {"veicNovos", 990, "990", [](TCTe& c, int n) { AddItems(c.veicNovos, n); }, [](TCTeW& w) { w.WriteVeicNovos(); },
       "", "#323", ""},
  };
  for (const Row& row : rows) {
    // Each group is tried exactly at its limit and one above it. For example, veic with 4 items
    // expects four </veic> and no limit alert, and with 5 items expects five and one alert ending
    // in the limit 4.
    for (const int count : {row.limit, row.limit + 1}) {
      Doc d;
      row.fill(d.cte, count);
      row.write(d.w);
      // Items over the limit are still written, so the closing-tag count must equal count.
      EXPECT_EQ(Count(d.Xml(), "</" + std::string(row.tag) + ">"), static_cast<std::size_t>(count)) << row.tag;
      std::vector<std::string> limitAlerts;
      // Only limit alerts are kept, since the blank items may raise other alerts for their empty
      // fields.
      for (const std::string& line : Alerts(d.w))
        if (line.find(ctewtest::kTooMany) != std::string::npos) limitAlerts.push_back(line);
      // At the limit the list must be empty; above it exactly one alert must appear.
      EXPECT_EQ(limitAlerts, count > row.limit ? std::vector<std::string>{Alert(row.path, row.id, row.tag,
                                                                               row.description,
                                                                               ctewtest::kTooMany + row.written)}
                                               : std::vector<std::string>{})
          << row.tag << " " << count;
    }
  }
}

}  // namespace
