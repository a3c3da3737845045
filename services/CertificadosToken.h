// Signing certificates kept on a hardware token or smart card, reached through the PKCS#11 module
// of its maker (libp11 over OpenSSL). The private key never leaves the token: the certificate's
// key is a handle through which OpenSSL has the token sign, in a session logged in once per token
// and kept for the process. A token locks itself after a few wrong PINs, so a PIN it refused is
// never handed to it again by this process. Nothing here ever asks for input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/Certificados.h"

namespace ZemoCertificados {

// The certificate whose serial is `serial` (compared as the folder store does) on the present
// tokens of the PKCS#11 module `module` (a shared library's path), in slot order, or on the token
// labelled `label` alone when that is not empty; the first match wins. Its Arquivo() is the
// module. Served from a cache once found. The lookup that first needs the token's key logs in
// with `pin`; later lookups and signatures use that session. Null when no token holds it.
// Raises Exception, naming the module or the token's label and never the PIN, when the module
// does not load, is no PKCS#11 module or does not start, no token (of that label) is present,
// the token refuses the PIN (or refused the same PIN before: then nothing is tried), the PIN is
// locked, `pin` is empty for a token that needs a login, or the certificate's key is not on the
// token.
PCertificado FindTokenCertificate(const std::string& module, const std::string& label, std::string_view serial,
                                  const std::string& pin);

// Empties the token certificates' cache; sessions stay logged in and refused PINs stay refused.
void ClearTokenCache();

// ---------------------------------------------------------------------------------------------
// Test support
// ---------------------------------------------------------------------------------------------

// How many logins this process has handed to any token.
std::size_t TokenLoginAttempts();

}  // namespace ZemoCertificados
