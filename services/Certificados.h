// The folder store of signing certificates: a folder of PKCS#12 files (".pfx" or ".p12") stands
// for the user's certificate store. A certificate is found by its serial number and kept, with its private key,
// in a process-wide cache shared by every settings object and thread. Files encrypted with the
// older algorithms (RC2-40, 3DES) are read too, through OpenSSL's legacy provider loaded into a
// library context of the store's own; the rest of the process never sees that provider.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/Certificado.h"

namespace ZemoCertificados {

// The certificate whose serial number is `serial` (any case, blanks and leading zeros ignored)
// from the PKCS#12 files of `folder`, read in sorted file-name order; the first match wins.
// Served from the cache once found (the password is still checked against the file it came
// from). Null when no file holds it. Raises Exception when the matching file (or, with no
// match, some file) rejects the password or cannot be read, or the matching file holds no
// private key; a file that needs OpenSSL's legacy provider when that provider cannot be loaded
// gets its own message. The password appears in no message.
PCertificado FindCertificate(const std::string& folder, std::string_view serial, const std::string& password);

// Empties the cache (the certificates still held by callers stay valid).
void ClearCache();

// ---------------------------------------------------------------------------------------------
// Test support
// ---------------------------------------------------------------------------------------------

// While an object lives, PKCS#12 files are read with OpenSSL's provider modules looked for in
// `folder` (a test names one without the legacy module); the destructor restores the folder
// used before. Certificates already read stay valid.
class TProviderModulesFolder {
 public:
  explicit TProviderModulesFolder(std::string folder);
  ~TProviderModulesFolder();
  TProviderModulesFolder(const TProviderModulesFolder&) = delete;
  TProviderModulesFolder& operator=(const TProviderModulesFolder&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace ZemoCertificados
