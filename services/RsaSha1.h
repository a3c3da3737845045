// The RSA-SHA1 signature method of the XML signatures, over OpenSSL's EVP interface. xmlsec's
// own takes a key for a private one only when OpenSSL shows it the key's private numbers, which a
// key kept on a token never does; this one leaves it to the key to sign, wherever it lives.
#pragma once

#include <xmlsec/transforms.h>

namespace ZemoRsaSha1 {

// The method's transform. Registered with xmlsec ahead of xmlsec's own (xmlSecTransformIdsRegister
// before xmlSecCryptoInit), it is the one the method's name finds, for every user of xmlsec in the
// process, not only for the signatures of this library.
xmlSecTransformId Transform();

}  // namespace ZemoRsaSha1
