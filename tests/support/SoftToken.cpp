// The tokens are made with the tools of the software token and of PKCS#11 (softhsm2-util,
// pkcs11-tool), as a user fills a token, and never through the library under test.
#include "tests/support/SoftToken.h"

#include <dlfcn.h>
#include <p11-kit/pkcs11.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/Text1252.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPki.h"

namespace zemotest {
namespace {

// Hides the tool's output; any nonzero status aborts token setup with the command in the message.
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("software token: " + command);
}

// Single quotes keep labels with spaces, such as "Zemo Teste", as one argument.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// What a token is filled with.
enum class Contents { ClientWithCa, Client, SwappedKey, Server };

// `pin` as Senha holds it (Windows-1252); the token takes it in UTF-8, as the standard has PINs.
void MakeToken(const SoftToken& token, const std::string& label, const std::string& pin, Contents contents) {
  const TestPki& pki = GetTestPki();
  // For accentPin, the Windows-1252 bytes become the UTF-8 bytes the token compares.
  const std::string utf8Pin = Quoted(text1252::ToUtf8(pin));
  // --free initialises the next free slot, so each call adds one token.
  Run("softhsm2-util --init-token --free --label " + Quoted(label) + " --so-pin 27182818 --pin " + utf8Pin);
  // Every later write logs in with the user PIN just set, on the token found by its label.
  const std::string tool =
      "pkcs11-tool --module " + Quoted(token.module) + " --token-label " + Quoted(label) + " --login --pin " + utf8Pin + " ";
  // Server tokens get the server pair; every other kind gets the client pair.
  const std::string& key = contents == Contents::Server ? pki.serverKey : pki.clientKeyPem;
  const std::string& certificate = contents == Contents::Server ? pki.serverCert : pki.clientCertPem;
  if (contents == Contents::SwappedKey) {
    // SwappedKey gets a freshly generated key under the certificate's id 01, so the key found by
    // that id does not match the certificate.
    Run(tool + "--keypairgen --key-type rsa:1024 --id 01 --label outra");
  } else {
    Run(tool + "--write-object " + Quoted(key) + " --type privkey --id 01 --label chave");
  }
  // The certificate shares id 01 with the key, which is how the two are paired.
  Run(tool + "--write-object " + Quoted(certificate) + " --type cert --id 01 --label certificado");
  // Only ClientWithCa also gets the CA certificate, under its own id 03.
  if (contents == Contents::ClientWithCa) Run(tool + "--write-object " + Quoted(pki.caCert) + " --type cert --id 03 --label ac");
}

void Build(SoftToken& token) {
  // The folder is set first, so MadeOnce removes it if any later step throws.
  token.folder = MakePrivateFolder("zemo-token");
  token.module = ZEMO_SOFTHSM2_MODULE;
  token.cardModule = ZEMO_CARD_TOKEN_MODULE;
  token.pin = "31415926";
  token.label = "Zemo Teste";
  token.pinLabel = "Zemo PIN";
  token.noPinLabel = "Zemo Sem Senha";
  token.otherPinLabel = "Zemo Outro PIN";
  token.otherPin = "27182818";
  token.cardLabel = "Zemo Cartao";
  token.laterLabel = "Zemo Cartao Depois";
  token.useLabel = "Zemo Cartao Uso";
  token.refusingLabel = "Zemo Cartao Recusa";
  token.swappedLabel = "Zemo Chave Trocada";
  token.stayLabel = "Zemo Cartao Fica";
  token.twoModulesLabel = "Zemo Cartao Dois";
  token.accentLabel = "Zemo Cartao Acento";
  token.accentPin = "Ação-31415";
  token.serverLabel = "Zemo Cartao Servidor";
  token.readerALabel = "Zemo Leitor A";
  token.readerBLabel = "Zemo Leitor B";
  token.readerCLabel = "Zemo Leitor C";

  const std::string tokens = token.folder + "/tokens";
  std::filesystem::create_directories(tokens);
  const std::string conf = token.folder + "/softhsm2.conf";
  // The tokens live as files in the private folder. The variable is set before any token is made
  // and stays for the whole process, so every later load of SoftHSM2 in the process finds these
  // tokens.
  WriteFile(conf, "directories.tokendir = " + tokens + "\nobjectstore.backend = file\nlog.level = ERROR\n");
  ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);

  MakeToken(token, token.label, token.pin, Contents::ClientWithCa);
  for (const std::string* label : {&token.pinLabel, &token.noPinLabel, &token.cardLabel, &token.laterLabel, &token.useLabel,
                                   &token.refusingLabel, &token.stayLabel, &token.twoModulesLabel,
                                   &token.readerBLabel, &token.readerCLabel})
    MakeToken(token, *label, token.pin, Contents::Client);
  // Tokens with otherPin or accentPin differ only in their PIN from the Client ones above.
  MakeToken(token, token.otherPinLabel, token.otherPin, Contents::Client);
  MakeToken(token, token.readerALabel, token.otherPin, Contents::Client);
  MakeToken(token, token.accentLabel, token.accentPin, Contents::Client);
  MakeToken(token, token.swappedLabel, token.pin, Contents::SwappedKey);
  MakeToken(token, token.serverLabel, token.pin, Contents::Server);
  token.cardAlias = token.folder + "/modulo-cartao.so";
  // A link is a second path to the same module file, so the settings can name it as a second
  // module.
  std::filesystem::create_symlink(token.cardModule, token.cardAlias);
}

// A control of the card module, from the module the library under test loads (the same one).
template <typename Function>
Function CardControl(const char* name) {
  // Loaded once, on the first control. GetSoftToken runs first so the configuration and tokens
  // exist before the module starts SoftHSM2. dlopen of a library already loaded by that path
  // returns the same handle.
  static void* const module = [] {
    GetSoftToken();  // the tokens exist before the card module starts the software token
    void* handle = ::dlopen(ZEMO_CARD_TOKEN_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error("card module: cannot load " ZEMO_CARD_TOKEN_MODULE);
    return handle;
  }();
  // Function is the pointer type the caller names; the symbol is looked up on each call.
  auto* function = reinterpret_cast<Function>(::dlsym(module, name));
  if (function == nullptr) throw std::runtime_error(std::string("card module: no ") + name);
  return function;
}

// Runs a control that takes the card's label and more, failing the test setup when the card
// module does not know the label.
template <typename... Args>
int Control(const char* name, const std::string& label, Args... args) {
  // The label goes first, then the arguments as passed. Their types make up the pointer type, so
  // literal types matter: 0ul passes an unsigned long, 0 an int.
  const int result = CardControl<int (*)(const char*, Args...)>(name)(label.c_str(), args...);
  // A negative answer is taken to mean the module has no token with this label.
  if (result < 0) throw std::runtime_error("card module: no token labelled " + label);
  return result;
}

}  // namespace

CK_FUNCTION_LIST* CardModuleFunctions() {
  CK_FUNCTION_LIST* functions = nullptr;
  // Fails unless the call returns CKR_OK with a non-null list.
  if (CardControl<CK_C_GetFunctionList>("C_GetFunctionList")(&functions) != CKR_OK || functions == nullptr)
    throw std::runtime_error("card module: no function list");
  return functions;
}

const SoftToken& GetSoftToken() {
  // Built on the first call only; the holder's destructor removes the folder when static objects
  // are destroyed at exit.
  static const MadeOnce<SoftToken> token(Build);
  return token.Value();
}

// Writes every setting of the plain state, so a card that an earlier test in the same process
// changed starts the same way.
TestCard::TestCard(std::string label) : label_(std::move(label)) {
  Control("ZemoCard_Disarm", label_);
  Control("ZemoCard_FreeSessionsWhenRemoved", label_, 0);
  Control("ZemoCard_ShowPinFlags", label_, 1);
  Control("ZemoCard_SetPresent", label_, 1);
  // 0ul rather than 0, so the control receives an unsigned long.
  Control("ZemoCard_SetWrongPins", label_, 0ul);
  // An empty PIN turns asking at each use off.
  Control("ZemoCard_SetPinAtEachUse", label_, "");
  Control("ZemoCard_SetMechanisms", label_, 1, 1);
  Control("ZemoCard_SetSessionLimit", label_, 8ul);
  Control("ZemoCard_SetRemovedAnswer", label_, static_cast<unsigned long>(CKR_SESSION_HANDLE_INVALID));
}

void TestCard::PullOut() { Control("ZemoCard_SetPresent", label_, 0); }
void TestCard::PutBack() { Control("ZemoCard_SetPresent", label_, 1); }
// Pulling out first drops the card's sessions and login before it returns to its home reader.
void TestCard::Reinsert() {
  PullOut();
  PutBack();
}
void TestCard::InsertInto(const TestCard& other) { Control("ZemoCard_InsertInto", label_, other.label_.c_str()); }
void TestCard::FreeSessionsWhenRemoved(bool on) { Control("ZemoCard_FreeSessionsWhenRemoved", label_, on ? 1 : 0); }
void TestCard::SetWrongPins(unsigned long count) { Control("ZemoCard_SetWrongPins", label_, count); }
int TestCard::WrongPins() const { return Control("ZemoCard_WrongPins", label_); }
void TestCard::AskPinAtEachUse(const std::string& pin) { Control("ZemoCard_SetPinAtEachUse", label_, pin.c_str()); }
void TestCard::OfferMechanisms(bool rawRsa, bool pss) {
  Control("ZemoCard_SetMechanisms", label_, rawRsa ? 1 : 0, pss ? 1 : 0);
}
void TestCard::LimitSessions(unsigned long count) { Control("ZemoCard_SetSessionLimit", label_, count); }
void TestCard::VanishAtOpenSession(unsigned long count) { Control("ZemoCard_VanishAtOpenSession", label_, count); }
void TestCard::VanishAtSignInit(unsigned long count) { Control("ZemoCard_VanishAtSignInit", label_, count); }
void TestCard::CloseSessions() { Control("ZemoCard_CloseSessions", label_); }
void TestCard::CloseSessionsAfterCalls(unsigned long count) {
  Control("ZemoCard_CloseSessionsAfterCalls", label_, count);
}
unsigned long TestCard::SessionHandle() const {
  // The int answer is widened; Control has already thrown on a negative one.
  return static_cast<unsigned long>(Control("ZemoCard_SessionHandle", label_));
}
// These two answer -1 for a refusal too; the label was checked when the object was made.
unsigned long TestCard::OpenSession() {
  // Called directly rather than through Control, since -1 here can mean a refusal, which Control
  // would turn into an exception.
  const int handle = CardControl<int (*)(const char*)>("ZemoCard_OpenSession")(label_.c_str());
  // Any answer that is not positive becomes 0, the no-handle value.
  return handle > 0 ? static_cast<unsigned long>(handle) : 0;
}
bool TestCard::CloseSession(unsigned long handle) {
  // Only 0 means closed; any other answer, -1 included, gives false.
  return CardControl<int (*)(const char*, unsigned long)>("ZemoCard_CloseSession")(label_.c_str(), handle) == 0;
}
void TestCard::HandOverAtNextLogin(const TestCard& other) {
  Control("ZemoCard_HandOverAtNextLogin", label_, other.Label().c_str());
}
void TestCard::BeatNextLogin() { Control("ZemoCard_BeatNextLogin", label_); }
void TestCard::ShowPinFlags(bool show) { Control("ZemoCard_ShowPinFlags", label_, show ? 1 : 0); }
void TestCard::ArriveDuringSlotList(unsigned long listings) {
  Control("ZemoCard_ArriveDuringSlotList", label_, listings);
}
int TestCard::SlotListings() const { return Control("ZemoCard_SlotListings", label_); }
void TestCard::AnswerWhenRemoved(unsigned long result) { Control("ZemoCard_SetRemovedAnswer", label_, result); }
void TestCard::LogOut() { Control("ZemoCard_LogOut", label_); }
int TestCard::UserLogins() const { return Control("ZemoCard_UserLogins", label_); }
int TestCard::UsePins() const { return Control("ZemoCard_UsePins", label_); }
int TestCard::OpenSessions() const { return Control("ZemoCard_OpenSessions", label_); }
int TestCard::OpenOperations() const { return Control("ZemoCard_OpenOperations", label_); }

}  // namespace zemotest
