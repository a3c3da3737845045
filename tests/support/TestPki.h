// A throw-away public-key infrastructure for the tests, made when first asked for and removed
// when the test process ends; nothing of it is ever committed. Every path names a file inside
// `folder`, a private (0700) temporary folder.
#pragma once

#include <string>

namespace zemotest {

struct TestPki {
  std::string folder;               // private temporary folder holding every file below
  std::string caCert;               // PEM: the test CA (trusted)
  std::string clientP12;            // PKCS#12, password-protected: 2048-bit RSA client key, its certificate, the CA certificate
  std::string clientPassword;       // that PKCS#12's password
  std::string clientSerialHex;      // upper-case hex of the client certificate's serial, no leading zeros
  std::string clientSubject;        // the client certificate's subject as the lookup reports it
  std::string clientCnpj;           // 14 digits, in the subjectAltName otherName 2.16.76.1.3.3
  std::string clientCertPem;        // PEM copy of the client certificate alone
  std::string clientKeyPem;         // PEM copy of the client's private key (unencrypted, test only)
  std::string serverCert;           // PEM: server certificate for 127.0.0.1 (SAN IP:127.0.0.1, DNS:localhost), signed by the CA
  std::string serverKey;            // PEM: its key
  std::string serverSerialHex;      // its serial, as clientSerialHex
  std::string untrustedCaCert;      // PEM: a second CA, trusted by nobody
  std::string untrustedServerCert;  // PEM: a 127.0.0.1 server certificate signed by the untrusted CA
  std::string untrustedServerKey;   // PEM: its key

  // Extra cases of the certificate store (same password as the client's PKCS#12):
  std::string clientSerialVariant;  // the client serial typed with leading zeros, blanks and lower case
  std::string noKeyP12;             // the client certificate alone, without any private key
  std::string twinP12;              // another certificate (client key) bearing the client's serial
  std::string twinSubject;          // that certificate's subject as the lookup reports it
  std::string noCnpjP12;            // a client key and certificate without the CNPJ otherName
  std::string noCnpjSerialHex;      // its serial, as clientSerialHex
};

// Made once per test process (OpenSSL API), removed at exit.
const TestPki& GetTestPki();

}  // namespace zemotest
