/*
 * Exercises the CT-e XML writer TCTeW against a road document built in memory. Each test compares
 * the whole generated text with an expected string built from a body constant, a signature
 * template and an optional protocol wrapper. Most tests are tables of rows: each row builds a
 * fresh TCTe, fills or spoils one part, runs GenerateXml or a single group writer on a new TCTeW,
 * and compares Gerador.ArquivoFormatoXML and the alert list. The writer works on the model it was
 * given and writes results back into it (Id, cDV, cCT, signature URI), so tests read results from
 * both.
 */
#include "cte/CTeW.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/AccessKey.h"
#include "foundation/Exceptions.h"
#include "foundation/Util.h"
#include "tests/support/SchemaValidation.h"

using namespace morvCTe;
using namespace kivConversao;
using morvCTeW::TCTeW;

namespace {

// Folder of the municipality list files. It must end with its delimiter: the lookup row that drops
// the trailing slash gets no name back.
const std::string kDataFolder = std::string(ZEMO_TEST_DATA) + "/cte/municipios/";
const std::string kNs = "http://www.portalfiscal.inf.br/cte";
const std::string kCanon = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Copies the writer's alert list into a vector so whole lists compare with EXPECT_EQ; an empty
// vector means the run raised no alert.
std::vector<std::string> Alerts(const TCTeW& w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.Gerador.ListaDeAlertas.Count(); ++i) out.push_back(w.Gerador.ListaDeAlertas[i]);
  return out;
}

// Date plus time of day. At(2012, 5, 12) is midnight and is written as 2012-05-12 in dPrev, while
// At(2012, 5, 10, 14, 30, 0) is written as 2012-05-10T14:30:00 in dhEmi.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, 0);
}

// The message of the conversion error a call raises.
std::string ConvertErrorOf(const std::function<void()>& call) {
  // Only EConvertError is caught, so any other exception reaches the test. A call that returns
  // normally yields the marker text, which makes a missing error show up as a mismatch against the
  // expected message.
  try {
    call();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "(no error)";
}

// Fills the fields every address group shares, for any address type with these members. District
// and state are fixed, so rows that need other values overwrite them afterwards.
template <class Address>
void FillAddress(Address& a, std::string_view street, std::string_view number, int cMun, std::string_view xMun,
                 int cep) {
  a.xLgr = street;
  a.nro = number;
  a.xBairro = "CENTRO";
  a.cMun = cMun;
  a.xMun = xMun;
  a.CEP = cep;
  a.UF = "SP";
}

// A small road CT-e from Sao Paulo to Campinas, with every group a road document needs.
std::unique_ptr<TCTe> RoadCTe() {
  // The expected text in kRoadBody depends on each value set here. nro 5 becomes 005, CEP 1001000
  // becomes 01001000 and the telephone keeps only its digits. Because tpAmb is homologation, the
  // sender and recipient names are replaced by the homologation placeholder.
  auto cte = std::make_unique<TCTe>();
  TIde& ide = cte->Ide;
  ide.cUF = 35;
  ide.cCT = 12345678;
  ide.CFOP = 5353;
  ide.natOp = "PRESTACAO DE SERVICO DE TRANSPORTE";
  ide.forPag = fpAPagar;
  ide.modelo = "57";
  ide.serie = 1;
  ide.nCT = 1234;
  ide.dhEmi = At(2012, 5, 10, 14, 30, 0);
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taHomologacao;
  ide.tpCTe = tcNormal;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "1.0";
  ide.cMunEnv = 3550308;
  ide.xMunEnv = "SAO PAULO";
  ide.UFEnv = "SP";
  ide.modal = mdRodoviario;
  ide.tpServ = tsNormal;
  ide.cMunIni = 3550308;
  ide.xMunIni = "SAO PAULO";
  ide.UFIni = "SP";
  ide.cMunFim = 3509502;
  ide.xMunFim = "CAMPINAS";
  ide.UFFim = "SP";
  ide.retira = rtNao;
  ide.toma03.Toma = tmRemetente;
  cte->Compl.xObs = "Entrega em horario comercial";

  cte->Emit.CNPJ = "11222333000181";
  cte->Emit.IE = "110042490114";
  cte->Emit.xNome = "TRANSPORTES EXEMPLO LTDA";
  FillAddress(cte->Emit.enderEmit, "RUA DAS FLORES", "5", 3550308, "SAO PAULO", 1001000);
  cte->Emit.enderEmit.fone = "(11) 3333-4444";

  cte->Rem.CNPJCPF = "11444777000161";
  cte->Rem.IE = "ISENTO";
  cte->Rem.xNome = "COMERCIO REMETENTE LTDA";
  FillAddress(cte->Rem.enderReme, "AVENIDA PAULISTA", "1000", 3550308, "SAO PAULO", 1310100);
  cte->Rem.enderReme.cPais = 1058;
  cte->Rem.enderReme.xPais = "BRASIL";
  // This is the key the check test accepts; with its last digit changed to 1, CheckAccessKey
  // raises an alert.
  cte->Rem.infNFe.Add().chave = "35120511444777000161550010000000011000000010";

  cte->Dest.CNPJCPF = "11144477735";
  cte->Dest.xNome = "MARIA DA SILVA";
  FillAddress(cte->Dest.enderDest, "RUA BARAO DE JAGUARA", "12", 3509502, "CAMPINAS", 13015000);
  cte->Dest.enderDest.cPais = 1058;
  cte->Dest.enderDest.xPais = "BRASIL";

  // vTPrest, vRec and the single component all equal 150.00; the ICMS of 18.00 is 12.00 percent of
  // the base 150.00.
  cte->vPrest.vTPrest = Currency::Parse("150.00");
  cte->vPrest.vRec = Currency::Parse("150.00");
  TCompCollectionItem& comp = cte->vPrest.comp.Add();
  comp.xNome = "FRETE PESO";
  comp.vComp = Currency::Parse("150.00");
  cte->Imp.ICMS.SituTrib = cst00;
  cte->Imp.ICMS.ICMS00.CST = cst00;
  cte->Imp.ICMS.ICMS00.vBC = Currency::Parse("150.00");
  cte->Imp.ICMS.ICMS00.pICMS = Currency::Parse("12.00");
  cte->Imp.ICMS.ICMS00.vICMS = Currency::Parse("18.00");

  cte->infCarga.vCarga = Currency::Parse("5000.00");
  cte->infCarga.proPred = "ELETRONICOS";
  TInfQCollectionItem& q = cte->infCarga.infQ.Add();
  q.cUnid = uKG;
  q.tpMed = "PESO BRUTO";
  // Written with four decimals, as 120.5000.
  q.qCarga = Currency::Parse("120.5");
  cte->Rodo.RNTRC = "12345678";
  cte->Rodo.dPrev = At(2012, 5, 12);
  cte->Rodo.Lota = ltNao;

  // All three signature values are set, so under the default option taSomenteSeAssinada the
  // Signature element is written.
  cte->signature.DigestValue = "ZGlnZXN0";
  cte->signature.SignatureValue = "c2lnbmF0dXJl";
  cte->signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  return cte;
}

// Filling procCTe makes GenerateXml wrap the CTe in cteProc and append protCTe. chCTe matches
// kRoadKey, the key the writer derives from RoadCTe.
void AddProtocol(TCTe& cte) {
  cte.procCTe.tpAmb = taHomologacao;
  cte.procCTe.verAplic = "SP-CTe-1.0";
  cte.procCTe.chCTe = "35120511222333000181570010000012341123456784";
  cte.procCTe.dhRecbto = At(2012, 5, 10, 14, 35, 12);
  cte.procCTe.nProt = "135120000012345";
  cte.procCTe.digVal = "ZGlnZXN0";
  cte.procCTe.cStat = 100;
  cte.procCTe.xMotivo = "Autorizado o uso do CT-e";
}

// Key the writer derives for the unchanged RoadCTe. It ends with the numeric code 12345678 and the
// check digit 4, and the digit just before the code changes with the emission form.
const std::string kRoadKey = "35120511222333000181570010000012341123456784";

// Expected Signature element. The Reference URI points at the infCte Id (CTe plus the key), and
// the three values match those set in RoadCTe.
std::string SignatureOf(const std::string& key) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"" + kCanon + "\" />"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
         "<Reference URI=\"#CTe" + key + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
         "<Transform Algorithm=\"" + kCanon + "\" />"
         "</Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
         "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo>"
         "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhdGU=</X509Certificate></X509Data></KeyInfo>"
         "</Signature>";
}

// What the writer puts inside infCte for the road CT-e above.
const std::string kRoadBody =
    "<ide><cUF>35</cUF><cCT>12345678</cCT><CFOP>5353</CFOP><natOp>PRESTACAO DE SERVICO DE TRANSPORTE</natOp><forPag>1</forPag><mod>57</mod><serie>1</serie><nCT>1234</nCT><dhEmi>2012-05-10T14:30:00</dhEmi><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>4</cDV><tpAmb>2</tpAmb><tpCTe>0</tpCTe><procEmi>0</procEmi><verProc>1.0</verProc><cMunEnv>3550308</cMunEnv><xMunEnv>SAO PAULO</xMunEnv><UFEnv>SP</UFEnv><modal>01</modal><tpServ>0</tpServ><cMunIni>3550308</cMunIni><xMunIni>SAO PAULO</xMunIni><UFIni>SP</UFIni><cMunFim>3509502</cMunFim><xMunFim>CAMPINAS</xMunFim><UFFim>SP</UFFim><retira>1</retira><toma03><toma>0</toma></toma03></ide>"
    "<compl><Entrega><semData><tpPer>0</tpPer></semData><semHora><tpHor>0</tpHor></semHora></Entrega><xObs>Entrega em horario comercial</xObs></compl>"
    "<emit><CNPJ>11222333000181</CNPJ><IE>110042490114</IE><xNome>TRANSPORTES EXEMPLO LTDA</xNome><enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>005</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>01001000</CEP><UF>SP</UF><fone>1133334444</fone></enderEmit></emit>"
    "<rem><CNPJ>11444777000161</CNPJ><IE>ISENTO</IE><xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderReme><xLgr>AVENIDA PAULISTA</xLgr><nro>1000</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>01310100</CEP><UF>SP</UF><cPais>1058</cPais><xPais>BRASIL</xPais></enderReme><infNFe><chave>35120511444777000161550010000000011000000010</chave></infNFe></rem>"
    "<dest><CPF>11144477735</CPF><xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>RUA BARAO DE JAGUARA</xLgr><nro>012</nro><xBairro>CENTRO</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><CEP>13015000</CEP><UF>SP</UF><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest></dest>"
    "<vPrest><vTPrest>150.00</vTPrest><vRec>150.00</vRec><Comp><xNome>FRETE PESO</xNome><vComp>150.00</vComp></Comp></vPrest>"
    "<imp><ICMS><ICMS00><CST>00</CST><vBC>150.00</vBC><pICMS>12.00</pICMS><vICMS>18.00</vICMS></ICMS00></ICMS></imp>"
    "<infCTeNorm><infCarga><vCarga>5000.00</vCarga><proPred>ELETRONICOS</proPred><infQ><cUnid>01</cUnid><tpMed>PESO BRUTO</tpMed><qCarga>120.5000</qCarga></infQ></infCarga><infModal versaoModal=\"1.04\"><rodo><RNTRC>12345678</RNTRC><dPrev>2012-05-12</dPrev><lota>0</lota></rodo></infModal></infCTeNorm>";

// Expected CTe element without the XML declaration: infCte carries the version and Id attributes
// around kRoadBody, and the signature follows it. The protocol test embeds this same text inside
// cteProc.
std::string RoadCTeText(const std::string& key) {
  return "<CTe xmlns=\"" + kNs + "\"><infCte versao=\"1.04\" Id=\"CTe" + key + "\">" + kRoadBody + "</infCte>" +
         SignatureOf(key) + "</CTe>";
}

// Every whole-document run starts with this declaration, with nothing between it and the root
// element.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// ---- Access key and Id ----

TEST(CTeWTest, KeyIdCheckDigitAndNumericCodeAreStoredInTheModel) {
  // Each row gives the inputs, then the key, check digit and cCT the writer must store back in the
  // model.
  struct Row {
    const char* name;
    int cCT;
    TkivTipoEmissao tpEmis;
    std::string key;  // digits
    int cDV, storedCCT;
  };
  // cCT -2 asks for a zero code, so the key holds 00000000, the model keeps 0 and the check digit
  // becomes 6. teFSDA puts 5 instead of 1 before the code, which moves the check digit from 4 to
  // 7.
  const Row rows[] = {
      {"given code", 12345678, teNormal, kRoadKey, 4, 12345678},
      {"code 0 on request", -2, teNormal, "35120511222333000181570010000012341000000006", 6, 0},
      {"emission form in the key", 12345678, teFSDA, "35120511222333000181570010000012345123456787", 7, 12345678},
  };
  // A fresh model per row, since GenerateXml writes the Id, cDV and cCT back into it.
  for (const Row& row : rows) {
    auto cte = RoadCTe();
    cte->Ide.cCT = row.cCT;
    cte->Ide.tpEmis = row.tpEmis;
    TCTeW writer(*cte);
    writer.GenerateXml();
    EXPECT_EQ(cte->infCTe.ID, "CTe" + row.key) << row.name;
    EXPECT_EQ(cte->Ide.cDV, row.cDV) << row.name;
    EXPECT_EQ(cte->Ide.cCT, row.storedCCT) << row.name;
    // The Id stored in the model is the same one written into the infCte attribute.
    EXPECT_NE(writer.Gerador.ArquivoFormatoXML.find("Id=\"CTe" + row.key + "\""), std::string::npos) << row.name;
  }
}

TEST(CTeWTest, DrawnNumericCodeIsKeptForTheNextGeneration) {
  int draws = 0;
  // The injected source counts its calls: the first draw returns 87654321 and any later draw
  // 11111111, so a second draw would change the key and be caught.
  kivAuxiliar::ScopedNumericCodeSource source([&](int) { return ++draws == 1 ? 87654321 : 11111111; });
  auto cte = RoadCTe();
  cte->Ide.cCT = 0;
  TCTeW writer(*cte);
  writer.GenerateXml();
  const std::string first = cte->infCTe.ID;
  // 47 characters: the CTe prefix plus 44 key digits. The numeric code starts 35 digits into the
  // key, after the three-character prefix.
  ASSERT_EQ(first.size(), 47u);
  EXPECT_TRUE(kivAuxiliar::ValidateAccessKey(first));
  EXPECT_EQ(first.substr(3 + 35, 8), "87654321");
  EXPECT_EQ(cte->Ide.cCT, 87654321);
  EXPECT_EQ(cte->Ide.cDV, first.back() - '0');
  // A second run on the same model finds cCT already set and must not draw again, so the Id
  // repeats and the counter stays at 1.
  writer.GenerateXml();
  EXPECT_EQ(cte->infCTe.ID, first);
  EXPECT_EQ(draws, 1);
}

TEST(CTeWTest, KeyThatCannotBeBuiltRaisesAndLeavesNoDocument) {
  struct Row {
    const char* name;
    std::function<void(TCTe&)> spoil;
    std::string error;
    std::vector<std::string> alerts;
  };
  // Only the negative numeric fields also add this alert; the two model rows raise with an empty
  // alert list.
  const std::string keyAlert = "TAG: ID:#001/infCte(Chave da NFe) - Erro ao gerar a chave da NFe!.";
  const Row rows[] = {
      {"negative series", [](TCTe& c) { c.Ide.serie = -1; },
       "Não foi possível gerar a chave de acesso do CT-e: a série (serie) -1 é inválida.", {keyAlert}},
      {"negative number", [](TCTe& c) { c.Ide.nCT = -5; },
       "Não foi possível gerar a chave de acesso do CT-e: o número (nCT) -5 é inválido.", {keyAlert}},
      {"negative state code", [](TCTe& c) { c.Ide.cUF = -35; },
       "Não foi possível gerar a chave de acesso do CT-e: o código da UF (cUF) -35 é inválido.", {keyAlert}},
      {"negative numeric code", [](TCTe& c) { c.Ide.cCT = -3; },
       "Não foi possível gerar a chave de acesso do CT-e: o código numérico (cCT) -3 é inválido.", {keyAlert}},
      {"model not a number", [](TCTe& c) { c.Ide.modelo = "5X"; },
       "Não foi possível gerar a chave de acesso do CT-e: o modelo (mod) \"5X\" não é um número.", {}},
      {"model missing", [](TCTe& c) { c.Ide.modelo = " "; },
       "Não foi possível gerar a chave de acesso do CT-e: o modelo (mod) não foi informado.", {}},
  };
  for (const Row& row : rows) {
    auto cte = RoadCTe();
    row.spoil(*cte);
    // Recorded after spoiling, to show that the failed run leaves cCT as it was.
    const int cCT = cte->Ide.cCT;
    // An earlier Id and earlier output are planted so the test can show that a failed run keeps
    // the Id but clears the output text.
    cte->infCTe.ID = "CTe-earlier";
    TCTeW writer(*cte);
    writer.Gerador.ArquivoFormatoXML = "<earlier/>";
    EXPECT_EQ(ConvertErrorOf([&] { writer.GenerateXml(); }), row.error) << row.name;
    EXPECT_EQ(Alerts(writer), row.alerts) << row.name;
    EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, "") << row.name;
    EXPECT_EQ(cte->infCTe.ID, "CTe-earlier") << row.name;
    EXPECT_EQ(cte->Ide.cCT, cCT) << row.name;
  }
}

TEST(CTeWTest, AlertsOfAnEarlierGenerationStayAndCount) {
  auto cte = RoadCTe();
  // A failed run's alert is not cleared when the same writer runs again. The second run writes the
  // full document but returns false, because its alert list still holds that one entry.
  cte->Ide.serie = -1;
  TCTeW writer(*cte);
  EXPECT_THROW(writer.GenerateXml(), EConvertError);
  cte->Ide.serie = 1;
  EXPECT_FALSE(writer.GenerateXml());
  EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, kDeclaration + RoadCTeText(kRoadKey));
  EXPECT_EQ(Alerts(writer).size(), 1u);
}

// ---- Whole documents ----

TEST(CTeWTest, RoadDocumentWithoutProtocol) {
  // Default options and the full RoadCTe give exactly the expected text with no alerts. The run
  // also leaves the tag path empty and the indent level back at zero.
  auto cte = RoadCTe();
  TCTeW writer(*cte);
  EXPECT_TRUE(writer.GenerateXml());
  EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, kDeclaration + RoadCTeText(kRoadKey));
  EXPECT_EQ(Alerts(writer), std::vector<std::string>{});
  // The attribute-carrying openings never entered the tag path, so nothing is left in it.
  EXPECT_EQ(writer.Gerador.CurrentTagPath, "");
  EXPECT_EQ(writer.Gerador.Opcoes.IndentLevel, 0);
}

TEST(CTeWTest, RoadDocumentWithProtocol) {
  auto cte = RoadCTe();
  AddProtocol(*cte);
  TCTeW writer(*cte);
  EXPECT_TRUE(writer.GenerateXml());
  // Expected root opening; the last check shows that it stays as the current tag path after the
  // run.
  const std::string proc = "cteProc versao=\"1.04\" xmlns=\"" + kNs + "\"";
  EXPECT_EQ(writer.Gerador.ArquivoFormatoXML,
            kDeclaration + "<" + proc + ">" + RoadCTeText(kRoadKey) +
                "<protCTe versao=\"1.04\"><infProt><tpAmb>2</tpAmb><verAplic>SP-CTe-1.0</verAplic>"
                "<chCTe>" + kRoadKey + "</chCTe><dhRecbto>2012-05-10T14:35:12</dhRecbto>"
                "<nProt>135120000012345</nProt><digVal>ZGlnZXN0</digVal><cStat>100</cStat>"
                "<xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></cteProc>");
  // The cteProc opening stands first in the path of every alert of the body.
  EXPECT_EQ(writer.Gerador.CurrentTagPath, "<" + proc + ">");
}

// Each special character in the protocol strings must come out as an entity: quote, apostrophe as
// &#39;, less-than, greater-than and ampersand.
TEST(CTeWTest, ProtocolValuesFromOutsideAreEscaped) {
  auto cte = RoadCTe();
  AddProtocol(*cte);
  cte->procCTe.verAplic = "SP\"1'";
  cte->procCTe.nProt = "1<2";
  cte->procCTe.digVal = "a>b";
  cte->procCTe.xMotivo = "Rejeicao: A & B <C>";
  TCTeW writer(*cte);
  writer.GenerateXml();
  const std::string& xml = writer.Gerador.ArquivoFormatoXML;
  for (const char* part : {"<verAplic>SP&quot;1&#39;</verAplic>", "<nProt>1&lt;2</nProt>", "<digVal>a&gt;b</digVal>",
                           "<xMotivo>Rejeicao: A &amp; B &lt;C&gt;</xMotivo>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
}

TEST(CTeWTest, SignatureElementFollowsTheOption) {
  // Which signature values stay set: None clears all three, OnlyDigest keeps just DigestValue, and
  // All keeps them all.
  enum Values { None, All, OnlyDigest };
  struct Row {
    TkivTagAssinatura option;
    Values values;
    bool written;
  };
  // In these rows taSempre writes the element with no values or with all of them, and taNunca
  // skips even a fully signed model. taSomenteSeAssinada needs all three values and
  // taSomenteParaNaoAssinada needs none, so a digest alone satisfies neither.
  const Row rows[] = {
      {taSempre, None, true},
      {taSempre, All, true},
      {taNunca, All, false},
      {taSomenteSeAssinada, All, true},
      {taSomenteSeAssinada, None, false},
      {taSomenteSeAssinada, OnlyDigest, false},
      {taSomenteParaNaoAssinada, None, true},
      {taSomenteParaNaoAssinada, OnlyDigest, false},
      {taSomenteParaNaoAssinada, All, false},
  };
  for (const Row& row : rows) {
    auto cte = RoadCTe();
    if (row.values != All) {
      cte->signature.SignatureValue.clear();
      cte->signature.X509Certificate.clear();
      if (row.values == None) cte->signature.DigestValue.clear();
    }
    TCTeW writer(*cte);
    writer.Opcoes.GerarTagAssinatura = row.option;
    writer.GenerateXml();
    const std::string& xml = writer.Gerador.ArquivoFormatoXML;
    const std::string where = std::to_string(row.option) + "/" + std::to_string(row.values);
    EXPECT_EQ(xml.find("<Signature ") != std::string::npos, row.written) << where;
    // The writer sets the signature URI to the key only when it writes the element; otherwise the
    // URI stays empty.
    EXPECT_EQ(cte->signature.URI, row.written ? kRoadKey : "") << where;
    if (row.written) {
      EXPECT_NE(xml.find("<Reference URI=\"#CTe" + kRoadKey + "\">"), std::string::npos) << where;
    }
  }
}

// The plain CTe is checked against the CTe schema, then the same model with a protocol against the
// cteProc schema.
TEST(CTeWTest, WholeDocumentsValidateAgainstTheOfficialSchemas) {
  auto cte = RoadCTe();
  TCTeW writer(*cte);
  ASSERT_TRUE(writer.GenerateXml());
  EXPECT_EQ(zemotest::SchemaErrors(writer.Gerador.ArquivoFormatoXML, "cte-1.04/cte_v1.04.xsd"),
            std::vector<std::string>{});

  AddProtocol(*cte);
  // A new writer starts with an empty alert list, whereas rerunning the first writer would keep
  // whatever alerts it already held.
  TCTeW procWriter(*cte);
  ASSERT_TRUE(procWriter.GenerateXml());
  EXPECT_EQ(zemotest::SchemaErrors(procWriter.Gerador.ArquivoFormatoXML, "cte-1.04/procCTe_v1.04.xsd"),
            std::vector<std::string>{});
}

// ---- Address groups ----

std::string FullAddressText(const std::string& tag, const std::string& body) { return "<" + tag + ">" + body + "</" + tag + ">"; }

// Each row writes one address group on an otherwise empty model, which checks the tag name, the
// element order and which optional parts appear.
TEST(CTeWTest, AddressGroups) {
  struct Row {
    const char* name;
    std::function<void(TCTe&)> fill;
    std::function<void(TCTeW&)> write;
    std::string expected;
  };
  // nro 7 is padded to 007 and CEP 1001000 to eight digits. Complement, country code and country
  // name appear because they are set.
  const std::string full =
      "<xLgr>RUA A</xLgr><nro>007</nro><xCpl>SALA 2</xCpl><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
      "<xMun>SAO PAULO</xMun><CEP>01001000</CEP><UF>SP</UF><cPais>1058</cPais><xPais>BRASIL</xPais>";
  auto fillFull = [](auto& a) {
    FillAddress(a, "RUA A", "7", 3550308, "SAO PAULO", 1001000);
    a.xCpl = "SALA 2";
    a.cPais = 1058;
    a.xPais = "BRASIL";
  };
  // The five party groups share one field layout and therefore one expected body; only the
  // enclosing tag differs.
  const Row rows[] = {
      {"taker", [&](TCTe& c) { fillFull(c.Ide.toma4.enderToma); }, [](TCTeW& w) { w.WriteEnderToma(); },
       FullAddressText("enderToma", full)},
      {"sender", [&](TCTe& c) { fillFull(c.Rem.enderReme); }, [](TCTeW& w) { w.WriteEnderReme(); },
       FullAddressText("enderReme", full)},
      {"shipper", [&](TCTe& c) { fillFull(c.Exped.enderExped); }, [](TCTeW& w) { w.WriteEnderExped(); },
       FullAddressText("enderExped", full)},
      {"receiver", [&](TCTe& c) { fillFull(c.Receb.enderReceb); }, [](TCTeW& w) { w.WriteEnderReceb(); },
       FullAddressText("enderReceb", full)},
      {"recipient", [&](TCTe& c) { fillFull(c.Dest.enderDest); }, [](TCTeW& w) { w.WriteEnderDest(); },
       FullAddressText("enderDest", full)},
      {"issuer: no country, the telephone's digits",
       [](TCTe& c) {
         // enderEmit has no country fields, and its telephone keeps only the digits.
         FillAddress(c.Emit.enderEmit, "RUA A", "12", 3550308, "SAO PAULO", 1001000);
         c.Emit.enderEmit.fone = "(11) 3333-4444";
       },
       [](TCTeW& w) { w.WriteEnderEmit(); },
       "<enderEmit><xLgr>RUA A</xLgr><nro>012</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
       "<xMun>SAO PAULO</xMun><CEP>01001000</CEP><UF>SP</UF><fone>1133334444</fone></enderEmit>"},
      {"railway: number and district optional",
       [](TCTe& c) {
         // An empty number, an emptied district and CEP 0 are all left out of enderFerro.
         FillAddress(c.Ferrov.ferroEnv.EnderFerro, "ESTRADA DE FERRO", "", 3509502, "CAMPINAS", 0);
         c.Ferrov.ferroEnv.EnderFerro.xBairro.clear();
       },
       [](TCTeW& w) { w.WriteEnderFerro(); },
       "<enderFerro><xLgr>ESTRADA DE FERRO</xLgr><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF></enderFerro>"},
      {"number kept as given without the adjustment",
       [&](TCTe& c) { fillFull(c.Rem.enderReme); c.Rem.enderReme.nro = " 7 "; },
       [](TCTeW& w) { w.Opcoes.AjustarTagNro = false; w.WriteEnderReme(); },
       FullAddressText("enderReme", rtl::StringReplace(full, "<nro>007</nro>", "<nro>7</nro>"))},
  };
  // A fresh empty model per row, so nothing from RoadCTe leaks into the group. In the last row
  // AjustarTagNro is off, so nro is not padded, yet the blanks around " 7 " are still dropped.
  for (const Row& row : rows) {
    auto cte = std::make_unique<TCTe>();
    row.fill(*cte);
    TCTeW writer(*cte);
    row.write(writer);
    EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, row.expected) << row.name;
    EXPECT_EQ(Alerts(writer), std::vector<std::string>{}) << row.name;
  }
}

TEST(CTeWTest, AddressCountryDecidesTheForeignPlaceholders) {
  struct Row {
    int cPais;
    std::string uf, xMun;
    int cMun;
    std::string expected;
    std::vector<std::string> alerts;
  };
  // A foreign country replaces the municipality code, name and state with 9999999, EXTERIOR and EX
  // and leaves out CEP. cPais 0 writes the Brazilian data and omits cPais. Brazil with state XX
  // and code 3509503 writes the values as given but flags both fields.
  const Row rows[] = {
      {1063, "", "", 0,
       "<enderReceb><xLgr>CALLE 1</xLgr><nro>010</nro><xBairro>CENTRO</xBairro><cMun>9999999</cMun>"
       "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1063</cPais></enderReceb>",
       {}},
      // An unset or unknown country is no reason to drop a Brazilian address.
      {0, "SP", "CAMPINAS", 3509502,
       "<enderReceb><xLgr>CALLE 1</xLgr><nro>010</nro><xBairro>CENTRO</xBairro><cMun>3509502</cMun>"
       "<xMun>CAMPINAS</xMun><UF>SP</UF></enderReceb>",
       {}},
      {1058, "XX", "CAMPINAS", 3509503,
       "<enderReceb><xLgr>CALLE 1</xLgr><nro>010</nro><xBairro>CENTRO</xBairro><cMun>3509503</cMun>"
       "<xMun>CAMPINAS</xMun><UF>XX</UF><cPais>1058</cPais></enderReceb>",
       {"TAG:<enderReceb> ID:#196/cMun(Código do Município) - Conteúdo inválido.",
        "TAG:<enderReceb> ID:#199/UF(Sigla da UF) - Conteúdo inválido."}},
  };
  for (const Row& row : rows) {
    auto cte = std::make_unique<TCTe>();
    TEnderReceb& a = cte->Receb.enderReceb;
    a.xLgr = "CALLE 1";
    a.nro = "10";
    a.xBairro = "CENTRO";
    a.cPais = row.cPais;
    a.UF = row.uf;
    a.xMun = row.xMun;
    a.cMun = row.cMun;
    TCTeW writer(*cte);
    writer.WriteEnderReceb();
    EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, row.expected) << row.cPais;
    EXPECT_EQ(Alerts(writer), row.alerts) << row.cPais;
  }

  // Here 1058, 0 and -1 count as not foreign, while 1063 and 1 count as foreign.
  const std::pair<int, bool> countries[] = {{1058, false}, {0, false}, {-1, false}, {1063, true}, {1, true}};
  for (const auto& [code, foreign] : countries) EXPECT_EQ(TCTeW::IsForeignCountry(code), foreign) << code;
}

TEST(CTeWTest, MunicipalityNamesFromTheListFiles) {
  struct Row {
    const char* name;
    bool normalise;
    std::string path;
    std::string uf;
    int code;
    std::string expected;
  };
  // DADO is the name passed in, so getting it back means the lookup found nothing or did not run.
  // An earlier line with a longer number containing the code is matched first, and separators
  // other than the expected one stay in the returned name.
  const Row rows[] = {
      {"name of the file replaces the given one", true, kDataFolder, "SP", 3509502, "CAMPINAS"},
      {"code absent from the file", true, kDataFolder, "SP", 3518800, "DADO"},
      {"an earlier longer number holding the code wins", true, kDataFolder, "SP", 3550308, "1 LINHA ANTERIOR"},
      {"a line holding only the code gives nothing, the next one does", true, kDataFolder, "SP", 3547809,
       "SANTO ANDRE"},
      {"other separators stay in the name", true, kDataFolder, "SP", 3548708, ";SAO BERNARDO DO CAMPO"},
      {"option off", false, kDataFolder, "SP", 3509502, "DADO"},
      {"no file for the state", true, kDataFolder, "RJ", 3509502, "DADO"},
      {"folder without its delimiter", true, kDataFolder.substr(0, kDataFolder.size() - 1), "SP", 3509502, "DADO"},
      {"foreign code reads no file", true, kDataFolder, "SP", 9999999, "DADO"},
  };
  for (const Row& row : rows) {
    TCTe cte;
    TCTeW writer(cte);
    writer.Opcoes.NormatizarMunicipios = row.normalise;
    writer.Opcoes.PathArquivoMunicipios = row.path;
    EXPECT_EQ(writer.LookupMunicipalityName("DADO", row.uf, row.code), row.expected) << row.name;
  }

  // In a group: the name of the file, whatever the model held.
  auto cte = std::make_unique<TCTe>();
  // The model's municipality name differs from the file's, and the group writes the name from the
  // file.
  FillAddress(cte->Dest.enderDest, "RUA B", "123", 3509502, "CAMPINAS DO SUL", 0);
  TCTeW writer(*cte);
  writer.Opcoes.NormatizarMunicipios = true;
  writer.Opcoes.PathArquivoMunicipios = kDataFolder;
  writer.WriteEnderDest();
  EXPECT_EQ(writer.Gerador.ArquivoFormatoXML,
            "<enderDest><xLgr>RUA B</xLgr><nro>123</nro><xBairro>CENTRO</xBairro><cMun>3509502</cMun>"
            "<xMun>CAMPINAS</xMun><UF>SP</UF></enderDest>");
}

// ---- Conventions of the group writers ----

TEST(CTeWTest, PartyNumberStateRegistrationAndName) {
  struct Row {
    const char* number;
    int country;
    std::string expected;
  };
  // Punctuation is stripped. 14 digits give CNPJ and 11 give CPF. Country 0 is treated as Brazil,
  // while a foreign country writes a zeroed CNPJ.
  const Row rows[] = {
      {"11.222.333/0001-81", 1058, "<CNPJ>11222333000181</CNPJ>"},
      {"111.444.777-35", 1058, "<CPF>11144477735</CPF>"},
      {"11222333000181", 0, "<CNPJ>11222333000181</CNPJ>"},  // unset country: Brazil
      {"11222333000181", 1063, "<CNPJ>00000000000000</CNPJ>"},
  };
  for (const Row& row : rows) {
    TCTe cte;
    TCTeW writer(cte);
    // #113 and #114 are the ids passed for alerts on the CNPJ and CPF tags; no row here raises
    // one.
    writer.WritePartyCnpjCpf("#113", "#114", row.number, row.country);
    EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, row.expected) << row.number << " " << row.country;
    EXPECT_EQ(Alerts(writer), std::vector<std::string>{}) << row.number;
  }

  // Uppercase ISENTO comes back unchanged, blanks included. A punctuated number keeps only its
  // digits, and lowercase isento gives an empty string.
  EXPECT_EQ(TCTeW::StateRegistrationText(" ISENTO "), " ISENTO ");
  EXPECT_EQ(TCTeW::StateRegistrationText("110.042.490.114"), "110042490114");
  EXPECT_EQ(TCTeW::StateRegistrationText("isento"), "");

  TCTe cte;
  TCTeW writer(cte);
  // PartyName reads tpAmb from the bound model at call time, so changing the model after building
  // the writer takes effect. The model's default environment keeps the name as given.
  EXPECT_EQ(writer.PartyName("COMERCIO LTDA"), "COMERCIO LTDA");
  cte.Ide.tpAmb = taHomologacao;
  EXPECT_EQ(writer.PartyName("COMERCIO LTDA"), "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
}

TEST(CTeWTest, ValueChecksAndOccurrenceLimit) {
  struct Row {
    const char* name;
    bool validateRegistrations;
    std::function<void(TCTeW&)> check;
    std::vector<std::string> alerts;
  };
  // An alert reads TAG:, the group path if any, ID: with the field id, then the tag and its
  // description in parentheses, then this suffix.
  const std::string invalid = " - Conteúdo inválido.";
  // A blank key, an empty SUFRAMA and an unchecked registration raise nothing. The occurrence
  // limit is inclusive (990 passes, 991 fails), and the limit text is copied into the message as
  // given, so 02 stays 02.
  const Row rows[] = {
      {"valid key with separators", false,
       [](TCTeW& w) { w.CheckAccessKey("3512.0511.4447.7700.0161.5500.1000.0000.0110.0000.0010", "#159", "chave", "Chave"); },
       {}},
      {"empty key", false, [](TCTeW& w) { w.CheckAccessKey(" ", "#159", "chave", "Chave"); }, {}},
      {"key with a wrong check digit", false,
       [](TCTeW& w) { w.CheckAccessKey("35120511444777000161550010000000011000000011", "#159", "chave", "Chave"); },
       {"TAG: ID:#159/chave(Chave)" + invalid}},
      {"state code", false, [](TCTeW& w) { w.CheckUFCode(36, "#005", "cUF", "UF"); }, {"TAG: ID:#005/cUF(UF)" + invalid}},
      {"abroad is a state abbreviation", false, [](TCTeW& w) { w.CheckUF("EX", "#024", "UFEnv", "UF"); }, {}},
      {"registration unchecked by default", false,
       [](TCTeW& w) { w.CheckStateRegistration("110042491114", "SP", "#099"); }, {}},
      {"registration checked", true, [](TCTeW& w) { w.CheckStateRegistration("110042491114", "SP", "#099"); },
       {"TAG: ID:#099/IE(Inscrição Estadual)" + invalid}},
      {"valid registration", true, [](TCTeW& w) { w.CheckStateRegistration("110042490114", "SP", "#099"); }, {}},
      {"SUFRAMA checked", true, [](TCTeW& w) { w.CheckSuframa("1234567", "#209", "ISUF", "Inscrição na SUFRAMA"); },
       {"TAG: ID:#209/ISUF(Inscrição na SUFRAMA)" + invalid}},
      {"SUFRAMA empty", true, [](TCTeW& w) { w.CheckSuframa("", "#209", "ISUF", "Inscrição na SUFRAMA"); }, {}},
      {"at the limit", false, [](TCTeW& w) { w.CheckOccurrences(990, "990", "#158", "infNFe", "NF-e"); }, {}},
      {"over the limit", false, [](TCTeW& w) { w.CheckOccurrences(991, "990", "#158", "infNFe", "NF-e"); },
       {"TAG: ID:#158/infNFe(NF-e) - Número de ocorrências maior que o máximo permitido - Máximo 990."}},
      {"limit written with a zero", false, [](TCTeW& w) { w.CheckOccurrences(3, "02", "#297", "idDocAnt", ""); },
       {"TAG: ID:#297/idDocAnt() - Número de ocorrências maior que o máximo permitido - Máximo 02."}},
  };
  for (const Row& row : rows) {
    TCTe cte;
    TCTeW writer(cte);
    writer.Opcoes.ValidarInscricoes = row.validateRegistrations;
    row.check(writer);
    EXPECT_EQ(Alerts(writer), row.alerts) << row.name;
  }
}

// Pins the defaults the other tests rely on, among them nro padding and writing the signature only
// when the model is signed.
TEST(CTeWTest, DefaultOptions) {
  TCTe cte;
  TCTeW writer(cte);
  EXPECT_TRUE(writer.Opcoes.AjustarTagNro);
  EXPECT_FALSE(writer.Opcoes.NormatizarMunicipios);
  EXPECT_EQ(writer.Opcoes.GerarTagAssinatura, taSomenteSeAssinada);
  EXPECT_EQ(writer.Opcoes.PathArquivoMunicipios, "");
  EXPECT_FALSE(writer.Opcoes.ValidarInscricoes);
  EXPECT_FALSE(writer.Opcoes.ValidarListaServicos);
  // CTe and infCte openings are kept out of the tag path, which leaves the path empty after a
  // plain run; cteProc is not listed, so the protocol test finds its opening left in the path.
  EXPECT_EQ(writer.Gerador.PathExcludedTags, "|?xml version|CTe xmlns|infCte versao|ObsCont|ObsFisco|infModal versaoModal|");
  // The writer holds the model it was given, not a copy, which is why the tests can read results
  // back from the model.
  EXPECT_EQ(&writer.CTe, &cte);
}

}  // namespace
