// The test PKI is built with OpenSSL's own API so that no test depends on a command's options
// or output format. Validity dates are fixed so that the expiry read back is known exactly.
#include "tests/support/TestPki.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <future>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MadeOnce.h"

namespace zemotest {
namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("test PKI: " + what + ": " + ERR_error_string(ERR_get_error(), nullptr));
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

Key NewKey() {
  Key key(EVP_RSA_gen(2048));
  Check(key != nullptr, "RSA key generation");
  return key;
}

struct Name {
  const char* field;
  std::string value;
};

struct CertSpec {
  std::string serialHex;
  std::vector<Name> subject;              // in order from the most general (C) to the CN
  std::vector<std::pair<int, std::string>> extensions;  // NID and its configuration text
};

// A certificate for `key`, signed by `issuerKey` under `issuer`'s name (itself when null).
Cert NewCert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
  // The certificate is filled in this order: version, serial, validity, subject, issuer, public
  // key, extensions and finally the signature. The public key has to be set before the extensions,
  // because the subject key identifier "hash" is computed from it.
  Cert cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The version is zero-based, so 2 means X.509 v3. Only v3 certificates can carry the extensions
  // added below.
  Check(X509_set_version(cert.get(), 2) == 1, "version");
  BIGNUM* bn = nullptr;
  // BN_hex2bn allocates a new BIGNUM because bn starts as null. It returns the count of hex digits
  // it read, for example 13 for "7A1B2C3D4E5F6", and 0 on failure. Leading zeros are dropped from
  // the value, so "0400" gives 0x400.
  Check(BN_hex2bn(&bn, spec.serialHex.c_str()) > 0, "serial");
  Bignum serial(bn);
  Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");
  // Fixed dates, so tests can compare the expiry they read back with an exact value.
  Check(ASN1_TIME_set_string_X509(X509_getm_notBefore(cert.get()), "20200101000000Z") == 1, "notBefore");
  Check(ASN1_TIME_set_string_X509(X509_getm_notAfter(cert.get()), "20491231235959Z") == 1, "notAfter");
  X509_NAME* name = X509_get_subject_name(cert.get());
  // Each entry goes at the end of the name (loc -1), in the order listed in spec.subject. The
  // subject strings stored in TestPki list the same entries the other way round, starting with CN.
  for (const Name& n : spec.subject)
    Check(X509_NAME_add_entry_by_txt(name, n.field, MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(n.value.c_str()), -1, -1, 0) == 1,
          "subject");
  // With a null issuer the certificate names itself as issuer, so it is self-signed.
  Check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");
  Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // "keyid" in the authority key identifier copies the subject key identifier of the issuer given
  // here. A self-signed CA passes itself, which has no keyid of its own, and CA specs do not ask
  // for it.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : spec.extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "extension");
    // X509_add_ext keeps its own copy of ext. The local ext is freed before the check so that an
    // exception does not leak it.
    const int added = X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
    Check(added == 1, "extension");
  }
  // Signing comes last because the signature covers every field set above. For a self-signed CA,
  // issuerKey is the certificate's own key.
  Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing reports a write error on the stream. The chmod then limits the key and certificate
  // files to the owner.
  if (!out.flush()) throw std::runtime_error("test PKI: cannot write " + path);
  ::chmod(path.c_str(), 0600);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // BIO_get_mem_data returns the byte count and points data at the memory BIO's buffer. The string
  // copies those bytes, so the copy outlives the BIO.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string CertPem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM certificate");
  return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // With a null cipher and no password, the private key is written unencrypted.
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM key");
  return BioText(bio.get());
}

// A password-protected PKCS#12 of `cert` with `key` (none when null) and the CA certificate.
std::string P12(const std::string& password, EVP_PKEY* key, X509* cert, X509* ca) {
  // The stack only borrows ca. sk_X509_free releases the stack but not the certificate, which the
  // caller's Cert still owns.
  STACK_OF(X509)* chain = sk_X509_new_null();
  Check(chain != nullptr && sk_X509_push(chain, ca) > 0, "chain");
  // The zeros select PKCS12_create's default algorithms, iteration counts and key type. A null key
  // gives a bundle with the certificates only, as no-key.pfx needs.
  PKCS12* p12 = PKCS12_create(password.c_str(), "zemo", key, cert, chain, 0, 0, 0, 0, 0);
  sk_X509_free(chain);
  Check(p12 != nullptr, "PKCS#12");
  Bio bio(BIO_new(BIO_s_mem()));
  // i2d_PKCS12_bio returns 1 on success. p12 is freed before the check so that a failure does not
  // leak it.
  const int written = i2d_PKCS12_bio(bio.get(), p12);
  PKCS12_free(p12);
  Check(written == 1, "PKCS#12 encoding");
  return BioText(bio.get());
}

std::vector<Name> ClientSubject(const std::string& cn) {
  return {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Teste Zemo"}, {"CN", cn}};
}

void Build(TestPki& pki) {
  pki.folder = MakePrivateFolder("zemo-pki");
  const auto file = [&](const char* name) { return pki.folder + "/" + name; };

  const std::vector<std::pair<int, std::string>> caExtensions = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,keyCertSign,cRLSign"},
      {NID_subject_key_identifier, "hash"}};
  const std::vector<std::pair<int, std::string>> serverExtensions = {
      {NID_basic_constraints, "critical,CA:FALSE"},
      {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
      {NID_ext_key_usage, "serverAuth"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
      {NID_authority_key_identifier, "keyid"}};
  // With an empty cnpj the subjectAltName holds only the email. Otherwise it also carries the CNPJ
  // digits as an octet string under otherName 2.16.76.1.3.3.
  const auto clientExtensions = [](const std::string& cnpj) {
    std::vector<std::pair<int, std::string>> ext = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment"},
        {NID_ext_key_usage, "clientAuth,emailProtection"},
        {NID_authority_key_identifier, "keyid"}};
    ext.push_back({NID_subject_alt_name, cnpj.empty() ? std::string("email:teste@example.com")
                                                      : "email:teste@example.com,otherName:2.16.76.1.3.3;OCTETSTRING:" + cnpj});
    return ext;
  };

  // RSA key generation dominates the cost: the five keys are made side by side.
  std::array<std::future<Key>, 5> futures;
  // std::launch::async gives each key its own thread. get() rethrows on this thread any exception
  // that Fail raised in a worker.
  for (auto& f : futures) f = std::async(std::launch::async, NewKey);
  std::array<Key, 5> keys;
  // The key slots are: 0 CA, 1 server, 2 untrusted CA, 3 untrusted server, 4 client. Slot 4 is
  // shared by the client, twin and no-CNPJ certificates.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = futures[i].get();

  // The trusted CA and the server certificate of the loopback stub.
  Key caKey = std::move(keys[0]);
  Cert ca = NewCert({"01", {{"C", "BR"}, {"O", "Zemo Teste"}, {"CN", "Zemo Teste AC Raiz"}}, caExtensions},
                    caKey.get(), nullptr, caKey.get());
  Key serverKey = std::move(keys[1]);
  pki.serverSerialHex = "200";
  Cert server = NewCert({pki.serverSerialHex, {{"C", "BR"}, {"O", "Zemo Teste"}, {"CN", "127.0.0.1"}}, serverExtensions},
                        serverKey.get(), ca.get(), caKey.get());

  // A CA nobody trusts, with a server certificate of its own.
  Key otherCaKey = std::move(keys[2]);
  Cert otherCa = NewCert({"03", {{"C", "BR"}, {"O", "Intrusa"}, {"CN", "Intrusa AC Raiz"}}, caExtensions},
                         otherCaKey.get(), nullptr, otherCaKey.get());
  Key otherServerKey = std::move(keys[3]);
  // "0400" is parsed as the value 0x400, so the text given has no effect beyond its value.
  Cert otherServer = NewCert({"0400", {{"C", "BR"}, {"O", "Intrusa"}, {"CN", "127.0.0.1"}}, serverExtensions},
                             otherServerKey.get(), otherCa.get(), otherCaKey.get());

  // The signing client: an odd number of hex digits, so its natural byte form has a leading zero.
  pki.clientSerialHex = "7A1B2C3D4E5F6";
  // This is the same value as clientSerialHex once blanks and leading zeros are removed and the
  // letters are upper-cased: "007a1b2c3d4e5f6" becomes "7A1B2C3D4E5F6".
  pki.clientSerialVariant = "00 7a1b 2c3d 4e5f6";
  pki.clientCnpj = "11222333000181";
  pki.clientPassword = "zemo-teste-senha";
  // This is the string ClientSubject builds, in reverse order and comma-separated.
  pki.clientSubject = "CN=EMPRESA TESTE LTDA:11222333000181, OU=Teste Zemo, O=ICP-Brasil, C=BR";
  Key clientKey = std::move(keys[4]);
  Cert client = NewCert({pki.clientSerialHex, ClientSubject("EMPRESA TESTE LTDA:11222333000181"),
                         clientExtensions(pki.clientCnpj)},
                        clientKey.get(), ca.get(), caKey.get());

  pki.twinSubject = "CN=OUTRA EMPRESA LTDA:11222333000181, OU=Teste Zemo, O=ICP-Brasil, C=BR";
  // The twin has the same serial, key, CA and CNPJ as the client, with only the CN different. This
  // gives two certificates that match one serial.
  Cert twin = NewCert({pki.clientSerialHex, ClientSubject("OUTRA EMPRESA LTDA:11222333000181"),
                       clientExtensions(pki.clientCnpj)},
                      clientKey.get(), ca.get(), caKey.get());

  pki.noCnpjSerialHex = "5E6F";
  // An empty cnpj leaves the otherName out, so this certificate carries only the email alternative
  // name.
  Cert noCnpj = NewCert({pki.noCnpjSerialHex, ClientSubject("PESSOA SEM CNPJ"), clientExtensions("")},
                        clientKey.get(), ca.get(), caKey.get());

  pki.caCert = file("ca.pem");
  WriteFile(pki.caCert, CertPem(ca.get()));
  pki.serverCert = file("server.pem");
  WriteFile(pki.serverCert, CertPem(server.get()));
  pki.serverKey = file("server-key.pem");
  WriteFile(pki.serverKey, KeyPem(serverKey.get()));
  pki.untrustedCaCert = file("untrusted-ca.pem");
  WriteFile(pki.untrustedCaCert, CertPem(otherCa.get()));
  pki.untrustedServerCert = file("untrusted-server.pem");
  WriteFile(pki.untrustedServerCert, CertPem(otherServer.get()));
  pki.untrustedServerKey = file("untrusted-server-key.pem");
  WriteFile(pki.untrustedServerKey, KeyPem(otherServerKey.get()));
  pki.clientP12 = file("client.pfx");
  // client.pfx holds the client key, its certificate and the CA certificate, all under
  // clientPassword.
  WriteFile(pki.clientP12, P12(pki.clientPassword, clientKey.get(), client.get(), ca.get()));
  pki.clientCertPem = file("client.pem");
  WriteFile(pki.clientCertPem, CertPem(client.get()));
  pki.clientKeyPem = file("client-key.pem");
  WriteFile(pki.clientKeyPem, KeyPem(clientKey.get()));
  pki.noKeyP12 = file("no-key.pfx");
  // The same certificate as client.pfx, but without any private key.
  WriteFile(pki.noKeyP12, P12(pki.clientPassword, nullptr, client.get(), ca.get()));
  pki.twinP12 = file("twin.pfx");
  WriteFile(pki.twinP12, P12(pki.clientPassword, clientKey.get(), twin.get(), ca.get()));
  pki.noCnpjP12 = file("no-cnpj.p12");
  WriteFile(pki.noCnpjP12, P12(pki.clientPassword, clientKey.get(), noCnpj.get(), ca.get()));
}

}  // namespace

const TestPki& GetTestPki() {
  // The function-local static is built on the first call. C++ guarantees that this happens once,
  // even when several threads call at the same time.
  static const MadeOnce<TestPki> pki(Build);
  return pki.Value();
}

}  // namespace zemotest
