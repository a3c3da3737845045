// Signing: the text kept byte for byte around one Signature element, every signature verified by
// xmlsec1 against the test CA, the failures with their messages, and signing with a key that stays
// on a token from two threads at once.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/CTeUtil.h"
#include "services/CertificadosToken.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/SoftToken.h"

namespace {

using namespace zemotest;

// The store holding the test client's PKCS#12, and that client's certificate.
class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(GetTestPki().clientP12, folder_.Path() / "cliente.pfx");
    certificate_ = ZemoCertificados::FindCertificate(folder_.Prefix(), GetTestPki().clientSerialHex,
                                                     GetTestPki().clientPassword);
    ASSERT_NE(certificate_, nullptr);
  }
  TempFolder folder_;
  ZemoCertificados::PCertificado certificate_;
};

std::string WithoutLineBreaks(std::string text) {
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t from = text.find(open);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find(close, from + open.size());
  return to == std::string::npos ? std::string() : text.substr(from + open.size(), to - from - open.size());
}

// The base64 of the client certificate alone, from its PEM copy.
std::string ClientCertificateBase64() {
  std::string pem = ReadFile(GetTestPki().clientCertPem);
  std::string body = Between(pem, "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----");
  return WithoutLineBreaks(body);
}

// The whole Signature element expected for `id`, with the computed values taken from `signedXml`.
std::string ExpectedSignature(const std::string& id, const std::string& signedXml) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
         "<Reference URI=\"#" + id + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
         "<DigestValue>" + Between(signedXml, "<DigestValue>", "</DigestValue>") + "</DigestValue>"
         "</Reference></SignedInfo>"
         "<SignatureValue>" + Between(signedXml, "<SignatureValue>", "</SignatureValue>") + "</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>" + ClientCertificateBase64() + "</X509Certificate></X509Data></KeyInfo>"
         "</Signature>";
}

// The text as the writer makes it without indentation: no line break, no blank between tags.
std::string CompactXml(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

struct SignCase {
  const char* name;
  std::string (*text)();
  const char* idElement;
  const char* id;
  const char* closing;
};

const SignCase kSignCases[] = {
    {"cte-indentado", [] { return UnsignedGoldenCte("road.xml"); }, "infCte", "CTe35120511222333000181570010000010011102030409", "</CTe>"},
    {"cte-compacto", [] { return CompactXml(UnsignedGoldenCte("air.xml")); }, "infCte", "", "</CTe>"},
    {"cte-anulacao", [] { return UnsignedGoldenCte("annulment.xml"); }, "infCte", "", "</CTe>"},
    {"cancelamento", [] { return Fixture1252(ServicesData("cancCTe.xml")); }, "infCanc", "ID35120511222333000181570010000010011102030409", "</cancCTe>"},
    {"inutilizacao", [] { return Fixture1252(ServicesData("inutCTe.xml")); }, "infInut", "ID351122233300018157001000001000000001010", "</inutCTe>"},
    {"evento-epec", [] { return Fixture1252(ServicesData("evento-epec.xml")); }, "infEvento", "ID1101133512051122233300018157001000001001110203040901", "</eventoCTe>"},
    {"evento-cce", [] { return Fixture1252(ServicesData("evento-cce.xml")); }, "infEvento", "ID1101103512051122233300018157001000001001110203040901", "</eventoCTe>"},
};

TEST_F(SigningTest, EachDocumentKindIsSignedInPlaceAndVerifies) {
  for (const SignCase& c : kSignCases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.text();
    std::string id = c.id;
    if (id.empty()) id = Between(input, "Id=\"", "\"");
    std::string signedXml = "lixo", message = "lixo";
    ASSERT_TRUE(CTeUtil::Sign(input, *certificate_, signedXml, message));
    EXPECT_EQ(message, "");

    // Everything but the line breaks is kept; the Signature is the root's last child.
    const std::string flat = WithoutLineBreaks(input);
    const std::size_t at = flat.find(c.closing);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(signedXml, flat.substr(0, at) + ExpectedSignature(id, signedXml) + flat.substr(at));
    EXPECT_EQ(Between(signedXml, "<DigestValue>", "</DigestValue>").size(), 28u);
    EXPECT_EQ(Between(signedXml, "<SignatureValue>", "</SignatureValue>").size(), 344u);

    std::string output;
    EXPECT_TRUE(VerifiedByXmlsec1(signedXml, c.idElement, output)) << output;
    std::string validation;
    EXPECT_TRUE(CTeUtil::ValidateSchema(signedXml, validation, CteSchemas())) << validation;
  }
}

TEST_F(SigningTest, ATemplateAlreadyInTheTextIsFilledInPlace) {
  // The written CT-e carries a Signature with placeholder values: it is computed where it stands,
  // no second one is added, and the placeholder certificate gives way to the signing one.
  const std::string input = Fixture1252(std::string(ZEMO_TEST_DATA) + "/cte/golden/pipeline.xml");
  std::string signedXml, message;
  ASSERT_TRUE(CTeUtil::Sign(input, *certificate_, signedXml, message));
  const std::string flat = WithoutLineBreaks(input);
  const std::size_t from = flat.find("<Signature");
  const std::size_t to = flat.find("</Signature>") + 12;
  EXPECT_EQ(signedXml.substr(0, from), flat.substr(0, from));
  EXPECT_EQ(signedXml.substr(signedXml.size() - (flat.size() - to)), flat.substr(to));
  EXPECT_EQ(signedXml.find("<Signature ", from + 1), std::string::npos);
  EXPECT_EQ(Between(signedXml, "<KeyInfo>", "</KeyInfo>"),
            "<X509Data><X509Certificate>" + ClientCertificateBase64() + "</X509Certificate></X509Data>");
  EXPECT_EQ(signedXml.find('\n'), std::string::npos);
  std::string output;
  EXPECT_TRUE(VerifiedByXmlsec1(signedXml, "infCte", output)) << output;
}

// The template as it is put before the closing tag, with its reference to `id`.
std::string InsertedTemplate(const std::string& id) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
         "<Reference URI=\"#" + id + "\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" /><DigestValue></DigestValue>"
         "</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo></KeyInfo></Signature>";
}

// A Signature template of the text's own making, referring to `uri`, with `transform` added.
std::string OwnTemplate(const std::string& uri, const std::string& transform) {
  std::string t = InsertedTemplate("");
  t.replace(t.find("URI=\"#\""), 7, "URI=\"" + uri + "\"");
  t.insert(t.find("</Transforms>"), transform);
  return t;
}

TEST_F(SigningTest, FailuresRaiseTheirMessagesAndReturnNoText) {
  const std::string broken = "<CTe><infCte Id=\"CTe1\"><ide></infCte>";
  const std::string dsigCte = "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte Id=\"CTe1\"><ide/></infCte>";
  const struct {
    const char* name;
    std::string xml;
    std::string message;
  } cases[] = {
      {"sem Id", "<cancCTe><infCanc><tpAmb>2</tpAmb></infCanc></cancCTe>", "Não encontrei inicio do URI: Id="},
      {"Id no início", "<a Id=\"x\"><infCanc/></a>", "Não encontrei inicio do URI: Id="},
      {"sem aspas", "<cancCTe><infCanc Id='ID1'></infCanc></cancCTe>", "Não encontrei inicio do URI: aspas inicial"},
      {"sem aspas finais", "<cancCTe><infCanc Id=\"ID1></infCanc></cancCTe>", "Não encontrei inicio do URI: aspas final"},
      {"tipo desconhecido", "<outro><inf Id=\"X1\"/></outro>", "Não foi possível carregar o arquivo: "},
      {"mal formado", broken + "</CTe>", "Não foi possível carregar o arquivo: " + broken + InsertedTemplate("CTe1") + "</CTe>"},
      {"assinatura fora do espaço de nomes", "<CTe><infCte Id=\"CTe1\"></infCte><Signature></Signature></CTe>",
       "Falha ao setar assinatura."},
      {"referência inexistente", dsigCte + OwnTemplate("#CTe2", "") + "</CTe>", "Assinatura Falhou."},
      {"referência a arquivo", dsigCte + OwnTemplate("file:///etc/hostname", "") + "</CTe>", "Assinatura Falhou."},
      {"transformação XSLT", dsigCte + OwnTemplate("#CTe1",
           "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\"><xsl:stylesheet "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\"/></Transform>") + "</CTe>",
       "Assinatura Falhou."},
  };
  for (const auto& c : cases) {
    std::string signedXml = "lixo", message = "lixo";
    EXPECT_EQ(ErrorOf([&] { CTeUtil::Sign(c.xml, *certificate_, signedXml, message); }), c.message) << c.name;
    EXPECT_EQ(signedXml, "") << c.name;
    EXPECT_EQ(message, "") << c.name;
  }
}

TEST(TokenSigningTest, TwoThreadsSignWithTheTokenKeyAndEverySignatureVerifies) {
  const SoftToken& token = GetSoftToken();
  const ZemoCertificados::PCertificado certificate =
      ZemoCertificados::FindTokenCertificate(token.module, token.label, GetTestPki().clientSerialHex, token.pin);
  ASSERT_NE(certificate, nullptr);
  constexpr std::size_t kPerThread = 3;
  std::vector<std::string> signedXml(2 * kPerThread), errors(2 * kPerThread);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        std::string message;
        errors[i] = ErrorOf([&] { CTeUtil::Sign(kSignCases[i].text(), *certificate, signedXml[i], message); });
      }
    });
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < signedXml.size(); ++i) {
    SCOPED_TRACE(kSignCases[i].name);
    EXPECT_EQ(errors[i], "");
    std::string output;
    EXPECT_TRUE(VerifiedByXmlsec1(signedXml[i], kSignCases[i].idElement, output)) << output;
  }
}

}  // namespace
