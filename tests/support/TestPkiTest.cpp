// The test PKI holds what the certificate and transport tests rely on: a chain that verifies
// against the trusted CA only, the loopback names, and a PKCS#12 that opens with its password.
#include "tests/support/TestPki.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using zemotest::GetTestPki;

// Returns a null pointer when the file cannot be opened or holds no PEM certificate. Only the
// first certificate in the file is read.
std::unique_ptr<X509, decltype(&X509_free)> ReadCert(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  return {cert, X509_free};
}

// Whether `leaf` verifies against `ca` alone, for the given host IP ("" for none).
bool Verifies(const std::string& leaf, const std::string& ca, const char* ip) {
  auto cert = ReadCert(leaf);
  auto root = ReadCert(ca);
  // A missing or unreadable file counts as not verifying.
  if (!cert || !root) return false;
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  // The store holds only this one root and loads no default paths, so trust comes from `ca` alone.
  X509_STORE_add_cert(store.get(), root.get());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr);
  // A non-empty ip must match an IP entry in the leaf's subjectAltName. The client certificate has
  // only an email entry, so the last case fails.
  if (*ip) X509_VERIFY_PARAM_set1_ip_asc(X509_STORE_CTX_get0_param(ctx.get()), ip);
  return X509_verify_cert(ctx.get()) == 1;
}

TEST(TestPki, ChainsVerifyOnlyAgainstTheirOwnCa) {
  const auto& pki = GetTestPki();
  struct Case {
    std::string leaf, ca;
    const char* ip;
    bool verifies;
  } cases[] = {
      {pki.serverCert, pki.caCert, "127.0.0.1", true},
      {pki.clientCertPem, pki.caCert, "", true},
      {pki.untrustedServerCert, pki.untrustedCaCert, "127.0.0.1", true},
      {pki.untrustedServerCert, pki.caCert, "127.0.0.1", false},
      {pki.clientCertPem, pki.caCert, "127.0.0.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Verifies(c.leaf, c.ca, c.ip), c.verifies) << c.leaf << " " << c.ip;
}

TEST(TestPki, ClientPkcs12OpensWithItsPasswordOnly) {
  const auto& pki = GetTestPki();
  // "errada" is a wrong password, and parsing the bundle with it must fail.
  for (const std::string& password : {pki.clientPassword, std::string("errada")}) {
    FILE* f = std::fopen(pki.clientP12.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    PKCS12* p12 = d2i_PKCS12_fp(f, nullptr);
    std::fclose(f);
    ASSERT_NE(p12, nullptr);
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    const bool opened = PKCS12_parse(p12, password.c_str(), &key, &cert, &chain) == 1;
    EXPECT_EQ(opened, password == pki.clientPassword);
    if (opened) {
      EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
      EXPECT_EQ(X509_check_private_key(cert, key), 1);
      // The chain holds only the CA certificate that P12 added.
      EXPECT_EQ(sk_X509_num(chain), 1);
      BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
      char* hex = BN_bn2hex(serial);
      // BN_bn2hex pads to whole bytes, so the 13 serial digits print as 14, starting with 0.
      EXPECT_EQ(std::string(hex), "0" + pki.clientSerialHex);  // odd digit count: one byte-filling zero
      OPENSSL_free(hex);
      BN_free(serial);
    }
    // These frees run after both the successful parse and the failed one.
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
    PKCS12_free(p12);
  }
}

}  // namespace
