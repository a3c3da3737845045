// The certificate lookup on a hardware token (a software token made at test time): the fields
// filled as from a file, one whole call over mutual TLS with a request signed on the token, a
// refused PIN never handed over again, and a clear error for each way a token fails. The PIN
// never appears in a message.
#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cte/CTeConfiguracoes.h"
#include "services/Certificados.h"
#include "services/CertificadosToken.h"
#include "services/CTeWebServices.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/SoftToken.h"

namespace {

using namespace zemotest;
using ZemoCTeConfiguracoes::TConfiguracoes;

// Settings that look the test client's certificate up on the software token labelled `label`.
void UseToken(TConfiguracoes& settings, const std::string& label, const std::string& pin) {
  auto& certificates = settings.Certificados();
  certificates.ModuloPKCS11 = GetSoftToken().module;
  certificates.RotuloToken = label;
  certificates.SetNumeroSerie(GetTestPki().clientSerialHex);
  certificates.Senha = pin;
}

TEST(CertificadosTokenTest, LookupBySerialFillsTheFieldsAsFromAFile) {
  const TestPki& pki = GetTestPki();
  const SoftToken& token = GetSoftToken();
  TConfiguracoes conf(nullptr);
  UseToken(conf, token.label, token.pin);
  conf.Certificados().SetNumeroSerie(pki.clientSerialVariant);
  auto& cert = conf.Certificados();
  const ZemoCertificados::PCertificado fromFile = ClientCertificate();
  EXPECT_EQ(cert.SubjectName(), pki.clientSubject);  // the first getter runs the lookup
  EXPECT_EQ(cert.CNPJ(), pki.clientCnpj);
  EXPECT_EQ(cert.DataVenc(), fromFile->DataVenc());

  const ZemoCertificados::PCertificado found = cert.GetCertificate();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Arquivo(), token.module);
  EXPECT_EQ(found->CertificadoBase64(), fromFile->CertificadoBase64());
  ASSERT_EQ(found->Cadeia().size(), 1u);  // the CA certificate the token holds beside it
  EXPECT_EQ(ZemoCertificados::SerialNumberOf(found->Cadeia()[0]), "1");
  // The key is a handle on the token: its private part is nowhere in the process.
  BIGNUM* d = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(found->ChavePrivada(), "d", &d), 0);
  BN_free(d);
}

TEST(CertificadosTokenTest, WholeCallOverMutualTlsSignedAndConnectedWithTheTokenKey) {
  const TestPki& pki = GetTestPki();
  // The tokens take long to make on a busy machine: they are made before the stub starts waiting.
  const SoftToken& token = GetSoftToken();
  zemotest::HttpsStub::Options options;
  options.serverCert = pki.serverCert;
  options.serverKey = pki.serverKey;
  options.clientCa = pki.caCert;
  HttpsStub stub(options);
  const std::string action = "http://www.portalfiscal.inf.br/cte/wsdl/CteCancelamento/cteCancelamentoCT";
  const std::string answer =
      "<retCancCTe versao=\"1.04\" " + clientstest::kCteNs + "><infCanc><tpAmb>2</tpAmb><cUF>35</cUF>"
      "<verAplic>SP</verAplic><cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><chCTe>" +
      clientstest::kKey + "</chCTe><dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000002</nProt>"
      "</infCanc></retCancCTe>";
  stub.ReplyForAction(action, StubReply{200, clientstest::Reply("cteCancelamentoCTResult", answer),
                                        "application/soap+xml; charset=utf-8", false});
  ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));

  clientstest::Services s;
  UseToken(s.settings(), token.label, token.pin);
  s.settings().WebServices().CABundle = pki.caCert;
  s.ws().SetTransportFactory([](const ZemoHttpTransport::TTransportOptions& o) {
    return std::unique_ptr<ZemoHttpTransport::THttpTransport>(new ZemoHttpTransport::TCurlTransport(o));
  });
  auto& cancellation = s.ws().Cancellation();
  cancellation.chCTe = clientstest::kKey;
  cancellation.nProt = "135120000000001";
  cancellation.xJust = "Erro na emissao do conhecimento";
  EXPECT_TRUE(cancellation.Execute()) << cancellation.ResultMessage;
  stub.Wait();

  const auto requests = stub.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].clientSubject, pki.clientSubject);
  EXPECT_NE(requests[0].body.find(cancellation.RequestData), std::string::npos);
  std::string output;
  EXPECT_TRUE(clientstest::SignatureVerifies(cancellation.RequestData, 1, output)) << output;
  EXPECT_EQ(cancellation.nProt, "135120000000002");
}

TEST(CertificadosTokenTest, ARefusedPinIsNeverHandedOverAgain) {
  const SoftToken& token = GetSoftToken();
  const std::string wrong = "27182818";
  const std::string refused = "O token \"" + token.pinLabel +
                              "\" recusou a Senha (PIN) informada; ela não será tentada de novo, para não bloquear o token.";
  TConfiguracoes conf(nullptr);
  UseToken(conf, token.pinLabel, wrong);
  const std::size_t before = ZemoCertificados::TokenLoginAttempts();
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), refused);
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), before + 1);

  // The same Senha again, from these settings or from others: the error, and no login.
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), refused);
  TConfiguracoes other(nullptr);
  UseToken(other, token.pinLabel, wrong);
  EXPECT_EQ(ErrorOf([&] { other.Certificados().CNPJ(); }), refused);
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), before + 1);

  // A PIN is refused by a token, not by the module: another token of the module whose PIN it is
  // gets it once and gives its certificate.
  TConfiguracoes owner(nullptr);
  UseToken(owner, token.otherPinLabel, wrong);
  ASSERT_EQ(wrong, token.otherPin);
  EXPECT_NE(owner.Certificados().GetCertificate(), nullptr);
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), before + 2);

  // A corrected Senha is handed over once; the session it opens serves every later lookup.
  conf.Certificados().Senha = token.pin;
  EXPECT_NE(conf.Certificados().GetCertificate(), nullptr);
  ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();
  EXPECT_NE(conf.Certificados().GetCertificate(), nullptr);
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), before + 3);
}

// The settings' ClearCache reaches the token store: the next lookup reads the certificate anew
// from the token, which stays logged in.
TEST(CertificadosTokenTest, ClearingTheCacheReadsTheCertificateAnewWithoutALogin) {
  const SoftToken& token = GetSoftToken();
  TConfiguracoes conf(nullptr);
  UseToken(conf, token.label, token.pin);
  const ZemoCertificados::PCertificado first = conf.Certificados().GetCertificate();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(conf.Certificados().GetCertificate(), first);
  const std::size_t attempts = ZemoCertificados::TokenLoginAttempts();
  ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();
  const ZemoCertificados::PCertificado again = conf.Certificados().GetCertificate();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->CertificadoBase64(), first->CertificadoBase64());
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), attempts);
}

// The path of a shared library that loads but is no PKCS#11 module: OpenSSL's own.
std::string LibraryWithoutPkcs11() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&EVP_sha256), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

TEST(CertificadosTokenTest, EachFailureHasItsOwnError) {
  const SoftToken& token = GetSoftToken();
  const std::string serial = GetTestPki().clientSerialHex;
  const std::string notPkcs11 = LibraryWithoutPkcs11();
  ASSERT_FALSE(notPkcs11.empty());
  const struct {
    const char* title;
    std::string module;
    std::string label;
    std::string serial;
    std::string pin;
    std::string error;
    bool mayLogIn;
    int wrongPins = -1;  // for the card module: the wrong PINs its card counted already
    int wrongPinsAfter = -1;  // ... and after the lookup, when not the same
  } cases[] = {
      {"módulo inexistente", "/nao/existe/modulo.so", token.label, serial, token.pin,
       "Não foi possível carregar o módulo PKCS#11 (/nao/existe/modulo.so: cannot open shared object file: No such "
       "file or directory)", false},
      {"biblioteca que não é PKCS#11", notPkcs11, token.label, serial, token.pin,
       "O arquivo não é um módulo PKCS#11: " + notPkcs11, false},
      {"token ausente", token.module, "Zemo Ausente", serial, token.pin,
       "Token \"Zemo Ausente\" não está presente no módulo PKCS#11: " + token.module, false},
      {"PIN bloqueado", token.cardModule, token.cardLabel, serial, token.pin,
       "O PIN do token \"" + token.cardLabel + "\" está bloqueado.", false, 3},
      // Two runs of a job with a PIN the token no longer takes: the third hands it nothing.
      {"última tentativa do PIN", token.cardModule, token.cardLabel, serial, token.pin,
       "O token \"" + token.cardLabel + "\" avisa que a próxima Senha (PIN) errada o bloqueia; nenhuma Senha lhe "
       "será entregue. Confirme o PIN com a ferramenta do fabricante do token, o que zera a contagem de erros.", false, 2},
      // A lookup refused at its login leaves no session open: a card allows few.
      {"PIN recusado", token.cardModule, token.cardLabel, serial, "11235813",
       "O token \"" + token.cardLabel + "\" recusou a Senha (PIN) informada; ela não será tentada de novo, para não "
       "bloquear o token.", true, 0, 1},
      {"chave que não é a do certificado", token.module, token.swappedLabel, serial, token.pin,
       "A chave privada do token \"" + token.swappedLabel + "\" não corresponde ao Certificado Digital " + serial + ".",
       true},
      {"Senha vazia", token.module, token.noPinLabel, serial, "",
       "Senha (PIN) do token \"" + token.noPinLabel + "\" não informada.", false},
      {"chave fora do token (qualquer token)", token.module, "", "01", token.pin,
       "A chave privada do Certificado Digital 1 não está no token \"" + token.label + "\".", true},
      {"em nenhum token", token.module, token.label, "ABCDEF", token.pin, "Certificado Digital não encontrado!", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::optional<TestCard> card;
    if (c.wrongPins >= 0) {
      card.emplace(c.label);
      card->Reinsert();  // no login left from an earlier lookup
      card->SetWrongPins(static_cast<unsigned long>(c.wrongPins));
    }
    const int cardLogins = card ? card->UserLogins() : 0;
    TConfiguracoes conf(nullptr);
    UseToken(conf, c.label, c.pin);
    conf.Certificados().ModuloPKCS11 = c.module;
    conf.Certificados().SetNumeroSerie(c.serial);
    const std::size_t before = ZemoCertificados::TokenLoginAttempts();
    const std::string error = ErrorOf([&] { conf.Certificados().GetCertificate(); });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find(token.pin), std::string::npos);
    if (!c.mayLogIn) {
      EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), before);
    }
    if (card) {
      if (!c.mayLogIn) {
        EXPECT_EQ(card->UserLogins(), cardLogins);
      }
      EXPECT_EQ(card->WrongPins(), c.wrongPinsAfter >= 0 ? c.wrongPinsAfter : c.wrongPins);
      EXPECT_EQ(card->OpenSessions(), 0);
    }
  }
}

}  // namespace
