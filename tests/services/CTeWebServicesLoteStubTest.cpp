// The whole road of one CT-e on the loopback HTTPS stub with mutual TLS: signed by the caller,
// sent as a batch, the receipt queried while the authority is still processing it, then
// authorised; the authorised document saved, valid and still carrying a signature that verifies.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/Files.h"
#include "foundation/Util.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/SchemaValidation.h"
#include "tests/support/TestPki.h"

using namespace kivConversao;
using ZemoCTe::TZemoCTe;
using zemotest::HttpsStub;
using zemotest::StubReply;

namespace {

// The SOAP actions the stub tells requests apart by: the batch post carries the first and every
// receipt query the second, so each kind gets its own queued answer.
constexpr const char* kBatchAction = "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcao/cteRecepcaoLote";
constexpr const char* kResultAction = "http://www.portalfiscal.inf.br/cte/wsdl/CteRetRecepcao/cteRetRecepcao";

// Adds the date and time parts into one TDateTime; the time defaults to midnight, so At(2014, 3,
// 24) is the start of that day, as used for the expected delivery date.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, 0);
}

// Generic over any address record that has these members, so the emitter's, sender's and
// recipient's addresses share it; number and district are the same for all three, and only street,
// municipality, state and postcode change.
template <class Address>
void FillAddress(Address& a, const char* street, int cMun, const char* xMun, const char* uf, int cep) {
  a.xLgr = street;
  a.nro = "10";
  a.xBairro = "CENTRO";
  a.cMun = cMun;
  a.xMun = xMun;
  a.UF = uf;
  a.CEP = cep;
}

// A road CT-e from SP to RJ with what the layout requires.
void FillRoadCTe(morvCTe::TCTe& cte) {
  // The municipality codes go with the state strings beside them (3550308 with SP, 3304557 with
  // RJ), and start and end of the service are set apart from where the document is sent from.
  morvCTe::TIde& ide = cte.Ide;
  ide.cUF = 35;
  ide.cCT = 10203040;
  ide.CFOP = 6353;
  ide.natOp = "PRESTACAO DE SERVICO DE TRANSPORTE";
  ide.forPag = fpPago;
  ide.serie = 1;
  ide.nCT = 42;
  ide.dhEmi = At(2014, 3, 20, 9, 15, 30);
  ide.tpImp = tiRetrato;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "ZEMO 1.0";
  ide.cMunEnv = 3550308;
  ide.xMunEnv = "SAO PAULO";
  ide.UFEnv = "SP";
  ide.modal = mdRodoviario;
  ide.tpServ = tsNormal;
  ide.cMunIni = 3550308;
  ide.xMunIni = "SAO PAULO";
  ide.UFIni = "SP";
  ide.cMunFim = 3304557;
  ide.xMunFim = "RIO DE JANEIRO";
  ide.UFFim = "RJ";
  ide.retira = rtNao;
  ide.toma03.Toma = tmRemetente;
  cte.Compl.Entrega.TipoData = tdNaoInformado;
  cte.Compl.Entrega.TipoHora = thNaoInformado;

  cte.Emit.CNPJ = "11222333000181";
  cte.Emit.IE = "110042490114";
  cte.Emit.xNome = "TRANSPORTES EXEMPLO LTDA";
  FillAddress(cte.Emit.enderEmit, "RUA DAS FLORES", 3550308, "SAO PAULO", "SP", 1001000);
  cte.Rem.CNPJCPF = "11444777000161";
  cte.Rem.IE = "ISENTO";
  cte.Rem.xNome = "COMERCIO REMETENTE LTDA";
  FillAddress(cte.Rem.enderReme, "AVENIDA PAULISTA", 3550308, "SAO PAULO", "SP", 1310100);
  cte.Rem.enderReme.cPais = 1058;
  cte.Rem.enderReme.xPais = "BRASIL";
  cte.Rem.infNFe.Add().chave = "35120511444777000161550010000000011000000010";
  cte.Dest.CNPJCPF = "11144477735";
  cte.Dest.xNome = "MARIA DA SILVA";
  FillAddress(cte.Dest.enderDest, "RUA DO OUVIDOR", 3304557, "RIO DE JANEIRO", "RJ", 20040030);
  cte.Dest.enderDest.cPais = 1058;
  cte.Dest.enderDest.xPais = "BRASIL";

  // The amounts agree with one another: 12.00% of the 1500.00 base is 180.00 of ICMS, and the
  // service total equals the amount received.
  cte.vPrest.vTPrest = Currency::Parse("1500.00");
  cte.vPrest.vRec = Currency::Parse("1500.00");
  cte.Imp.ICMS.SituTrib = cst00;
  cte.Imp.ICMS.ICMS00.CST = cst00;
  cte.Imp.ICMS.ICMS00.vBC = Currency::Parse("1500.00");
  cte.Imp.ICMS.ICMS00.pICMS = Currency::Parse("12.00");
  cte.Imp.ICMS.ICMS00.vICMS = Currency::Parse("180.00");
  cte.infCarga.vCarga = Currency::Parse("25000.00");
  cte.infCarga.proPred = "ELETRONICOS";
  // One quantity entry of 1250.5 in kilograms; Add returns a reference to the new entry, so it is
  // filled in place.
  auto& weight = cte.infCarga.infQ.Add();
  weight.cUnid = uKG;
  weight.tpMed = "PESO BRUTO";
  weight.qCarga = Currency::Parse("1250.5");
  cte.Rodo.RNTRC = "12345678";
  cte.Rodo.dPrev = At(2014, 3, 24);
  cte.Rodo.Lota = ltNao;
}

// Builds a SOAP 1.2 envelope whose body holds the result element in the service's WSDL namespace,
// with the raw answer inside it.
std::string Soap(const std::string& service, const std::string& resultElement, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><" + resultElement + " xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/" + service + "\">" +
         content + "</" + resultElement + "></soap:Body></soap:Envelope>";
}

std::string ReceiptAnswer(const std::string& status, const std::string& protocol) {
  return Soap("CteRetRecepcao", "cteRetRecepcaoResult",
              "<retConsReciCTe versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
              "<verAplic>SP-CTe-01</verAplic><nRec>351000000012345</nRec>" + status + "<cUF>35</cUF>" + protocol +
              "</retConsReciCTe>");
}

// A 200 reply with the SOAP 1.2 content type the client reads.
StubReply Ok(std::string body) { return StubReply{200, std::move(body), "application/soap+xml; charset=utf-8", false}; }

}  // namespace

TEST(BatchRoadTest, SignedBatchInProcessTwiceThenAuthorised) {
  TempFolder folder;
  const auto& pki = zemotest::GetTestPki();
  HttpsStub::Options options;
  options.serverCert = pki.serverCert;
  options.serverKey = pki.serverKey;
  options.clientCa = pki.caCert;
  options.maxConnections = 4;  // the batch and three queries
  HttpsStub stub(options);
  ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));

  TZemoCTe component;
  auto& settings = component.Configuracoes();
  settings.WebServices().SetUF("SP");
  settings.WebServices().SetAmbiente(taHomologacao);
  // The client trusts the test CA, the same CA the stub checks client certificates against, so
  // both sides of the mutual TLS handshake succeed.
  settings.WebServices().CABundle = pki.caCert;
  settings.Certificados().SetPathCertificados(pki.folder);
  // The client certificate is picked from the PKI folder by its hex serial; this is the
  // certificate whose subject the stub records on every connection.
  settings.Certificados().SetNumeroSerie(pki.clientSerialHex);
  settings.Certificados().Senha = pki.clientPassword;
  // Saving is on, so SaveToFile below writes under the temporary folder and the authorised
  // document later replaces that file.
  settings.Geral().Salvar = true;
  settings.Geral().SetPathSalvar(folder.Prefix() + "saved/");
  // Messages are dropped so the run never stops on a message shown to the user.
  component.ShowMessage = [](const std::string&) {};

  // The caller signs the document's text and keeps the signature's values in its model.
  auto& document = component.Conhecimentos().Add();
  FillRoadCTe(document.CTe);
  // Generated before any signature values are set, so this is the text that CTeUtil::Sign signs.
  const std::string unsignedXml = document.GenerateXml();
  std::string signedXml;
  std::string message;
  ASSERT_TRUE(CTeUtil::Sign(unsignedXml, *settings.Certificados().GetCertificate(), signedXml, message)) << message;
  auto& signature = document.CTe.signature;
  // SubstringBetween takes the text between the markers, so only the values are kept; the model
  // writes the Signature element around them again when it generates.
  signature.DigestValue = ZemoUtil::SubstringBetween(signedXml, "<DigestValue>", "</DigestValue>");
  signature.SignatureValue = ZemoUtil::SubstringBetween(signedXml, "<SignatureValue>", "</SignatureValue>");
  signature.X509Certificate = ZemoUtil::SubstringBetween(signedXml, "<X509Certificate>", "</X509Certificate>");
  // Generating again writes the same document with the kept signature (empty elements closed
  // the writer's way, which canonicalisation does not see), so what the batch carries verifies.
  const std::string regenerated = document.GenerateXml();
  std::string output;
  // xmlsec1 checks the signature against the element named infCte, which proves the regenerated
  // text still matches its digest.
  EXPECT_TRUE(zemotest::VerifiedByXmlsec1(regenerated, "infCte", output)) << output;
  // The saved folder is created here, before SaveToFile runs, so the save has a folder to write
  // into.
  std::filesystem::create_directories(folder.Path() / "saved");
  ASSERT_TRUE(document.SaveToFile()) << document.LastSaveError();
  // The key is the Id without its three-character "CTe" prefix, as generated from the Ide and
  // emitter fields.
  const std::string key = document.CTe.infCTe.ID.substr(3);

  // The protocol names this document's key and its digest as digVal, so it belongs to the signed
  // document that was sent; the test later finds this exact text in the saved file.
  const std::string authorised =
      "<protCTe versao=\"1.04\"><infProt Id=\"CTe135140000000042\"><tpAmb>2</tpAmb><verAplic>SP-CTe-01</verAplic>"
      "<chCTe>" + key + "</chCTe><dhRecbto>2014-03-20T09:20:00</dhRecbto><nProt>135140000000042</nProt>"
      "<digVal>" + signature.DigestValue + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo>"
      "</infProt></protCTe>";
  // Status 103 with receipt 351000000012345 is a batch the authority accepted, and that receipt
  // number is what BatchResult queries.
  stub.ReplyForAction(kBatchAction,
                      Ok(Soap("CteRecepcao", "cteRecepcaoLoteResult",
                              "<retEnviCte versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
                              "<cUF>35</cUF><verAplic>SP-CTe-01</verAplic><cStat>103</cStat>"
                              "<xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>351000000012345</nRec>"
                              "<dhRecbto>2014-03-20T09:19:00</dhRecbto><tMed>1</tMed></infRec></retEnviCte>")));
  // Until the sleeper swaps it, every receipt query is answered with 105, in process, and no
  // protocol.
  stub.ReplyForAction(kResultAction, Ok(ReceiptAnswer("<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>", "")));

  auto& batch = component.WebServices().BatchSubmission();
  batch.Lote = "1";
  ASSERT_TRUE(batch.Execute()) << batch.ResultMessage;
  EXPECT_EQ(batch.nRec, "351000000012345");

  // The authority finishes while the client waits after its second query.
  auto& result = component.WebServices().BatchResult();
  result.nRec = batch.nRec;
  std::vector<std::uint32_t> waits;
  // The sleeper stands in for the real wait. Query 1 gets 105, wait 1; query 2 gets 105, and
  // during wait 2 the reply becomes 104 with the protocol, so query 3 authorises. That makes four
  // connections in all.
  result.Sleeper = [&](std::uint32_t ms) {
    waits.push_back(ms);
    if (waits.size() == 2)
      stub.ReplyForAction(kResultAction,
                          Ok(ReceiptAnswer("<cStat>104</cStat><xMotivo>Lote processado</xMotivo>", authorised)));
  };
  ASSERT_TRUE(result.Execute()) << result.ResultMessage;
  // Waits for the stub before its recorded requests are read.
  stub.Wait();
  // Two waits of 1000 ms, one after each answer that was still in process; the 104 answer needs no
  // wait.
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{1000, 1000}));
  EXPECT_TRUE(document.Confirmed);
  EXPECT_EQ(document.StatusText, "Autorizado o uso do CT-e");
  EXPECT_EQ(result.nProt, "135140000000042");

  // What reached the server: the batch with the signed document, then three queries, each over
  // a connection made with the client's certificate.
  const auto requests = stub.Requests();
  // One batch post and three receipt queries.
  ASSERT_EQ(requests.size(), 4u);
  // The stub saw the client certificate's subject on every connection, so each request used mutual
  // TLS.
  for (const auto& r : requests) EXPECT_EQ(r.clientSubject, pki.clientSubject);
  // The batch body carries the regenerated document without its XML declaration, converted from
  // the 1252 text to UTF-8 as it is sent.
  EXPECT_NE(requests[0].body.find(text1252::ToUtf8(regenerated.substr(regenerated.find("?>") + 2))), std::string::npos);
  EXPECT_TRUE(zemotest::VerifiedByXmlsec1(batch.RequestData, "infCte", output)) << output;

  // The authorised document replaced the saved one: valid, and its signature still verifies.
  ASSERT_EQ(document.SavedFileName, folder.Prefix() + "saved/" + key + "-cte.xml");
  const std::string saved = zemotest::Fixture1252(document.SavedFileName);
  // cteProc is the root element, directly after the XML declaration.
  EXPECT_EQ(saved.find("<cteProc versao=\"1.04\""), saved.find("?>") + 2);
  EXPECT_NE(saved.find(authorised), std::string::npos);
  // An empty list means the file passes the procCTe 1.04 schema.
  EXPECT_EQ(zemotest::SchemaErrors(saved, "cte-1.04/procCTe_v1.04.xsd"), std::vector<std::string>{});
  EXPECT_TRUE(zemotest::VerifiedByXmlsec1(saved, "infCte", output)) << output;
}
