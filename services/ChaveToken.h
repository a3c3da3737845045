// A token's private key as OpenSSL's users of it see it (the XML signing, the TLS client): an RSA
// key object whose private operation is handed to the token store, so that every use of the key,
// whoever makes it, passes where the store can answer a PIN asked at that use and see what went
// wrong on the token.
#pragma once

#include <functional>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct rsa_st RSA;

namespace ZemoChaveToken {

// Stands around every private operation of a wrapped key.
class TAssinante {
 public:
  virtual ~TAssinante() = default;
  // A use of the key with OpenSSL's RSA `padding`: runs `operation` (the token's private
  // operation, which returns the length written or -1) and returns what it returns, or -1
  // without running it.
  virtual int Assinar(int padding, const std::function<int()>& operation) const = 0;
};

// A key with the public part of `inner` (an RSA key of the token, as libp11 gives it) whose
// private operation is made by `inner` inside `signer`. Takes a reference of its own to `inner`; the
// caller owns the result. Null when `inner` is no RSA key or OpenSSL cannot make the object.
EVP_PKEY* WrapTokenKey(EVP_PKEY* inner, std::shared_ptr<const TAssinante> signer);

}  // namespace ZemoChaveToken
