// The tokens are made with the tools of the software token and of PKCS#11 (softhsm2-util,
// pkcs11-tool), as a user fills a token, and never through the library under test.
#include "tests/support/SoftToken.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/MadeOnce.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPki.h"

namespace zemotest {
namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("software token: " + command);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

void Build(SoftToken& token) {
  token.folder = MakePrivateFolder("zemo-token");
  token.module = ZEMO_SOFTHSM2_MODULE;
  token.lockedModule = ZEMO_LOCKED_TOKEN_MODULE;
  token.pin = "31415926";
  token.label = "Zemo Teste";
  token.pinLabel = "Zemo PIN";
  token.noPinLabel = "Zemo Sem Senha";

  const std::string tokens = token.folder + "/tokens";
  std::filesystem::create_directories(tokens);
  const std::string conf = token.folder + "/softhsm2.conf";
  WriteFile(conf, "directories.tokendir = " + tokens + "\nobjectstore.backend = file\nlog.level = ERROR\n");
  ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);

  const TestPki& pki = GetTestPki();
  for (const std::string* label : {&token.label, &token.pinLabel, &token.noPinLabel}) {
    Run("softhsm2-util --init-token --free --label " + Quoted(*label) + " --so-pin 27182818 --pin " + token.pin);
    const std::string tool = "pkcs11-tool --module " + Quoted(token.module) + " --token-label " + Quoted(*label) +
                             " --login --pin " + token.pin + " --write-object ";
    Run(tool + Quoted(pki.clientKeyPem) + " --type privkey --id 01 --label cliente");
    Run(tool + Quoted(pki.clientCertPem) + " --type cert --id 01 --label cliente");
    if (label == &token.label) Run(tool + Quoted(pki.caCert) + " --type cert --id 03 --label ac");
  }
}

}  // namespace

const SoftToken& GetSoftToken() {
  static const MadeOnce<SoftToken> token(Build);
  return token.Value();
}

}  // namespace zemotest
