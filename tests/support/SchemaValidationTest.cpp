#include "tests/support/SchemaValidation.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Signature.h"

namespace {

// The signature element is the one whole document the official XML-Signature schema describes
// on its own, so it shows that valid text passes and wrong text is caught with its reason.
std::string SignatureElement(const std::string& digest) {
  kivSignature::TSignature signature;
  signature.URI = "35120511222333000181570010000012341123456784";
  signature.DigestValue = digest;
  signature.SignatureValue = "c2lnbmF0dXJl";
  signature.X509Certificate = "Y2VydGlmaWNhdGU=";
  signature.GenerateXmlCTe();
  return signature.Gerador.ArquivoFormatoXML;
}

TEST(SchemaValidationTest, ValidInvalidAndMalformedDocuments) {
  const std::string schema = "cte-1.04/xmldsig-core-schema_v1.01.xsd";
  EXPECT_EQ(zemotest::SchemaErrors(SignatureElement("ZGlnZXN0"), schema), std::vector<std::string>{});

  const std::vector<std::string> invalid = zemotest::SchemaErrors(SignatureElement("not base 64!"), schema);
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_NE(invalid[0].find("DigestValue"), std::string::npos) << invalid[0];

  const std::vector<std::string> malformed = zemotest::SchemaErrors("<Signature><SignedInfo></Signature>", schema);
  ASSERT_FALSE(malformed.empty());
  EXPECT_EQ(malformed[0].rfind("line 1: ", 0), 0u) << malformed[0];

  EXPECT_FALSE(zemotest::SchemaErrors("<a/>", "cte-1.04/no-such-schema.xsd").empty());
}

}  // namespace
