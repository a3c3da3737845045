// Signing certificates kept on a hardware token or smart card, reached through the PKCS#11 module
// of its maker. The private key never leaves the token: the certificate's key is a handle through
// which OpenSSL has the token sign, in a login made once per token and kept while the token stays.
// A program that runs all day meets tokens pulled out and put back, tokens plugged in as needed,
// tokens reset by other programs, cards that allow few sessions and modules that give a pulled-out
// card's session handles to new sessions: each lookup and each use of a key checks that its
// session is still its own and its token still there and logged in, a token pulled out is found
// anew, and the process holds one session per token in use. A token locks itself after a few wrong PINs,
// so a PIN it refused is never handed to it again by this process, and no PIN is handed to a
// token that reports its final try. Nothing here ever asks for input or waits for a token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/Certificado.h"

namespace ZemoCertificados {

// The certificate whose serial is `serial` (compared as the folder store does) on the present
// tokens of the PKCS#11 module `module` (a shared library's path), in slot order, or on the token
// labelled `label` alone when that is not empty; the first match wins. Its Arquivo() is the
// module and its Dispositivo() the token, which tells what went wrong there when the key fails.
// The first lookup that needs the token's key logs in with `pin`; later lookups and signatures
// use that login, without checking `pin` again, while the token stays. The Senha that logged the
// token in answers a key that asks for the PIN at each use, and logs in again a token whose login
// another program reset. Served from a cache while the token is still there; a token pulled out
// is forgotten and looked for anew. Null when no token holds the certificate. Raises Exception,
// naming the module or the token's label and never the PIN, when the module does not load, is no
// PKCS#11 module or does not start, its tokens cannot be listed, no token (of that label) is
// present, or the token the certificate was last found on is gone, the token takes no more sessions, refuses the PIN (or
// refused the same PIN before: then nothing is tried), its PIN is locked or at its final try (then
// nothing is tried either), `pin` is empty for a token that needs a login, or the certificate's
// key is not on the token or does not match the certificate.
PCertificado FindTokenCertificate(const std::string& module, const std::string& label, std::string_view serial,
                                  const std::string& pin);

// Empties the token certificates' cache; tokens stay logged in and refused PINs stay refused.
void ClearTokenCache();

// ---------------------------------------------------------------------------------------------
// Test support
// ---------------------------------------------------------------------------------------------

// How many PINs this process has handed to any token: logins, and PINs asked at a use of a key.
std::size_t TokenLoginAttempts();

}  // namespace ZemoCertificados
