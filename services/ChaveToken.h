// A token's private key as OpenSSL's users of it see it (the XML signing, the TLS client): an RSA
// key object with the certificate's public part whose private operation is handed to the token
// store, so that every use of the key, whoever makes it, passes where the store can answer a PIN
// asked at that use and see what went wrong on the token.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace ZemoChaveToken {

// Makes the private operations of a wrapped key.
class TAssinante {
 public:
  virtual ~TAssinante() = default;
  // The private operation over `from` with OpenSSL's RSA `padding`, written to `to` (room for
  // `room` bytes, the modulus's size); the length written, or -1.
  virtual int Assinar(int padding, std::span<const unsigned char> from, unsigned char* to, std::size_t room) const = 0;
};

// A key with the public part of `certificate`'s key (RSA) whose private operation is made by
// `signer`. The caller owns the result. Null when the certificate's key is no RSA key or OpenSSL
// cannot make the object.
EVP_PKEY* WrapTokenKey(const X509* certificate, std::shared_ptr<const TAssinante> signer);

}  // namespace ZemoChaveToken
