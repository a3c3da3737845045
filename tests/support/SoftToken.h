// A software token (SoftHSM2) for the token tests, made once per test process in a private
// temporary folder with a configuration file of its own (SOFTHSM2_CONF points at it from then on)
// and removed at exit. Its tokens hold the test PKI's client key and certificate under one id, as
// a token maker's tool puts them; the PINs are test PINs, handed only to these tokens.
//
// The card module (tests/pkcs11/CardModule.cpp) shows the same tokens as real cards behave:
// TestCard drives it.
#pragma once

#include <p11-kit/pkcs11.h>

#include <string>

namespace zemotest {

struct SoftToken {
  std::string folder;        // private temporary folder of the configuration and the tokens
  std::string module;        // the software token's PKCS#11 module
  std::string cardModule;    // the card module in front of it
  std::string cardAlias;     // another path of the card module (a link): a second module to the settings
  std::string pin;           // the user PIN of every token but otherPinLabel's, readerALabel's and accentLabel's
  // The tokens, each holding the client key and certificate. The first one also holds the CA
  // certificate (without its key); the tests log in to it. The others stay apart for the tests of
  // a refused and of a missing PIN, so that no login of another test hides what they look at.
  std::string label;         // "Zemo Teste"
  std::string pinLabel;      // "Zemo PIN"
  std::string noPinLabel;    // "Zemo Sem Senha"
  std::string otherPinLabel; // "Zemo Outro PIN", whose user PIN is otherPin
  std::string otherPin;
  // Tokens for the card module, one per kind of test, since what a test does to a card (a PIN it
  // makes refused) stays for the rest of its process.
  std::string cardLabel;     // "Zemo Cartao": pulled out and put back, PIN counts, mechanisms
  std::string laterLabel;    // "Zemo Cartao Depois": plugged in after the other card was used
  std::string useLabel;      // "Zemo Cartao Uso": the key asks for the PIN at each use
  std::string refusingLabel; // "Zemo Cartao Recusa": refuses the PIN asked at a use of the key
  std::string swappedLabel;  // "Zemo Chave Trocada": the key under the certificate's id is another
  std::string stayLabel;     // "Zemo Cartao Fica": stays plugged in while others come and go
  std::string twoModulesLabel;  // "Zemo Cartao Dois": reached through the card module and its alias
  std::string accentLabel;   // "Zemo Cartao Acento", whose user PIN is accentPin
  std::string accentPin;     // with letters outside ASCII, as Senha holds it (Windows-1252)
  // "Zemo Cartao Servidor" holds the test PKI's server certificate and key instead of the client's:
  // the only token with that certificate.
  std::string serverLabel;
  // Cards moved between readers, and the card module's own tests. A card in another's reader is
  // told apart by its PIN: readerALabel's is otherPin, so the Senha of the others fails on it.
  std::string readerALabel;  // "Zemo Leitor A", whose user PIN is otherPin
  std::string readerBLabel;  // "Zemo Leitor B"
  std::string readerCLabel;  // "Zemo Leitor C"
};

// Made once per test process (with the test PKI), removed at exit.
const SoftToken& GetSoftToken();

// The card module's own function list, as another library of the process reaches it (the module
// the library under test loads: a process loads a module once). Not started by this call.
CK_FUNCTION_LIST* CardModuleFunctions();

// One token as the card module shows it. Slot ids of the card module are readers; each card has a
// home reader and is in at most one reader at a time. A new object puts the card in its plain
// state: in its home reader (a card that was moved goes home, a foreign card there is pulled out),
// no wrong PIN counted and the PIN flags shown, the PIN asked only at login, every mechanism
// offered, 8 sessions allowed, the sessions of a pulled-out card kept and answering
// CKR_SESSION_HANDLE_INVALID, nothing armed. The sessions it has stay, unless it had to go home.
class TestCard {
 public:
  explicit TestCard(std::string label);
  const std::string& Label() const { return label_; }

  void PullOut();   // its sessions and its login go with it
  void PutBack();   // into its home reader, pulling out a card that is in it
  void Reinsert();  // pulled out and put back: nothing left of an earlier login or session
  // Out of wherever it is and into `other`'s home reader, whose card, if inside, comes out.
  void InsertInto(const TestCard& other);
  // The sessions of the pulled-out card end at once and their handles go to the next sessions
  // opened on any card; else (the plain way) they stay, answering as AnswerWhenRemoved says,
  // until closed or until the card is inserted again.
  void FreeSessionsWhenRemoved(bool on);
  // As earlier runs left it: n wrong PINs in a row (2 is the final try, 3 locks).
  void SetWrongPins(unsigned long count);
  int WrongPins() const;
  // The key asks for `pin` (its bytes as the token compares them) at each use; an empty one turns
  // that off.
  void AskPinAtEachUse(const std::string& pin);
  void OfferMechanisms(bool rawRsa, bool pss);
  void LimitSessions(unsigned long count);
  // The token is pulled out as the `count`-th session from now opens on it.
  void VanishAtOpenSession(unsigned long count);
  // The card is pulled out as the `count`-th C_SignInit from now on its sessions is made; that
  // call answers CKR_DEVICE_REMOVED. 0: never.
  void VanishAtSignInit(unsigned long count);
  // Another library of the process closes every session of the card (the card stays; the token
  // loses its login with its last session).
  void CloseSessions();
  // The same, once, right after the `count`-th call from now on any of the card's sessions
  // (every call that takes a session counts, C_CloseSession too, whatever it answers). 0: never.
  void CloseSessionsAfterCalls(unsigned long count);
  // The handle of the card's only session that is not a removed card's; 0 when none or several.
  unsigned long SessionHandle() const;
  // Another library of the process opens a read-only session on the card, in its reader: it
  // holds the lowest free handle and counts as the card's. Its handle, or 0 when refused.
  unsigned long OpenSession();
  // Closes a session of the card through the module; false when the card has none of `handle`.
  bool CloseSession(unsigned long handle);
  // Right after the next C_Login on the card, whatever it answers, the card's sessions are closed
  // from outside and another library of the process opens a session on `other`, which takes the
  // lowest free handle (the one the card's session had, when it was the lowest).
  void HandOverAtNextLogin(const TestCard& other);
  // The next user login on the card is beaten by another login of the process with the same PIN:
  // it answers CKR_USER_ALREADY_LOGGED_IN, the token logged in.
  void BeatNextLogin();
  // Whether the token info shows CKF_USER_PIN_COUNT_LOW, FINAL_TRY and LOCKED; a card that hides
  // them still refuses a login when locked.
  void ShowPinFlags(bool show);
  // The card is pulled out now and comes into its home reader between the count and the fill of
  // the next listing of present slots; that fill and the next `listings` - 1 answer
  // CKR_BUFFER_TOO_SMALL with one slot more than are present.
  void ArriveDuringSlotList(unsigned long listings);
  // Slot lists the module has filled since it was loaded, for all cards.
  int SlotListings() const;
  // What the sessions of the pulled-out card answer (a CKR_ value).
  void AnswerWhenRemoved(unsigned long result);
  // Another program resets the token: its login goes, its sessions stay.
  void LogOut();
  int UserLogins() const;      // user logins received
  int UsePins() const;         // PINs received at a use of the key
  int OpenSessions() const;    // sessions opened on it and not closed, removed ones still kept too
  int OpenOperations() const;  // sessions with a signature operation open

 private:
  std::string label_;
};

}  // namespace zemotest
