/*
 * Checks that TSignature writes the signature element for CT-e and NF-e documents. Each test sets
 * URI, DigestValue, SignatureValue and X509Certificate, then calls GenerateXmlCTe or
 * GenerateXmlNFe. The call returns a success flag, puts the text in Gerador.ArquivoFormatoXML and
 * puts any alerts in Gerador.ListaDeAlertas. OneLine builds the expected text for the default,
 * unindented options. The last test shows that alerts stay on the generator across calls, so a
 * failure also fails every later generation on the same object.
 */
#include "foundation/Signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kivSignature::TSignature;

namespace {

// The CanonicalizationMethod and the second Transform both use this constant, so the two
// algorithms in the expected text always match.
const std::string kCanon = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The element with the given reference and values, in the one-line form of the default options.
std::string OneLine(const std::string& reference, const std::string& digest,
                    const std::string& signature, const std::string& certificate) {
  // The reference is used exactly as passed, and callers add the "#CTe" or "#NFe" prefix. The
  // digest, signature and certificate are spliced in unchanged; the test values hold only
  // Base64-style characters, so no escaping is tested.
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
         "<SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"" + kCanon + "\" />"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
         "<Reference URI=\"" + reference + "\">"
         "<Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
         "<Transform Algorithm=\"" + kCanon + "\" />"
         "</Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
         "<DigestValue>" + digest + "</DigestValue>"
         "</Reference>"
         "</SignedInfo>"
         "<SignatureValue>" + signature + "</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>" + certificate + "</X509Certificate></X509Data></KeyInfo>"
         "</Signature>";
}

// Forty-four digit key used as the URI; the generator prefixes it with "#CTe" or "#NFe" depending
// on the method called.
const char* const kKey = "35140112345678000190570010000000011000000018";

TEST(SignatureTest, ElementLayoutsForBothDocumentKinds) {
  struct Row {
    const char* name;
    bool nfe;
    std::string uri, digest, signature, certificate;
    std::string expected;
  };
  // The first row shows that empty values are accepted: the reference still becomes "#CTe", the
  // result is true and no alert is raised.
  const Row rows[] = {
      {"CT-e, all empty", false, "", "", "", "", OneLine("#CTe", "", "", "")},
      {"CT-e with values", false, kKey, "q0dV+a=", "c2ln/bmE=", "TUlJ",
       OneLine(std::string("#CTe") + kKey, "q0dV+a=", "c2ln/bmE=", "TUlJ")},
      {"NF-e with values", true, kKey, "ZGln", "c2ln", "Y2VydA==",
       OneLine(std::string("#NFe") + kKey, "ZGln", "c2ln", "Y2VydA==")},
  };
  for (const Row& row : rows) {
    TSignature s;
    s.URI = row.uri;
    s.DigestValue = row.digest;
    s.SignatureValue = row.signature;
    s.X509Certificate = row.certificate;
    // The flag chooses the generator; the expected texts differ only in the reference prefix.
    const bool ok = row.nfe ? s.GenerateXmlNFe() : s.GenerateXmlCTe();
    EXPECT_TRUE(ok) << row.name;
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, row.expected) << row.name;
    // Values within their limits must leave the alert list empty, otherwise the flag above would
    // be false.
    EXPECT_EQ(s.Gerador.ListaDeAlertas.Count(), 0) << row.name;
  }
}

TEST(SignatureTest, IndentedElementKeepsItsLevelsBalanced) {
  TSignature s;
  s.URI = kKey;
  s.DigestValue = "D";
  s.SignatureValue = "S";
  s.X509Certificate = "C";
  s.Gerador.Opcoes.IdentarXML = true;
  // The expected text assumes three spaces per level, so the test stops here if the default
  // changes.
  ASSERT_EQ(s.Gerador.Opcoes.TamanhoIdentacao, 3);
  ASSERT_TRUE(s.GenerateXmlCTe());

  // Each line, including the last, ends in CR LF, and each nesting step adds three spaces.
  const std::string expected =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n"
      "   <SignedInfo>\r\n"
      "      <CanonicalizationMethod Algorithm=\"" + kCanon + "\" />\r\n"
      "      <SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />\r\n"
      "      <Reference URI=\"#CTe" + kKey + "\">\r\n"
      "         <Transforms>\r\n"
      "            <Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />\r\n"
      "            <Transform Algorithm=\"" + kCanon + "\" />\r\n"
      "         </Transforms>\r\n"
      "         <DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />\r\n"
      "            <DigestValue>D</DigestValue>\r\n"
      "      </Reference>\r\n"
      "   </SignedInfo>\r\n"
      "   <SignatureValue>S</SignatureValue>\r\n"
      "   <KeyInfo>\r\n"
      "      <X509Data>\r\n"
      "         <X509Certificate>C</X509Certificate>\r\n"
      "      </X509Data>\r\n"
      "   </KeyInfo>\r\n"
      "</Signature>\r\n";
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, expected);
  // The owner's generator may write more after the element; its level must be back at zero.
  EXPECT_EQ(s.Gerador.Opcoes.IndentLevel, 0);
}

// A 1500-character certificate is over the allowed size: generation returns false but still writes
// the whole value into the element.
TEST(SignatureTest, LongCertificateIsWrittenWholeAndFailsEveryLaterGeneration) {
  TSignature s;
  s.URI = kKey;
  s.X509Certificate = std::string(1500, 'A');
  EXPECT_FALSE(s.GenerateXmlCTe());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
            OneLine(std::string("#CTe") + kKey, "", "", std::string(1500, 'A')));
  ASSERT_EQ(s.Gerador.ListaDeAlertas.Count(), 1);
  const std::string alert = s.Gerador.ListaDeAlertas[0];
  const std::string tail = "ID:XS21/X509Certificate(X509 Certificate) - "
                           "Tamanho maior que o máximo permitido [" + std::string(1500, 'A') + "].";
  // Only the end of the alert is pinned down. std::min keeps substr in range, so an alert shorter
  // than the tail is compared whole and fails.
  EXPECT_EQ(alert.substr(alert.size() - std::min(alert.size(), tail.size())), tail);

  // The text is rewritten, not appended to; the earlier alert still makes the result false.
  s.X509Certificate = "Y2VydA==";
  EXPECT_FALSE(s.GenerateXmlCTe());
  EXPECT_EQ(s.Gerador.ArquivoFormatoXML, OneLine(std::string("#CTe") + kKey, "", "", "Y2VydA=="));
  // A valid certificate adds no alert, and the old one is not cleared, so the count stays at one.
  EXPECT_EQ(s.Gerador.ListaDeAlertas.Count(), 1);
}

}  // namespace
