/*
 * Tests TNFeW end to end. Each case fills a TNFe with FillSample, changes it, runs GenerateXml,
 * and checks three things: the text in Gerador.ArquivoFormatoXML, the lines in
 * Gerador.ListaDeAlertas, and the fields the run writes back into the model (infNFe.ID, Ide.cNF,
 * Ide.cDV and signature.URI). Table-driven tests build a new model and writer per row and label
 * failures with SCOPED_TRACE. Element and Contains cut out and search parts of the text with plain
 * string search. The municipality fixture writes a state list file into a temporary folder for
 * each test; AdjustAddressForCountry and the issuer address read that file.
 */
#include "nfe/NFeW.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/AccessKey.h"
#include "foundation/Exceptions.h"
#include "foundation/DateTime.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "tests/nfe/NFeWTestSupport.h"

using namespace kivConversao;
using namespace kivNFe;
using kivNFeW::TNFeW;
using nfewtest::FillSample;

namespace {

// Keys of the sample document (SP, March 2014, model 55, series 1, number 1234, code 12345678).
constexpr const char* kSampleKey = "35140311222333000181550010000012341123456783";
// Key of the sample under 1.10. Its last nine digits before the check digit are the code 012345678
// itself, and it ends in the check digit 5 that the ide 1.10 row expects.
constexpr const char* kSampleKey110 = "35140311222333000181550010000012340123456785";
// The same document issued by the CPF 111.444.777-35: its check digit is right, its issuer part
// fails the CNPJ check.
constexpr const char* kCpfIssuerKey = "35140311144477735000550010000012341123456780";
// A key of another document (numeric code 87654321) with a right check digit.
constexpr const char* kOtherKey = "35140311222333000181550010000012341876543217";

// Copies the alert list into a vector, so a whole run can be compared with EXPECT_EQ in order.
std::vector<std::string> Alerts(const TNFeW& writer) {
  std::vector<std::string> alerts;
  for (int i = 0; i < writer.Gerador.ListaDeAlertas.Count(); ++i) alerts.push_back(writer.Gerador.ListaDeAlertas[i]);
  return alerts;
}

// One alert per line, each ending in a newline. Used for substring checks and for failure
// messages.
std::string AlertsText(const TNFeW& writer) {
  std::string text;
  for (const std::string& alert : Alerts(writer)) text += alert + "\n";
  return text;
}

// The first element `tag` of the text, from its start tag to its end tag; empty when absent.
std::string Element(const std::string& xml, const std::string& tag) {
  // Looks first for the bare start tag, then for one with attributes. A self-closed <tag/> matches
  // neither, so for example Element of "<IE/>" with tag IE is empty, the same as an absent
  // element.
  std::size_t start = xml.find("<" + tag + ">");
  if (start == std::string::npos) start = xml.find("<" + tag + " ");
  if (start == std::string::npos) return {};
  const std::string close = "</" + tag + ">";
  // The end tag is searched from the start tag on, so the result runs up to the first close that
  // follows it.
  const std::size_t end = xml.find(close, start);
  return end == std::string::npos ? std::string() : xml.substr(start, end + close.size() - start);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A new writer for each call; only the XML text is returned and the alerts are dropped.
std::string Generate(TNFe& nfe) {
  TNFeW writer(nfe);
  writer.GenerateXml();
  return writer.Gerador.ArquivoFormatoXML;
}

// ---------------------------------------------------------------------------------------------
// Access key and Id
// ---------------------------------------------------------------------------------------------

struct IdRow {
  const char* name;
  double version;
  bool cpfIssuer;
  std::string given;
  std::string expected;  // the Id after the run
  int cNF;               // Ide.cNF after the run
  bool replacedAlert;    // the replacement of a given Id is reported
};

// Rows that keep the given Id accept a valid key with or without the prefix, in any case, and cNF
// is taken from that key (87654321). Rows that replace it rebuild the key from the sample fields
// (12345678). Only a given value that is non-empty, non-blank and still fails reports the
// replacement.
const IdRow kIdRows[] = {
    {"digits of a valid key", 2.00, false, kOtherKey, std::string("NFe") + kOtherKey, 87654321, false},
    {"NFe and a valid key", 2.00, false, std::string("NFe") + kOtherKey, std::string("NFe") + kOtherKey, 87654321, false},
    {"lower-case prefix", 3.10, false, std::string("nfe") + kOtherKey, std::string("NFe") + kOtherKey, 87654321, false},
    {"wrong check digit", 2.00, false, std::string("NFe") + "35140311222333000181550010000012341876543210",
     std::string("NFe") + kSampleKey, 12345678, true},
    {"not a key", 3.10, false, "12345", std::string("NFe") + kSampleKey, 12345678, true},
    {"blank", 2.00, false, "   ", std::string("NFe") + kSampleKey, 12345678, false},
    {"empty", 3.10, false, "", std::string("NFe") + kSampleKey, 12345678, false},
    {"empty, version 1.10", 1.10, false, "", std::string("NFe") + kSampleKey110, 12345678, false},
    {"CPF issuer, own key given", 3.10, true, kCpfIssuerKey, std::string("NFe") + kCpfIssuerKey, 12345678, false},
    {"CPF issuer, no key given", 3.10, true, "", std::string("NFe") + kCpfIssuerKey, 12345678, false},
};

TEST(NFeWTest, IdIsKeptWhenWellFormedAndReplacedOtherwise) {
  for (const IdRow& row : kIdRows) {
    SCOPED_TRACE(row.name);
    TNFe nfe;
    FillSample(nfe, row.version);
    if (row.cpfIssuer) nfewtest::MakeCpfIssuer(nfe);
    nfe.infNFe.ID = row.given;
    TNFeW writer(nfe);
    writer.GenerateXml();
    EXPECT_EQ(nfe.infNFe.ID, row.expected);
    // The check digit in the model must equal the Id's last character, turned from a digit
    // character into an int.
    EXPECT_EQ(nfe.Ide.cDV, row.expected.back() - '0');
    EXPECT_EQ(nfe.Ide.cNF, row.cNF);
    const std::string& xml = writer.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(Contains(xml, "Id=\"" + row.expected + "\"")) << xml;
    // The document agrees with its own Id.
    const int width = row.version < 2.00 ? 9 : 8;
    const std::string code = row.expected.substr(row.expected.size() - 1 - width, width);
    EXPECT_TRUE(Contains(xml, "<cNF>" + code + "</cNF>")) << xml;
    EXPECT_TRUE(Contains(xml, "<cDV>" + row.expected.substr(row.expected.size() - 1) + "</cDV>"));
    // The replacement alert is recognised by its field marker A03/Id.
    EXPECT_EQ(Contains(AlertsText(writer), "ID:A03/Id("), row.replacedAlert) << AlertsText(writer);
  }
}

// Version 0 is written as 2.00 with schema TsPL006. The Id is the sample key, with the form digit
// at offset 3 + 34, which skips the prefix and the first 34 key digits.
TEST(NFeWTest, UnsetVersionIsWrittenAsLayout200) {
  TNFe nfe;
  FillSample(nfe, 2.00);
  nfe.infNFe.SetVersao(0);
  TNFeW writer(nfe);
  writer.GenerateXml();
  EXPECT_EQ(writer.schema, TsPL006);
  EXPECT_TRUE(Contains(writer.Gerador.ArquivoFormatoXML, "<infNFe versao=\"2.00\" Id=\"NFe" + std::string(kSampleKey) + "\">"));
  // The emission-form digit (1) stands before the 8-digit code.
  EXPECT_EQ(nfe.infNFe.ID.substr(3 + 34, 1), "1");
  EXPECT_EQ(nfe.Ide.cNF, 12345678);
}

// Under 1.10 the nine characters at offset 37 are the full code 123456789, with no form digit
// before them. The code set on the model is kept as it is, and the resulting key still passes
// ValidateAccessKey.
TEST(NFeWTest, Version110HasTheOlderKeyWithANineDigitCode) {
  TNFe nfe;
  FillSample(nfe, 1.10);
  nfe.Ide.cNF = 123456789;
  TNFeW writer(nfe);
  writer.GenerateXml();
  EXPECT_EQ(writer.schema, TsPL005c);
  EXPECT_EQ(nfe.infNFe.ID.substr(0, 3), "NFe");
  EXPECT_EQ(nfe.infNFe.ID.substr(3 + 34, 9), "123456789");
  EXPECT_EQ(nfe.Ide.cNF, 123456789);
  EXPECT_TRUE(Contains(writer.Gerador.ArquivoFormatoXML, "<cNF>123456789</cNF>"));
  EXPECT_TRUE(kivAuxiliar::ValidateAccessKey(nfe.infNFe.ID));
}

// A negative series makes the key impossible to build. GenerateXml returns false, ID stays empty,
// cDV and cNF drop to 0 from the sample's 12345678, and alert A01 is raised. The text is still
// produced, with Id="" and cNF zero-padded to eight digits.
TEST(NFeWTest, KeyThatCannotBeBuiltIsReportedAndTheDocumentStillWritten) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  nfe.Ide.serie = -3;
  TNFeW writer(nfe);
  EXPECT_FALSE(writer.GenerateXml());
  EXPECT_EQ(nfe.infNFe.ID, "");
  EXPECT_EQ(nfe.Ide.cDV, 0);
  EXPECT_EQ(nfe.Ide.cNF, 0);
  EXPECT_TRUE(Contains(AlertsText(writer), "ID:A01/infNFe(Chave da NFe) - Erro ao gerar a chave da NFe!."));
  EXPECT_TRUE(Contains(writer.Gerador.ArquivoFormatoXML, "<infNFe versao=\"3.10\" Id=\"\"><ide>"));
  EXPECT_TRUE(Contains(writer.Gerador.ArquivoFormatoXML, "<cNF>00000000</cNF>"));
}

// ---------------------------------------------------------------------------------------------
// Envelope, protocol and signature
// ---------------------------------------------------------------------------------------------

TEST(NFeWTest, WithoutProtocolTheTextBeginsWithTheNFeElement) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  const std::string xml = Generate(nfe);
  // rfind with position 0 tests whether the text starts with the given part. The 15 characters
  // checked at the end are exactly </infNFe></NFe>.
  EXPECT_EQ(xml.rfind("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"3.10\" Id=\"NFe", 0), 0u) << xml;
  EXPECT_EQ(xml.substr(xml.size() - 15), "</infNFe></NFe>");
  EXPECT_FALSE(Contains(xml, "<?xml"));
  EXPECT_FALSE(Contains(xml, "protNFe"));
}

struct ProtocolRow {
  // version drives FillSample, versao is its text in the attributes, and dhRecbto is the expected
  // receipt time, which has no UTC offset under 2.00.
  double version;
  const char* versao;
  const char* dhRecbto;
};

// With a protocol, the text gets the XML declaration and an nfeProc wrapper with version and
// namespace. The NFe element is inside it, and protNFe follows NFe in the same version.
TEST(NFeWTest, AuthorisedDocumentIsWrappedWithItsProtocol) {
  const ProtocolRow rows[] = {{3.10, "3.10", "2014-03-10T14:30:05-03:00"}, {2.00, "2.00", "2014-03-10T14:30:05"}};
  for (const ProtocolRow& row : rows) {
    SCOPED_TRACE(row.versao);
    TNFe nfe;
    FillSample(nfe, row.version);
    nfe.infNFe.ID = std::string("NFe") + kSampleKey;
    nfewtest::Authorise(nfe);
    const std::string xml = Generate(nfe);
    const std::string v = row.versao;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"" + v +
                             "\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                             "<infNFe versao=\"" + v + "\" Id=\"NFe" + kSampleKey + "\">";
    const std::string tail = "</infNFe></NFe><protNFe versao=\"" + v +
                             "\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008f</verAplic><chNFe>" + kSampleKey +
                             "</chNFe><dhRecbto>" + row.dhRecbto +
                             "</dhRecbto><nProt>135140000123456</nProt><digVal>fR3kVw7JqvK0YcYc6Gq5y6mQx0o=</digVal>"
                             "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    EXPECT_EQ(xml.substr(0, head.size()), head);
    // Without this guard, a text shorter than the tail would make size() - tail.size() wrap around
    // before the substr call.
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
  }
}

// Each protocol text escapes <, >, &, double quote and single quote. For example x"y' becomes
// x&quot;y&#39;, and an end tag given as chNFe turns into plain text.
TEST(NFeWTest, ProtocolTextsAreEscaped) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  nfewtest::Authorise(nfe);
  nfe.procNFe.verAplic = "A<B";
  nfe.procNFe.nProt = "1&2";
  nfe.procNFe.digVal = "x\"y'";
  nfe.procNFe.xMotivo = "Rejeicao: <IE> & \"CNPJ\"";
  nfe.procNFe.chNFe = "</chNFe>";
  const std::string protNFe = Element(Generate(nfe), "protNFe");
  EXPECT_TRUE(Contains(protNFe, "<verAplic>A&lt;B</verAplic>")) << protNFe;
  EXPECT_TRUE(Contains(protNFe, "<chNFe>&lt;/chNFe&gt;</chNFe>")) << protNFe;
  EXPECT_TRUE(Contains(protNFe, "<nProt>1&amp;2</nProt>")) << protNFe;
  EXPECT_TRUE(Contains(protNFe, "<digVal>x&quot;y&#39;</digVal>")) << protNFe;
  EXPECT_TRUE(Contains(protNFe, "<xMotivo>Rejeicao: &lt;IE&gt; &amp; &quot;CNPJ&quot;</xMotivo>")) << protNFe;
}

struct SignatureRow {
  // digest, value and certificate say which of the three signature fields are filled; written is
  // whether a Signature element is expected.
  const char* name;
  TkivTagAssinatura option;
  bool digest, value, certificate;
  bool written;
};

// taSomenteSeAssinada writes the signature only when all three fields are filled. taSempre writes
// it even when they are empty. taNunca never writes it. taSomenteParaNaoAssinada writes it when
// nothing is filled but not once a digest is present.
TEST(NFeWTest, SignatureIsWrittenByItsOption) {
  const SignatureRow rows[] = {
      {"only if signed, all three", taSomenteSeAssinada, true, true, true, true},
      {"only if signed, no certificate", taSomenteSeAssinada, true, true, false, false},
      {"always, nothing filled", taSempre, false, false, false, true},
      {"never, all three", taNunca, true, true, true, false},
      {"only unsigned, nothing filled", taSomenteParaNaoAssinada, false, false, false, true},
      {"only unsigned, a digest", taSomenteParaNaoAssinada, true, false, false, false},
  };
  for (const SignatureRow& row : rows) {
    SCOPED_TRACE(row.name);
    TNFe nfe;
    FillSample(nfe, 3.10);
    // The key is given without its prefix. As a valid key it becomes Id NFe plus the key, the
    // Reference URI adds #NFe, and signature.URI keeps only the digits.
    nfe.infNFe.ID = kSampleKey;
    if (row.digest) nfe.signature.DigestValue = "ZGlnZXN0";
    if (row.value) nfe.signature.SignatureValue = "c2lnbmF0dXJl";
    if (row.certificate) nfe.signature.X509Certificate = "Y2VydA==";
    TNFeW writer(nfe);
    writer.Opcoes.GerarTagAssinatura = row.option;
    writer.GenerateXml();
    const std::string& xml = writer.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(Contains(xml, "<Signature "), row.written);
    if (row.written) {
      EXPECT_TRUE(Contains(xml, "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
      EXPECT_TRUE(Contains(xml, std::string("<Reference URI=\"#NFe") + kSampleKey + "\">"));
      EXPECT_TRUE(Contains(xml, "</Signature></NFe>"));
      EXPECT_EQ(nfe.signature.URI, kSampleKey);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Groups written by the document's content
// ---------------------------------------------------------------------------------------------

TEST(NFeWTest, RecipientGroupOfAConsumerNoteNeedsAnIdentification) {
  struct Row {
    int model;
    bool written;
  };
  for (const Row row : {Row{65, false}, Row{55, true}}) {
    SCOPED_TRACE(row.model);
    TNFe nfe;
    FillSample(nfe, 3.10);
    nfe.Ide.modelo = row.model;
    nfe.Dest = TDest();
    TNFeW writer(nfe);
    writer.GenerateXml();
    EXPECT_EQ(Contains(writer.Gerador.ArquivoFormatoXML, "<dest>"), row.written);
    EXPECT_EQ(Contains(AlertsText(writer), "<dest>"), row.written) << AlertsText(writer);
  }
}

// The first run fails because natOp is empty. After natOp is filled, the second run adds no alert
// but still returns false, because the earlier alerts stay in the list. Clearing natOp again gives
// an XML and TXT text equal to the first run's, so each run rebuilds the text instead of adding to
// it.
TEST(NFeWTest, SecondRunGivesTheSameTextAndKeepsEarlierAlerts) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  nfe.Ide.natOp.clear();
  TNFeW writer(nfe);
  writer.Opcoes.GerarTXTSimultaneamente = true;
  EXPECT_FALSE(writer.GenerateXml());
  const std::string xml = writer.Gerador.ArquivoFormatoXML;
  const std::string txt = writer.Gerador.ArquivoFormatoTXT;
  const int alerts = writer.Gerador.ListaDeAlertas.Count();
  nfe.Ide.natOp = "VENDA";
  EXPECT_FALSE(writer.GenerateXml());
  EXPECT_EQ(writer.Gerador.ListaDeAlertas.Count(), alerts);
  nfe.Ide.natOp.clear();
  EXPECT_FALSE(writer.GenerateXml());
  EXPECT_EQ(writer.Gerador.ArquivoFormatoXML, xml);
  EXPECT_EQ(writer.Gerador.ArquivoFormatoTXT, txt);
}

// The 3.10 sample raises no alert, so the alert expectations of the other tests come only from the
// changes each one makes.
TEST(NFeWTest, CleanDocumentSucceeds) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  TNFeW writer(nfe);
  EXPECT_TRUE(writer.GenerateXml()) << AlertsText(writer);
}


// ---------------------------------------------------------------------------------------------
// Head groups, exact text by version
// ---------------------------------------------------------------------------------------------

struct GroupRow {
  const char* name;
  double version;
  // Applied after FillSample. The tag field names the element compared, and an empty expected
  // string means that element must be absent.
  std::function<void(TNFe&)> change;
  const char* tag;
  std::string expected;
};

void NoChange(TNFe&) {}

// The sample's ide of 2.00 up to cMunFG, and from tpImp on; the references stand between them.
const std::string kIde200Start =
    "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>55</mod>"
    "<serie>1</serie><nNF>1234</nNF><dEmi>2014-03-10</dEmi><dSaiEnt>2014-03-11</dSaiEnt><hSaiEnt>08:00:00</hSaiEnt>"
    "<tpNF>1</tpNF><cMunFG>3550308</cMunFG>";
// cDV 3 is the last digit of kSampleKey.
const std::string kIde200End =
    "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>3</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><procEmi>0</procEmi>"
    "<verProc>pagrel 1.0</verProc></ide>";
// Under 3.10 the date and time are joined with a UTC offset, and idDest, indFinal and indPres are
// added. The closing </ide> is left off so rows can append contingency fields or references before
// it.
const std::string kIde310 =
    "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>55</mod>"
    "<serie>1</serie><nNF>1234</nNF><dhEmi>2014-03-10T14:30:05-03:00</dhEmi><dhSaiEnt>2014-03-11T08:00:00-03:00</dhSaiEnt>"
    "<tpNF>1</tpNF><idDest>2</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>3</cDV>"
    "<tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
    "<verProc>pagrel 1.0</verProc>";
// One group of each kind of reference, in the order the sample adds them.
const std::string kReferences =
    "<NFref><refNFe>35140211222333000181550010000000991000000990</refNFe></NFref>"
    "<NFref><refNF><cUF>35</cUF><AAMM>1402</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>2</serie>"
    "<nNF>4567</nNF></refNF></NFref>"
    "<NFref><refNFP><cUF>31</cUF><AAMM>1401</AAMM><CPF>11144477735</CPF><IE>ISENTO</IE><mod>04</mod>"
    "<serie>0</serie><nNF>88</nNF></refNFP></NFref>"
    "<NFref><refCTe>35140211222333000181570010000000771000000779</refCTe></NFref>"
    "<NFref><refECF><mod>2D</mod><nECF>012</nECF><nCOO>003456</nCOO></refECF></NFref>";
// Issuer address shared by every emit row.
const std::string kEnderEmit =
    "<enderEmit><xLgr>Rua Augusta</xLgr><nro>007</nro><xCpl>Sala 2</xCpl><xBairro>Consolacao</xBairro>"
    "<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01305000</CEP><cPais>1058</cPais>"
    "<xPais>BRASIL</xPais><fone>1133334444</fone></enderEmit>";
const std::string kEnderDest =
    "<enderDest><xLgr>Avenida Brasil</xLgr><nro>1500</nro><xBairro>Centro</xBairro><cMun>3304557</cMun>"
    "<xMun>Rio de Janeiro</xMun><UF>RJ</UF><CEP>20040002</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
    "<fone>2122223333</fone></enderDest>";
// In homologation (tpAmb 2) the recipient name is replaced by this fixed text. The production row
// shows the sample's real name instead.
const std::string kHomologationName = "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>";
// The same substitutes AdjustAddressForCountry gives for abroad (9999999, EXTERIOR, EX). There is
// no CEP or phone.
const std::string kForeignEnderDest =
    "<enderDest><xLgr>Nanjing Road</xLgr><nro>088</nro><xBairro>Huangpu</xBairro><cMun>9999999</cMun>"
    "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1600</cPais><xPais>CHINA</xPais></enderDest>";

const GroupRow kGroupRows[] = {
    // ide
    {"ide 1.10", 1.10, NoChange, "ide",
     "<ide><cUF>35</cUF><cNF>012345678</cNF><natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>55</mod>"
     "<serie>1</serie><nNF>1234</nNF><dEmi>2014-03-10</dEmi><dSaiEnt>2014-03-11</dSaiEnt><hSaiEnt>08:00:00</hSaiEnt>"
     "<tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>5</cDV><tpAmb>2</tpAmb>"
     "<finNFe>1</finNFe><procEmi>0</procEmi><verProc>pagrel 1.0</verProc></ide>"},
    {"ide 2.00", 2.00, NoChange, "ide", kIde200Start + kIde200End},
    {"ide 3.10", 3.10, NoChange, "ide", kIde310 + "</ide>"},
    {"ide 2.00, no exit date", 2.00, [](TNFe& n) { n.Ide.dSaiEnt = 0; }, "ide",
     rtl::StringReplace(kIde200Start, "<dSaiEnt>2014-03-11</dSaiEnt><hSaiEnt>08:00:00</hSaiEnt>", "") + kIde200End},
    {"ide 3.10, model 65 has no exit date", 3.10, [](TNFe& n) { n.Ide.modelo = 65; }, "dhSaiEnt", ""},
    {"ide 3.10, emission at midnight", 3.10, [](TNFe& n) { n.Ide.dEmi = rtl::EncodeDate(2012, 5, 5); }, "dhEmi",
     "<dhEmi>2012-05-05T00:00:00-03:00</dhEmi>"},
    {"ide 3.10, emission in summer time", 3.10, [](TNFe& n) { n.Ide.dEmi = rtl::EncodeDate(2014, 1, 15); }, "dhEmi",
     "<dhEmi>2014-01-15T00:00:00-02:00</dhEmi>"},
    {"ide 2.00, references between cMunFG and tpImp", 2.00, nfewtest::AddReferences, "ide",
     kIde200Start + kReferences + kIde200End},
    {"ide 3.10, references at the end", 3.10, nfewtest::AddReferences, "ide", kIde310 + kReferences + "</ide>"},
    {"ide 3.10, contingency then references", 3.10,
     [](TNFe& n) {
       // Date plus time. Under 3.10 it is written with its offset, while the 2.00 row below has
       // none.
       n.Ide.dhCont = rtl::EncodeDate(2014, 3, 10) + rtl::EncodeTime(10, 0, 0, 0);
       n.Ide.xJust = "Falha de comunicacao com a SEFAZ";
       // Under 3.10 a reference comes after dhCont and xJust, at the end of ide.
       n.Ide.NFref.Add().refNFe = "35140211222333000181550010000000991000000990";
     },
     "ide",
     kIde310 + "<dhCont>2014-03-10T10:00:00-03:00</dhCont><xJust>Falha de comunicacao com a SEFAZ</xJust>"
               "<NFref><refNFe>35140211222333000181550010000000991000000990</refNFe></NFref></ide>"},
    {"ide 2.00, contingency", 2.00, [](TNFe& n) { n.Ide.xJust = "Sem rede"; n.Ide.dhCont = rtl::EncodeDate(2014, 3, 10); },
     "dhCont", "<dhCont>2014-03-10T00:00:00</dhCont>"},
    {"reference with a key and no paper number", 3.10,
     [](TNFe& n) { n.Ide.NFref.Add().refNFe = "NFe35140211222333000181550010000000991000000990"; }, "NFref",
     "<NFref><refNFe>35140211222333000181550010000000991000000990</refNFe></NFref>"},
    {"reference with nothing filled", 3.10, [](TNFe& n) { n.Ide.NFref.Add(); }, "NFref", "<NFref></NFref>"},
    // emit
    {"emit 1.10", 1.10, NoChange, "emit",
     "<emit><CNPJ>11222333000181</CNPJ><xNome>Comercio de Pecas Ltda</xNome><xFant>Pecas &amp; Cia</xFant>" + kEnderEmit +
         "<IE>110042490114</IE></emit>"},
    {"emit 3.10", 3.10, NoChange, "emit",
     "<emit><CNPJ>11222333000181</CNPJ><xNome>Comercio de Pecas Ltda</xNome><xFant>Pecas &amp; Cia</xFant>" + kEnderEmit +
         "<IE>110042490114</IE><CRT>3</CRT></emit>"},
    {"emit of a person with IM and CNAE", 2.00,
     [](TNFe& n) {
       // The CPF replaces the CNPJ, and the expected text has no xFant.
       nfewtest::MakeCpfIssuer(n);
       n.Emit.IE = "ISENTO";
       n.Emit.IEST = "123456789012";
       n.Emit.IM = "1234567";
       // CNAE is written only next to an IM, as the following row shows by leaving IM empty.
       n.Emit.CNAE = "4530703";
       // Written as CRT 1.
       n.Emit.CRT = crtSimplesNacional;
     },
     "emit",
     "<emit><CPF>11144477735</CPF><xNome>Jose da Silva</xNome>" + kEnderEmit +
         "<IE>ISENTO</IE><IEST>123456789012</IEST><IM>1234567</IM><CNAE>4530703</CNAE><CRT>1</CRT></emit>"},
    {"emit IM empty suppresses CNAE", 2.00, [](TNFe& n) { n.Emit.CNAE = "4530703"; }, "CNAE", ""},
    // dest
    {"dest 2.00", 2.00, NoChange, "dest",
     "<dest><CNPJ>11444777000161</CNPJ>" + kHomologationName + kEnderDest + "<IE/><email>compras@oficina.com.br</email></dest>"},
    {"dest 3.10", 3.10, NoChange, "dest",
     "<dest><CNPJ>11444777000161</CNPJ>" + kHomologationName + kEnderDest +
         "<indIEDest>9</indIEDest><email>compras@oficina.com.br</email></dest>"},
    {"dest 3.10 in production, taxpayer with IE, SUFRAMA and IM", 3.10,
     [](TNFe& n) {
       // Production, so the recipient's real name is written instead of the homologation text.
       n.Ide.tpAmb = taProducao;
       n.Dest.indIEDest = inContribuinte;
       // Punctuation is dropped in the text, which gives 81234566.
       n.Dest.IE = "81.234.56-6";
       n.Dest.ISUF = "200101234";
       n.Dest.IM = "998877";
     },
     "dest",
     "<dest><CNPJ>11444777000161</CNPJ><xNome>Oficina Mecanica Ltda</xNome>" + kEnderDest +
         "<indIEDest>1</indIEDest><IE>81234566</IE><ISUF>200101234</ISUF><IM>998877</IM>"
         "<email>compras@oficina.com.br</email></dest>"},
    {"dest 3.10 foreign", 3.10, nfewtest::MakeForeignRecipient, "dest",
     "<dest><idEstrangeiro>CN-9876543</idEstrangeiro>" + kHomologationName + kForeignEnderDest +
         "<indIEDest>9</indIEDest></dest>"},
    {"dest 2.00 foreign", 2.00, nfewtest::MakeForeignRecipient, "dest",
     "<dest><CNPJ/>" + kHomologationName + kForeignEnderDest + "<IE/></dest>"},
    {"dest 3.10, ISENTO of a non-taxpayer", 3.10,
     [](TNFe& n) { n.Dest.IE = "ISENTO"; n.Dest.indIEDest = inNaoContribuinte; }, "dest/IE", "<IE>ISENTO</IE>"},
    {"dest 3.10, exempt recipient has no IE", 3.10, [](TNFe& n) { n.Dest.IE = "ISENTO"; n.Dest.indIEDest = inIsento; },
     "dest/IE", ""},
    {"dest 2.00, exempt recipient has no IE", 2.00, [](TNFe& n) { n.Dest.indIEDest = inIsento; }, "dest/IE", ""},
    {"dest model 65 without address", 3.10,
     [](TNFe& n) {
       // Model 65 in production with name, street and email cleared. The group keeps only the CNPJ
       // and indIEDest.
       n.Ide.modelo = 65;
       n.Ide.tpAmb = taProducao;
       n.Dest.xNome.clear();
       n.Dest.EnderDest.xLgr.clear();
       n.Dest.Email.clear();
     },
     "dest", "<dest><CNPJ>11444777000161</CNPJ><indIEDest>9</indIEDest></dest>"},
    // avulsa, retirada, entrega, autXML
    {"avulsa", 3.10, nfewtest::AddPlacesAndAvulsa, "avulsa",
     "<avulsa><CNPJ>60701190000104</CNPJ><xOrgao>Secretaria da Fazenda</xOrgao><matr>12345</matr>"
     "<xAgente>Maria Souza</xAgente><fone>1155556666</fone><UF>SP</UF><nDAR>998877</nDAR><dEmi>2014-03-09</dEmi>"
     "<vDAR>12.50</vDAR><repEmi>DRT-1</repEmi><dPag>2014-03-10</dPag></avulsa>"},
    {"retirada", 3.10, nfewtest::AddPlacesAndAvulsa, "retirada",
     "<retirada><CNPJ>11222333000181</CNPJ><xLgr>Rua do Deposito</xLgr><nro>012</nro><xBairro>Bras</xBairro>"
     "<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF></retirada>"},
    {"entrega", 3.10, nfewtest::AddPlacesAndAvulsa, "entrega",
     "<entrega><CPF>52998224725</CPF><xLgr>Rua da Entrega</xLgr><nro>S/N</nro><xCpl>Fundos</xCpl>"
     "<xBairro>Centro</xBairro><cMun>3304557</cMun><xMun>Rio de Janeiro</xMun><UF>RJ</UF></entrega>"},
    {"retirada and entrega without street", 3.10,
     [](TNFe& n) {
       nfewtest::AddPlacesAndAvulsa(n);
       // A street of only a space counts as empty, the same as a cleared one. Both groups drop
       // out, and avulsa lies outside the compared span.
       n.Retirada.xLgr = " ";
       n.Entrega.xLgr.clear();
     },
     "infNFe", ""},
    {"autXML", 3.10,
     [](TNFe& n) {
       // The 14-digit number comes out as CNPJ and the 11-digit one as CPF, both without
       // punctuation.
       n.autXML.Add().CNPJCPF = "11.444.777/0001-61";
       n.autXML.Add().CNPJCPF = "111.444.777-35";
     },
     "infNFe", "<autXML><CNPJ>11444777000161</CNPJ></autXML><autXML><CPF>11144477735</CPF></autXML>"},
};

TEST(NFeWTest, HeadGroupsByVersion) {
  for (const GroupRow& row : kGroupRows) {
    SCOPED_TRACE(row.name);
    TNFe nfe;
    FillSample(nfe, row.version);
    row.change(nfe);
    TNFeW writer(nfe);
    writer.GenerateXml();
    const std::string& xml = writer.Gerador.ArquivoFormatoXML;
    if (std::string(row.tag) == "infNFe") {
      // Between dest and the first item: the places and persons of the row, nothing else.
      const std::size_t from = xml.find("</dest>") + 7;
      EXPECT_EQ(xml.substr(from, xml.find("<det ", from) - from), row.expected);
    } else {
      // "group/tag" looks for the tag inside the group only.
      const std::string tag = row.tag;
      const std::size_t slash = tag.find('/');
      const std::string scope = slash == std::string::npos ? xml : Element(xml, tag.substr(0, slash));
      // Without a slash, slash is npos and npos + 1 wraps to 0, so the whole tag is searched for
      // in the whole text.
      EXPECT_EQ(Element(scope, tag.substr(slash + 1)), row.expected) << xml;
    }
    // No row may raise an alert, so each expected text must also come from a valid document.
    EXPECT_EQ(AlertsText(writer), "") << row.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Checks of the head groups
// ---------------------------------------------------------------------------------------------

struct AlertRow {
  const char* name;
  double version;
  // Takes the writer's options as well, so a row can switch on checks such as ValidarInscricoes.
  std::function<void(TNFe&, kivNFeW::TGeradorOpcoes&)> change;
  std::vector<std::string> alerts;  // exact lines, in order
};

const AlertRow kAlertRows[] = {
    {"invalid state and municipality of ide", 3.10,
     [](TNFe& n, auto&) { n.Ide.cUF = 99; n.Ide.cMunFG = 3550309; },
     {"TAG:<ide> ID:B02/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido.",
      "TAG:<ide> ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."}},
    {"references with bad key, period and model", 2.00,
     [](TNFe& n, auto&) {
       // Same reference key as the sample's references but with a different last digit, so only
       // the check digit fails.
       n.Ide.NFref.Add().refNFe = "35140211222333000181550010000000991000000991";
       kivNFe::TRefNF& paper = n.Ide.NFref.Add().RefNF;
       paper.cUF = 35;
       // Month 13 gives the invalid-period alert.
       paper.AAMM = "1413";
       paper.CNPJ = "11222333000181";
       paper.modelo = 2;
       paper.nNF = 1;
     },
     {"TAG:<ide><NFref> ID:B13/refNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido.",
      "TAG:<ide><NFref><refNF> ID:B16/AAMM(Ano e Mês) - Periodo inválido.",
      "TAG:<ide><NFref><refNF> ID:B18/mod(Modelo) - Modelo de documento inválido."}},
    {"501 references", 3.10,
     [](TNFe& n, auto&) {
       // Empty references raise no alerts of their own, so the only line is the one over the
       // maximum of 500.
       for (int i = 0; i < 501; ++i) n.Ide.NFref.Add();
     },
     {"TAG:<ide> ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo "
      "permitido - Máximo 500."}},
    {"11 authorised persons", 3.10,
     [](TNFe& n, auto&) {
       // One over the maximum of 10. The TAG prefix of this alert is empty.
       for (int i = 0; i < 11; ++i) n.autXML.Add().CNPJCPF = "11144477735";
     },
     {"TAG: ID:G50/autXML(Pessoas autorizadas a obter o XML) - Número de ocorrências maior que o máximo "
      "permitido - Máximo 10."}},
    {"delivery in municipality 0", 3.10,
     [](TNFe& n, auto&) {
       nfewtest::AddPlacesAndAvulsa(n);
       // A zero municipality code is reported, not left out.
       n.Entrega.cMun = 0;
     },
     {"TAG:<entrega> ID:G07/cMun(Código do Município) - Conteúdo inválido."}},
    {"issuer address with an invalid state", 3.10, [](TNFe& n, auto&) { n.Emit.EnderEmit.UF = "sp"; },
     {"TAG:<emit><enderEmit> ID:C12/UF(Sigla da UF) - Conteúdo inválido."}},
    {"recipient country with a wrong check digit", 3.10, [](TNFe& n, auto&) { n.Dest.EnderDest.cPais = 1063; },
     {"TAG:<dest> ID:E03a/idEstrangeiro(Documento de Identificação do Estrangeiro) - Nenhum valor informado.",
      "TAG:<dest><enderDest> ID:E14/cPais(Código do País) - Conteúdo inválido."}},
    {"recipient country 0 is left out", 2.00, [](TNFe& n, auto&) { n.Dest.EnderDest.cPais = 0; }, {}},
    {"registrations not checked by default", 3.10,
     [](TNFe& n, auto&) { n.Emit.IE = "123"; n.Dest.IE = "123"; n.Dest.ISUF = "200101235"; }, {}},
    {"issuer without IE", 3.10, [](TNFe& n, auto& o) { o.ValidarInscricoes = true; n.Emit.IE.clear(); },
     {"TAG:<emit> ID:C17/IE(Inscrição Estadual) - Nenhum valor informado."}},
    {"issuer IE of another state", 3.10, [](TNFe& n, auto& o) { o.ValidarInscricoes = true; n.Emit.IE = "81234566"; },
     {"TAG:<emit> ID:C17/IE(Inscrição Estadual) - Conteúdo inválido."}},
    {"issuer IE not checked on a tax-office issue", 3.10,
     [](TNFe& n, auto& o) {
       // For a tax-office issue the issuer IE is not checked, even with ValidarInscricoes on.
       o.ValidarInscricoes = true;
       n.Emit.IE = "123";
       n.Ide.procEmi = peAvulsaFisco;
     },
     {}},
    {"recipient IE checked against the address state", 3.10,
     [](TNFe& n, auto& o) {
       // This number fits the state of the recipient address, while the same number given as
       // issuer IE is reported as another state's.
       o.ValidarInscricoes = true;
       n.Dest.indIEDest = inContribuinte;
       n.Dest.IE = "81.234.56-6";
     },
     {}},
    {"recipient IE of another state", 3.10,
     [](TNFe& n, auto& o) {
       o.ValidarInscricoes = true;
       n.Dest.indIEDest = inContribuinte;
       // The issuer's IE digits, which are invalid for the recipient's state.
       n.Dest.IE = "110.042.490.114";
     },
     {"TAG:<dest> ID:E17/IE(Inscrição Estadual) - Conteúdo inválido."}},
    {"recipient ISENTO and SUFRAMA", 2.00,
     [](TNFe& n, auto& o) {
       // ISENTO passes. The SUFRAMA number 200101235 is rejected, where 200101234 passes in the
       // production dest row.
       o.ValidarInscricoes = true;
       n.Dest.IE = "ISENTO";
       n.Dest.ISUF = "200101235";
     },
     {"TAG:<dest> ID:E18/ISUF(Inscrição na SUFRAMA) - Conteúdo inválido."}},
};

TEST(NFeWTest, HeadGroupChecks) {
  for (const AlertRow& row : kAlertRows) {
    SCOPED_TRACE(row.name);
    TNFe nfe;
    FillSample(nfe, row.version);
    TNFeW writer(nfe);
    // The change runs after the writer is built, because the options belong to the writer.
    row.change(nfe, writer.Opcoes);
    const bool ok = writer.GenerateXml();
    EXPECT_EQ(Alerts(writer), row.alerts);
    // GenerateXml returns true exactly when the run raised no alert.
    EXPECT_EQ(ok, row.alerts.empty());
  }
}

// Going over the maximum only raises alerts: all 501 references and all 11 persons are still
// written.
TEST(NFeWTest, AllReferencesAndPersonsAreWrittenBeyondTheirMaximum) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  for (int i = 0; i < 501; ++i) nfe.Ide.NFref.Add().refNFe = "35140211222333000181550010000000991000000990";
  for (int i = 0; i < 11; ++i) nfe.autXML.Add().CNPJCPF = "11144477735";
  const std::string xml = Generate(nfe);
  auto count = [&xml](const std::string& part) {
    int n = 0;
    // The search restarts one character after each hit, so overlapping occurrences would also be
    // counted.
    for (std::size_t at = xml.find(part); at != std::string::npos; at = xml.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<NFref><refNFe>"), 501);
  EXPECT_EQ(count("<autXML><CPF>11144477735</CPF></autXML>"), 11);
}

// A non-numeric model in a producer reference throws EConvertError out of GenerateXml, instead of
// becoming an alert and a false result.
TEST(NFeWTest, TextNumberThatIsNotANumberEndsTheRun) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  kivNFe::TRefNFP& producer = nfe.Ide.NFref.Add().RefNFP;
  producer.nNF = 1;
  producer.modelo = "AB";
  TNFeW writer(nfe);
  EXPECT_THROW(writer.GenerateXml(), EConvertError);
}

// ---------------------------------------------------------------------------------------------
// Address adjustment and municipality list files
// ---------------------------------------------------------------------------------------------

class MunicipalityFileTest : public ::testing::Test {
 protected:
  // The random seed and test name make the folder unique to each test and run, so parallel runs do
  // not share list files.
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() /
               ("nfew-mun-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    std::filesystem::create_directories(folder_);
    // Lines of SP: a name after a tab, a line holding only the code, the code inside a longer
    // number of an earlier line.
    rtl::WriteWholeFile(folder_ + "/MunIBGE-UF35.txt",
                        "3509502\tCAMPINAS\r\n3550308\r\n3550308 SAO PAULO (CAPITAL)\r\n135493020 LINHA ANTERIOR\r\n"
                        "3549302 SAO JOAO\r\n");
  }
  // Removes the folder and its file after every test.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Stored without a trailing delimiter; each test adds one when it needs it.
  std::string folder_;
};

TEST_F(MunicipalityFileTest, AddressValuesByCountryAndList) {
  struct Row {
    const char* name;
    bool normalise;
    bool delimiter;
    int cMun;
    const char* uf;
    int country;
    int expectedCode;
    const char* expectedName;
    const char* expectedUF;
  };
  // With the option off, the given name is kept. A foreign country or country 0 always gives
  // 9999999, EXTERIOR, EX. A listed code takes the file's name, and a line with only the code is
  // passed over. The expected name for 3549302 is the earlier line with the code cut out:
  // 135493020 LINHA ANTERIOR becomes 10 LINHA ANTERIOR. An unlisted code, a state without a file,
  // or a folder without its delimiter keeps the given name.
  const Row rows[] = {
      {"Brazil, option off", false, true, 3509502, "SP", 1058, 3509502, "Campinas", "SP"},
      {"abroad", true, true, 3509502, "SP", 249, 9999999, "EXTERIOR", "EX"},
      {"country 0 counts as abroad", false, true, 3509502, "SP", 0, 9999999, "EXTERIOR", "EX"},
      {"listed code", true, true, 3509502, "SP", 1058, 3509502, "CAMPINAS", "SP"},
      {"line with only the code is passed over", true, true, 3550308, "SP", 1058, 3550308, "SAO PAULO (CAPITAL)", "SP"},
      {"code inside a longer number of an earlier line", true, true, 3549302, "SP", 1058, 3549302, "10 LINHA ANTERIOR", "SP"},
      {"unlisted code", true, true, 3501608, "SP", 1058, 3501608, "Campinas", "SP"},
      {"no file for the state", true, true, 3304557, "RJ", 1058, 3304557, "Campinas", "RJ"},
      {"folder without its delimiter", true, false, 3509502, "SP", 1058, 3509502, "Campinas", "SP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TNFe nfe;
    TNFeW writer(nfe);
    writer.Opcoes.NormatizarMunicipios = row.normalise;
    writer.Opcoes.PathArquivoMunicipios = folder_ + (row.delimiter ? "/" : "");
    // The given name is in mixed case, so an upper-case result shows that it came from the list
    // file.
    const kivNFeW::TEnderecoAjustado place = writer.AdjustAddressForCountry(row.cMun, "Campinas", row.uf, row.country);
    EXPECT_EQ(place.cMun, row.expectedCode);
    EXPECT_EQ(place.xMun, row.expectedName);
    EXPECT_EQ(place.UF, row.expectedUF);
  }
}

// The issuer's code has a code-only line in the file, which is passed over for the later line with
// the name.
TEST_F(MunicipalityFileTest, IssuerAddressTakesTheListedName) {
  TNFe nfe;
  FillSample(nfe, 3.10);
  TNFeW writer(nfe);
  writer.Opcoes.NormatizarMunicipios = true;
  writer.Opcoes.PathArquivoMunicipios = folder_ + "/";
  writer.GenerateXml();
  EXPECT_TRUE(Contains(Element(writer.Gerador.ArquivoFormatoXML, "enderEmit"), "<xMun>SAO PAULO (CAPITAL)</xMun>"));
  // The recipient's state has no list file.
  EXPECT_TRUE(Contains(Element(writer.Gerador.ArquivoFormatoXML, "enderDest"), "<xMun>Rio de Janeiro</xMun>"));
}

}  // namespace
