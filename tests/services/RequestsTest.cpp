/*
 * Checks the CT-e service request builders (voiding, cancellation, situation, status, receipt,
 * register query and message header). Each request is filled in, GenerateXml is called, and
 * Gerador.ArquivoFormatoXML is compared with exact expected text. Sound requests with a published
 * layout are also validated against their XSD; the signed ones are first passed through
 * servicestest::Signed with their root and Id. Failure cases compare the alert list read through
 * Alerts, expecting GenerateXml to return false whenever an alert exists while the element is
 * still written. The last two tests show that alerts persist between calls until cleared, and that
 * justifications are escaped a single time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/Cabecalho.h"
#include "services/CancCTe.h"
#include "services/ConsCad.h"
#include "services/ConsReciCTe.h"
#include "services/ConsSitCTe.h"
#include "services/ConsStatServ.h"
#include "services/InutCTe.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace kivConversao;

namespace {

// It has 44 characters. It is used as chCTe and inside the Id "ID" + kKey; the failure test keeps
// its first 43 characters and appends "0".
const std::string kKey = "35140311222333000181570010000001230123456789";  // valid, issued in SP
// These are the namespace and version attributes expected on each CT-e root element; ConsCad and
// the header carry the nfe namespace instead.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"";

// Copies the generator's alert list into a vector so that EXPECT_EQ compares the whole list in
// order and prints both sides on a mismatch.
std::vector<std::string> Alerts(const kivGerador::TGerador& gerador) {
  std::vector<std::string> alerts;
  for (int i = 0; i < gerador.ListaDeAlertas.Count(); ++i) alerts.push_back(gerador.ListaDeAlertas[i]);
  return alerts;
}

// This is the baseline voiding request, which yields no alerts; failure rows copy it and change
// one field. The justification holds an ampersand and accented letters, which the expected text
// shows escaped and written without accents.
morvInutCTe::TinutCTe SoundVoiding() {
  morvInutCTe::TinutCTe request;
  request.tpAmb = taHomologacao;
  request.cUF = 35;
  request.ano = 14;
  request.CNPJ = "11222333000181";
  request.modelo = 57;
  request.serie = 1;
  request.nCTIni = 10;
  request.nCTFin = 20;
  request.xJust = "Falha & sistema de numeração";
  return request;
}

// The sound request of every class: its exact text and, where the layout publishes one, its
// schema (the signed requests validated with a signature where the signing layer puts it).
TEST(RequestsTest, SoundRequestsAreWrittenAndValidate) {
  // Each row pairs a generator lambda with its exact expected text. The uri is the reference
  // handed to the signing helper together with the root.
  struct Row {
    const char* name;
    std::function<bool(std::string&)> generate;  // fills the text, returns the result
    std::string xml;
    const char* schema;   // "" none
    const char* root;     // signed root, "" unsigned
    std::string uri;
  };
  // Built as "ID", cUF 35, the 14-digit CNPJ, modelo 57, serie padded to 001, then nCTIni and
  // nCTFin padded to nine digits each (000000010, 000000020); ano does not appear.
  const std::string voidingId = "ID351122233300018157001000000010000000020";
  const std::vector<Row> rows = {
      {"voiding",
       [](std::string& xml) {
         morvInutCTe::TinutCTe request = SoundVoiding();
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         // The lambda also requires ID() to return the same value that the Id attribute carries.
         return ok && request.ID() == "ID351122233300018157001000000010000000020";
       },
       "<inutCTe " + kNs + "><infInut Id=\"" + voidingId + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
       "<cUF>35</cUF><ano>14</ano><CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie><nCTIni>10</nCTIni>"
       "<nCTFin>20</nCTFin><xJust>Falha &amp; sistema de numeracao</xJust></infInut></inutCTe>",
       "cte-1.04/inutCte_v1.04.xsd", "inutCTe", voidingId},
      {"cancellation",
       [](std::string& xml) {
         morvCancCTe::TcancCTe request;
         // Chave is absent from the expected text; the Id comes from chCTe.
         request.Chave = "never written";
         request.tpAmb = taProducao;
         // The "CTe" prefix is dropped: the expected chCTe and Id hold kKey alone.
         request.chCTe = "CTe" + kKey;
         request.nProt = "135140000012345";
         request.xJust = "Erro & acerto <na> emissão";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<cancCTe " + kNs + "><infCanc Id=\"ID" + kKey + "\"><tpAmb>1</tpAmb><xServ>CANCELAR</xServ><chCTe>" + kKey +
           "</chCTe><nProt>135140000012345</nProt><xJust>Erro &amp; acerto &lt;na&gt; emissao</xJust></infCanc>"
           "</cancCTe>",
       "cte-1.04/cancCte_v1.04.xsd", "cancCTe", "ID" + kKey},
      {"situation",
       [](std::string& xml) {
         morvConsSitCTe::TConsSitCTe request;
         request.tpAmb = taHomologacao;
         request.chCTe = kKey;
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<consSitCTe " + kNs + "><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + kKey + "</chCTe></consSitCTe>",
       "cte-1.04/consSitCte_v1.04.xsd", "", ""},
      {"status",
       [](std::string& xml) {
         morvConsStatServ::TConsStatServ request;
         request.tpAmb = taHomologacao;
         request.cUF = 35;  // never written
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<consStatServCte " + kNs + "><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte>",
       "cte-1.04/consStatServCte_v1.04.xsd", "", ""},
      {"receipt",
       [](std::string& xml) {
         morvConsReciCTe::TConsReciCTe request;
         request.tpAmb = taProducao;
         request.nRec = "351000000012345";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<consReciCTe " + kNs + "><tpAmb>1</tpAmb><nRec>351000000012345</nRec></consReciCTe>",
       "cte-1.04/consReciCte_v1.04.xsd", "", ""},
      {"register by IE",
       [](std::string& xml) {
         // IE and CNPJ are both set, but only IE is expected in the text, so IE takes precedence.
         morvConsCad::TConsCad request;
         request.UF = "SP";
         request.IE = "110042490114";
         request.CNPJ = "11222333000181";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
       "<UF>SP</UF><IE>110042490114</IE></infCons></ConsCad>",
       "", "", ""},
      {"register by CNPJ",
       [](std::string& xml) {
         morvConsCad::TConsCad request;
         request.UF = "SP";
         // Punctuation is stripped to digits, and CNPJ is written in place of the CPF that is also
         // set.
         request.CNPJ = "11.222.333/0001-81";
         request.CPF = "123.456.789-09";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
       "<UF>SP</UF><CNPJ>11222333000181</CNPJ></infCons></ConsCad>",
       "", "", ""},
      {"register by CPF",
       [](std::string& xml) {
         morvConsCad::TConsCad request;
         request.UF = "SP";
         request.CPF = "123.456.789-09";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
       "<UF>SP</UF><CPF>12345678909</CPF></infCons></ConsCad>",
       "", "", ""},
      {"register without identification",
       [](std::string& xml) {
         // With neither IE, CNPJ nor CPF the request still succeeds and writes only UF.
         morvConsCad::TConsCad request;
         request.UF = "SP";
         const bool ok = request.GenerateXml();
         xml = request.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
       "<UF>SP</UF></infCons></ConsCad>",
       "", "", ""},
      {"header",
       [](std::string& xml) {
         // The header is the only expected text that opens with an XML declaration.
         morvCabecalho::TCabecalho header;
         header.Versao = "1.04";
         header.VersaoDados = "2.00";
         const bool ok = header.GenerateXml();
         xml = header.Gerador.ArquivoFormatoXML;
         return ok;
       },
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><cabecMsg "
       "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.04\"><versaoDados>2.00</versaoDados></cabecMsg>",
       "", "", ""},
  };
  for (const Row& row : rows) {
    std::string xml;
    EXPECT_TRUE(row.generate(xml)) << row.name;
    EXPECT_EQ(xml, row.xml) << row.name;
    // An empty schema string means the layout has no XSD to check against, so only the text
    // comparison applies.
    if (*row.schema == 0) continue;
    // Only requests with a signed root are signed before validation, using that root and the row's
    // Id as reference.
    const std::string document = *row.root ? servicestest::Signed(xml, row.root, row.uri) : xml;
    // An empty error list means the document passed schema validation.
    EXPECT_EQ(zemotest::SchemaErrors(document, row.schema), std::vector<std::string>{}) << row.name;
  }
}

// A justification of sixteen characters whose blank run collapses: seven are written.
const std::string kCollapsing = "abc" + std::string(10, ' ') + "def";

// The alert lines of the requests' failure cases; the element is written all the same.
TEST(RequestsTest, AlertsOfFailureCases) {
  // Each voiding alert starts with "TAG:" and the opening tags down to infInut, including the Id
  // computed for that request; the " ID:code/field - message" part follows it.
  const auto voidingPath = [](const std::string& id) {
    return "TAG:<inutCTe " + kNs + "><infInut Id=\"" + id + "\">";
  };
  struct Row {
    const char* name;
    std::function<void(morvInutCTe::TinutCTe&)> change;
    std::string id;
    std::string written;  // a part the text must hold
    std::vector<std::string> alerts;
  };
  const std::string soundId = "ID351122233300018157001000000010000000020";
  // Each Id follows the composition of the sound one. With an empty CNPJ it shrinks to ID 35 57
  // 001 and the two numbers, and the ID itself raises an extra DP04 alert ahead of the two CNPJ
  // alerts. With a 12- or 13-digit CNPJ, the digits enter the Id unpadded.
  const std::vector<Row> voiding = {
      {"punctuated CNPJ", [](morvInutCTe::TinutCTe& r) { r.CNPJ = "11.222.333/0001-81"; }, soundId,
       "<CNPJ>11222333000181</CNPJ>", {voidingPath(soundId) + " ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"empty CNPJ", [](morvInutCTe::TinutCTe& r) { r.CNPJ = ""; }, "ID3557001000000010000000020", "<CNPJ/>",
       {voidingPath("ID3557001000000010000000020") + " ID:DP04/ID() - ID de inutilização inválido.",
        voidingPath("ID3557001000000010000000020") + " ID:DP09/CNPJ(CNPJ(MF)) - Nenhum valor informado.",
        voidingPath("ID3557001000000010000000020") + " ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"12-digit CNPJ", [](morvInutCTe::TinutCTe& r) { r.CNPJ = "112223330001"; },
       "ID3511222333000157001000000010000000020", "<CNPJ>112223330001</CNPJ>",
       {voidingPath("ID3511222333000157001000000010000000020") +
            " ID:DP09/CNPJ(CNPJ(MF)) - Tamanho menor que o mínimo permitido [112223330001].",
        voidingPath("ID3511222333000157001000000010000000020") + " ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"13-digit CNPJ", [](morvInutCTe::TinutCTe& r) { r.CNPJ = "1122233300018"; },
       "ID35112223330001857001000000010000000020", "<CNPJ>1122233300018</CNPJ>",
       {voidingPath("ID35112223330001857001000000010000000020") +
            " ID:DP09/CNPJ(CNPJ(MF)) - Tamanho menor que o mínimo permitido [1122233300018].",
        voidingPath("ID35112223330001857001000000010000000020") + " ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"reversed range",
       [](morvInutCTe::TinutCTe& r) {
         // With nCTIni 20 and nCTFin 10 the Id carries 20 then 10 and the DP13 alert is raised.
         // Equal numbers, as in the next row, raise nothing.
         r.nCTIni = 20;
         r.nCTFin = 10;
       },
       "ID351122233300018157001000000020000000010", "<nCTIni>20</nCTIni><nCTFin>10</nCTFin>",
       {voidingPath("ID351122233300018157001000000020000000010") +
        " ID:DP13/nCTFin(Numero final) - O numero final não pode ser menor que o inicial."}},
      {"one-number range", [](morvInutCTe::TinutCTe& r) { r.nCTIni = 20; },
       "ID351122233300018157001000000020000000020", "<nCTIni>20</nCTIni><nCTFin>20</nCTFin>", {}},
      {"state code", [](morvInutCTe::TinutCTe& r) { r.cUF = 99; }, "ID991122233300018157001000000010000000020",
       "<cUF>99</cUF>",
       {voidingPath("ID991122233300018157001000000010000000020") +
        " ID:DP07/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."}},
      {"short justification", [](morvInutCTe::TinutCTe& r) { r.xJust = "Erro"; }, soundId, "<xJust>Erro</xJust>",
       {voidingPath(soundId) + " ID:CP14/xJust(Justificativa) - Tamanho menor que o mínimo permitido [Erro]."}},
      // Sixteen characters typed, seven written: the size is that of what is written.
      {"justification short once its blanks collapse", [](morvInutCTe::TinutCTe& r) { r.xJust = kCollapsing; },
       soundId, "<xJust>abc def</xJust>",
       {voidingPath(soundId) + " ID:CP14/xJust(Justificativa) - Tamanho menor que o mínimo permitido [" + kCollapsing +
        "]."}},
  };
  for (const Row& row : voiding) {
    morvInutCTe::TinutCTe request = SoundVoiding();
    row.change(request);
    // GenerateXml is expected to return true exactly when no alert was recorded.
    EXPECT_EQ(request.GenerateXml(), row.alerts.empty()) << row.name;
    EXPECT_EQ(request.ID(), row.id) << row.name;
    // The text is still produced on failure: the row's fragment must appear, with the CNPJ written
    // as digits and the blanks collapsed.
    EXPECT_NE(request.Gerador.ArquivoFormatoXML.find(row.written), std::string::npos) << row.name;
    EXPECT_EQ(Alerts(request.Gerador), row.alerts) << row.name;
  }

  morvCancCTe::TcancCTe cancellation;
  // This is kKey with its last character replaced by 0. The alert path carries that altered key in
  // the Id, and the invalid key is the only alert even though tpAmb is left unset.
  cancellation.chCTe = kKey.substr(0, 43) + "0";
  cancellation.nProt = "135140000012345";
  cancellation.xJust = "Erro na emissao do conhecimento";
  EXPECT_FALSE(cancellation.GenerateXml());
  EXPECT_EQ(Alerts(cancellation.Gerador),
            std::vector<std::string>{"TAG:<cancCTe " + kNs + "><infCanc Id=\"ID" + kKey.substr(0, 43) +
                                     "0\"> ID:CP07/chCTe() - Chave do CTe inválida."});

  morvCancCTe::TcancCTe collapsing;
  collapsing.chCTe = kKey;
  collapsing.nProt = "135140000012345";
  collapsing.xJust = kCollapsing;
  // "abc def" has 7 characters, which triggers the size alert, yet the message quotes the typed
  // sixteen-character value. Cancellation reports this under CP09, whereas voiding uses CP14.
  EXPECT_FALSE(collapsing.GenerateXml());
  EXPECT_NE(collapsing.Gerador.ArquivoFormatoXML.find("<xJust>abc def</xJust>"), std::string::npos);
  EXPECT_EQ(Alerts(collapsing.Gerador),
            std::vector<std::string>{"TAG:<cancCTe " + kNs + "><infCanc Id=\"ID" + kKey +
                                     "\"> ID:CP09/xJust(Justificativa) - Tamanho menor que o mínimo permitido [" +
                                     kCollapsing + "]."});

  morvConsSitCTe::TConsSitCTe situation;
  // A three-character key yields two alerts in this order: the size alert, then the invalid key.
  situation.chCTe = "123";
  EXPECT_FALSE(situation.GenerateXml());
  EXPECT_EQ(Alerts(situation.Gerador),
            (std::vector<std::string>{
                "TAG:<consSitCTe " + kNs + "> ID:EP05/chCTe(Chave do CTe) - Tamanho menor que o mínimo permitido [123].",
                "TAG:<consSitCTe " + kNs + "> ID:EP05/chCTe() - Chave do CTe inválida."}));

  morvConsReciCTe::TConsReciCTe receipt;
  // Here the content alert precedes the size alert, the reverse of the situation order.
  receipt.nRec = "12a";
  EXPECT_FALSE(receipt.GenerateXml());
  EXPECT_EQ(Alerts(receipt.Gerador),
            (std::vector<std::string>{
                "TAG:<consReciCTe " + kNs + "> ID:BP04/nRec(Numero do recibo) - Conteúdo inválido.",
                "TAG:<consReciCTe " + kNs + "> ID:BP04/nRec(Numero do recibo) - Tamanho menor que o mínimo permitido [12a]."}));
  // The invalid receipt number is written as typed. With tpAmb unset, the expected text carries 1.
  EXPECT_EQ(receipt.Gerador.ArquivoFormatoXML, "<consReciCTe " + kNs + "><tpAmb>1</tpAmb><nRec>12a</nRec></consReciCTe>");

  morvConsCad::TConsCad bad;
  bad.UF = "SP";
  // A CPF that fails validation gives a single content alert whose path ends at infCons.
  bad.CPF = "123.456.789-00";
  EXPECT_FALSE(bad.GenerateXml());
  EXPECT_EQ(Alerts(bad.Gerador), std::vector<std::string>{
                                     "TAG:<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                                     " ID:GP08/CPF(CPF) - Conteúdo inválido."});
}

// Alerts are kept between calls: a request that once failed answers false until its alert list
// is emptied, while its text is rewritten each time.
TEST(RequestsTest, AlertsOutliveTheCall) {
  morvInutCTe::TinutCTe request = SoundVoiding();
  // 30 exceeds nCTFin 20, so one alert is recorded.
  request.nCTIni = 30;
  EXPECT_FALSE(request.GenerateXml());
  request.nCTIni = 10;
  // Restoring a valid range is not enough: the earlier alert remains and the call returns false.
  EXPECT_FALSE(request.GenerateXml());
  // The second call adds no alert, so the count stays at one.
  EXPECT_EQ(request.Gerador.ListaDeAlertas.Count(), 1);
  EXPECT_EQ(request.Gerador.ArquivoFormatoXML.find("<inutCTe"), 0u);
  // The root occurs once, at position 0, so each call replaces the text rather than appending to
  // it.
  EXPECT_EQ(request.Gerador.ArquivoFormatoXML.find("<inutCTe", 1), std::string::npos);
  request.Gerador.ListaDeAlertas.Clear();
  // Only after clearing the list does the same request succeed.
  EXPECT_TRUE(request.GenerateXml());
}

// A justification is prepared once, by the generator: its specials are escaped exactly once.
TEST(RequestsTest, JustificationIsEscapedOnce) {
  const std::string typed = "Nota & \"aspas\" <tag> 'x'  e   espacos";
  // The expected text escapes &, double quote, < and > as entities and the apostrophe as &#39;;
  // the runs of two and three blanks each collapse to one.
  const std::string written = "Nota &amp; &quot;aspas&quot; &lt;tag&gt; &#39;x&#39; e espacos";
  morvInutCTe::TinutCTe voiding = SoundVoiding();
  voiding.xJust = typed;
  voiding.GenerateXml();
  EXPECT_NE(voiding.Gerador.ArquivoFormatoXML.find("<xJust>" + written + "</xJust>"), std::string::npos)
      << voiding.Gerador.ArquivoFormatoXML;
  // The cancellation is built without nProt and its result is ignored; only the written
  // justification is compared.
  morvCancCTe::TcancCTe cancellation;
  cancellation.chCTe = kKey;
  cancellation.xJust = typed;
  cancellation.GenerateXml();
  EXPECT_NE(cancellation.Gerador.ArquivoFormatoXML.find("<xJust>" + written + "</xJust>"), std::string::npos)
      << cancellation.Gerador.ArquivoFormatoXML;
}

}  // namespace
