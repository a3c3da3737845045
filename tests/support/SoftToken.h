// A software token (SoftHSM2) for the token tests, made once per test process in a private
// temporary folder with a configuration file of its own (SOFTHSM2_CONF points at it from then on)
// and removed at exit. Its tokens hold the test PKI's client key and certificate under one id, as
// a token maker's tool puts them; the PIN is a test PIN, handed only to these tokens.
#pragma once

#include <string>

namespace zemotest {

struct SoftToken {
  std::string folder;        // private temporary folder of the configuration and the tokens
  std::string module;        // the software token's PKCS#11 module
  std::string lockedModule;  // a module that shows the same tokens with the user PIN locked
  std::string pin;           // the user PIN of every token
  // The tokens, each holding the client key and certificate. The first one also holds the CA
  // certificate (without its key); the tests log in to it. The others stay apart for the tests of
  // a refused and of a missing PIN, so that no login of another test hides what they look at.
  std::string label;         // "Zemo Teste"
  std::string pinLabel;      // "Zemo PIN"
  std::string noPinLabel;    // "Zemo Sem Senha"
};

// Made once per test process (with the test PKI), removed at exit.
const SoftToken& GetSoftToken();

}  // namespace zemotest
