// Certificates on tokens that behave as real cards do, in a program that runs for months: a token
// pulled out and put back (also at the instant a session opens on it, also answering as many
// cards do), a token plugged in after another was used, a card that allows few sessions, a card
// reset by another program, a key that asks for the PIN at each use, a token at its final PIN try
// or locked, and a token that offers no raw RSA to the TLS handshake. The card module in front of
// the software token (tests/pkcs11) plays the cards.
#include <p11-kit/pkcs11.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cte/CTeConfiguracoes.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "services/CertificadosToken.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/SoftToken.h"

namespace {

using namespace zemotest;
using ZemoCTeConfiguracoes::TConfiguracoes;
using ZemoCertificados::PCertificado;

// Settings that look the test client's certificate up on the card module's token `label`.
void UseCard(TConfiguracoes& settings, const std::string& label, const std::string& pin = GetSoftToken().pin) {
  auto& certificates = settings.Certificados();
  certificates.ModuloPKCS11 = GetSoftToken().cardModule;
  certificates.RotuloToken = label;
  certificates.SetNumeroSerie(GetTestPki().clientSerialHex);
  certificates.Senha = pin;
}

// The error of signing the road CT-e with `certificate`; "" when it signs and xmlsec1 verifies.
std::string SigningError(const ZemoCertificados::TCertificado& certificate) {
  std::string signedXml, message, output;
  const std::string error =
      ErrorOf([&] { CTeUtil::Sign(UnsignedGoldenCte("road.xml"), certificate, signedXml, message); });
  if (!error.empty()) return error;
  return VerifiedByXmlsec1(signedXml, "infCte", output) ? "" : "xmlsec1: " + output;
}

std::string Absent(const std::string& label) {
  return "Token \"" + label + "\" não está presente no módulo PKCS#11: " + GetSoftToken().cardModule;
}

// What a key says once its token was forgotten after the key was found.
std::string Forgotten(const std::string& label) {
  return "O token \"" + label + "\" foi retirado ou perdeu o login depois que o Certificado Digital foi buscado; "
         "busque-o de novo.";
}

std::string PinAtUseRefused(const std::string& label) {
  return "O token \"" + label + "\" recusou a Senha (PIN) pedida a cada uso da chave; ela não será tentada de novo, "
         "para não bloquear o token.";
}

// What a key says once its token's sessions were closed after another use of the key failed.
std::string ClosedAfterFailure(const std::string& label) {
  return "As sessões do token \"" + label + "\" foram fechadas depois de uma falha em outro uso da chave; busque o "
         "Certificado Digital de novo.";
}

// What a key says once its session went while its token stayed (closed by something else).
std::string SessionLost(const std::string& label) {
  return "A sessão do token \"" + label + "\" deixou de valer, embora ele continue presente (código PKCS#11 179); "
         "busque o Certificado Digital de novo.";
}

std::string Blocked(const std::string& label) { return "O PIN do token \"" + label + "\" está bloqueado."; }

std::string WrongPin(const std::string& label) {
  return "O token \"" + label + "\" recusou a Senha (PIN) informada; ela não será tentada de novo, para não bloquear o "
         "token.";
}

// How the card's module ends the sessions of a pulled-out card: kept, answering as they were told,
// until the card is back; or freed at once, their handles going to the next sessions opened.
struct RemovalWay {
  const char* title;
  bool free;
};
constexpr RemovalWay kRemovalWays[] = {{"sessões mantidas", false}, {"sessões liberadas", true}};

// A path to the card module that this process has not loaded yet (a link to it): a module the
// token store meets for the first time.
std::string NewPathToTheCardModule() {
  static int made = 0;
  const std::string path = GetSoftToken().folder + "/modulo-cartao-" + std::to_string(++made) + ".so";
  std::filesystem::create_symlink(GetSoftToken().cardModule, path);
  return path;
}

std::string FinalTry(const std::string& label) {
  return "O token \"" + label + "\" avisa que a próxima Senha (PIN) errada o bloqueia; nenhuma Senha lhe será "
         "entregue. Confirme o PIN com a ferramenta do fabricante do token, o que zera a contagem de erros.";
}

// The card `label` with nothing left of earlier tests (no session, no login, no key found), whose
// module frees the sessions of the card when it is pulled out, or keeps them until it is back.
TestCard FreshCard(const std::string& label, bool freeWhenRemoved = false) {
  TestCard card(label);
  card.FreeSessionsWhenRemoved(freeWhenRemoved);
  card.Reinsert();
  return card;
}

// The card `label` whose key asks for the test PIN at each use, with no login left from earlier.
TestCard CardAskingPinAtEachUse(const std::string& label) {
  TestCard card = FreshCard(label);
  card.AskPinAtEachUse(GetSoftToken().pin);
  return card;
}

// A loopback authority that asks for the test client's certificate and answers the status query.
struct StatusAuthority {
  explicit StatusAuthority(int connections) : stub(Options(connections)), local(stub.Url("")) {
    stub.ReplyForAction("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT",
                        StubReply{200, clientstest::Reply("cteStatusServicoCTResult",
                                                          "<retConsStatServCTe versao=\"1.04\" " + clientstest::kCteNs +
                                                              "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>107</cStat>"
                                                              "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
                                                              "</retConsStatServCTe>")});
  }
  static HttpsStub::Options Options(int connections) {
    HttpsStub::Options options;
    options.serverCert = GetTestPki().serverCert;
    options.serverKey = GetTestPki().serverKey;
    options.clientCa = GetTestPki().caCert;
    options.maxConnections = connections;
    return options;
  }
  HttpsStub stub;
  ZemoCTeUtil::TLocalServiceHost local;
};

// The component of the client tests posting over real TLS with the certificate of `label` on the
// card module (the test client's PKCS#12 when `label` is empty).
void ConnectWithCard(clientstest::Services& s, const std::string& label) {
  if (!label.empty()) UseCard(s.settings(), label);
  s.settings().WebServices().CABundle = GetTestPki().caCert;
  s.ws().SetTransportFactory([](const ZemoHttpTransport::TTransportOptions& o) {
    return std::unique_ptr<ZemoHttpTransport::THttpTransport>(new ZemoHttpTransport::TCurlTransport(o));
  });
}

TEST(TokenCardTest, ATokenPulledOutAndPutBackIsFoundAgainWithOneNewLogin) {
  // What the sessions of a pulled-out card answer: the software token's own answer, the one
  // many real cards give, and a module that frees them at once and gives their handles out again.
  const struct {
    const char* title;
    unsigned long answer;
    bool free;
  } cases[] = {
      {"sessão inválida", CKR_SESSION_HANDLE_INVALID, false},
      {"dispositivo removido", CKR_DEVICE_REMOVED, false},
      {"sessões liberadas", CKR_SESSION_HANDLE_INVALID, true},
  };
  const std::string label = GetSoftToken().cardLabel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card = FreshCard(label, c.free);
    card.AnswerWhenRemoved(c.answer);
    ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    const int logins = card.UserLogins();
    const ZemoCertificados::PCertificado first = conf.Certificados().GetCertificate();
    EXPECT_EQ(SigningError(*first), "");
    EXPECT_EQ(card.UserLogins(), logins + 1);

    // Out: every lookup says so, from any settings, after any clearing.
    card.PullOut();
    EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Absent(label));
    ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();
    TConfiguracoes other(nullptr);
    UseCard(other, label);
    EXPECT_EQ(ErrorOf([&] { other.Certificados().GetCertificate(); }), Absent(label));

    // Back: found again with one login of the Senha it took before, which serves later lookups.
    card.PutBack();
    const ZemoCertificados::PCertificado again = conf.Certificados().GetCertificate();
    EXPECT_EQ(SigningError(*again), "");
    EXPECT_EQ(conf.Certificados().GetCertificate(), again);
    EXPECT_EQ(card.UserLogins(), logins + 2);
    EXPECT_EQ(SigningError(*first), "Assinatura Falhou. " + Forgotten(label));

    // Pulled out while its key is held: the signature names the token as not present.
    card.PullOut();
    EXPECT_EQ(SigningError(*again), "Assinatura Falhou. " + Absent(label));
    card.PutBack();
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.UserLogins(), logins + 3);

    // Out overnight and back before anything used it: the first lookup of the day works.
    card.Reinsert();
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.UserLogins(), logins + 4);
    // The sessions of the card's earlier insertions are closed; one serves it.
    EXPECT_EQ(card.OpenSessions(), 1);
  }
}

// A token in use found without a label: when it is pulled out, the lookup still names it.
TEST(TokenCardTest, ATokenFoundWithoutALabelIsNamedWhenPulledOut) {
  const SoftToken& token = GetSoftToken();
  TestCard card(token.serverLabel);
  TConfiguracoes conf(nullptr);
  UseCard(conf, "");
  conf.Certificados().SetNumeroSerie(GetTestPki().serverSerialHex);  // on that token alone
  const ZemoCertificados::PCertificado found = conf.Certificados().GetCertificate();
  ASSERT_NE(found, nullptr);

  card.PullOut();  // other tokens of the module stay
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Absent(token.serverLabel));
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Absent(token.serverLabel));
  // Another token of the module, read by the walk, vanishes as its session opens: the token the
  // certificate was on is still the one named.
  TestCard other = FreshCard(token.stayLabel);  // the walk opens a session on it
  other.VanishAtOpenSession(1);
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Absent(token.serverLabel));
  other.PutBack();
  card.PutBack();
  EXPECT_NE(conf.Certificados().GetCertificate(), nullptr);
}

// Twenty times a card is pulled out and put back beside a card that stays in use and one that
// every lookup walks without choosing, on cards allowing 8 sessions each: every lookup answers,
// and no card gains sessions.
TEST(TokenCardTest, TokenEventsLeaveTheSessionsOfEveryTokenBounded) {
  const SoftToken& token = GetSoftToken();
  for (const RemovalWay& way : kRemovalWays) {
    SCOPED_TRACE(way.title);
    TestCard coming = FreshCard(token.cardLabel, way.free);
    TestCard staying = FreshCard(token.laterLabel, way.free);
    TestCard walked = FreshCard(token.stayLabel, way.free);
    TConfiguracoes comingConf(nullptr), stayingConf(nullptr), missingConf(nullptr);
    UseCard(comingConf, token.cardLabel);
    UseCard(stayingConf, token.laterLabel);
    UseCard(missingConf, "");
    missingConf.Certificados().SetNumeroSerie("ABCDEF");  // on no token: every token is walked

    for (int event = 0; event < 20; ++event) {
      SCOPED_TRACE("evento " + std::to_string(event));
      coming.PullOut();
      EXPECT_EQ(ErrorOf([&] { comingConf.Certificados().GetCertificate(); }), Absent(token.cardLabel));
      coming.PutBack();
      EXPECT_EQ(ErrorOf([&] { comingConf.Certificados().GetCertificate(); }), "");
      EXPECT_EQ(ErrorOf([&] { stayingConf.Certificados().GetCertificate(); }), "");
      EXPECT_EQ(ErrorOf([&] { missingConf.Certificados().GetCertificate(); }), "Certificado Digital não encontrado!");
      EXPECT_EQ(coming.OpenSessions(), 1);
      EXPECT_EQ(staying.OpenSessions(), 1);
      EXPECT_EQ(walked.OpenSessions(), 0);
    }
    EXPECT_EQ(SigningError(*comingConf.Certificados().GetCertificate()), "");
    EXPECT_EQ(SigningError(*stayingConf.Certificados().GetCertificate()), "");
  }
}

// A lookup that can get no session on the token fails at once with the token's reason; the next
// one after the cause is gone works.
TEST(TokenCardTest, ALookupThatGetsNoSessionFailsWithTheReasonAndTheNextWorks) {
  const std::string label = GetSoftToken().cardLabel;
  const struct {
    const char* title;
    void (*cause)(TestCard&);
    void (*mend)(TestCard&);
    std::string error;
    bool free = false;
  } cases[] = {
      {"retirado ao abrir a sessão", [](TestCard& c) { c.VanishAtOpenSession(1); }, [](TestCard& c) { c.PutBack(); },
       Absent(label)},
      {"retirado ao abrir a sessão, sessões liberadas", [](TestCard& c) { c.VanishAtOpenSession(1); },
       [](TestCard& c) { c.PutBack(); }, Absent(label), true},
      {"sem sessões livres", [](TestCard& c) { c.LimitSessions(0); }, [](TestCard& c) { c.LimitSessions(8); },
       "O token \"" + label +
           "\" não aceita mais sessões: as que ele permite estão abertas. Feche os programas que o usam e tente de novo."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card = FreshCard(label, c.free);  // what was found before is gone: the lookup opens a session
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    c.cause(card);
    EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), c.error);
    c.mend(card);
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.OpenSessions(), 1);
  }
}

// Another program resets the card: the login goes, the sessions stay. The key held signs on, and
// the lookup serves the same certificate, each logging in again once with the Senha it had.
TEST(TokenCardTest, ACardResetByAnotherProgramIsLoggedInAgainOnce) {
  const std::string label = GetSoftToken().cardLabel;
  TestCard card = FreshCard(label);
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  const ZemoCertificados::PCertificado certificate = conf.Certificados().GetCertificate();
  const int logins = card.UserLogins();

  card.LogOut();
  EXPECT_EQ(SigningError(*certificate), "");
  EXPECT_EQ(card.UserLogins(), logins + 1);
  EXPECT_EQ(conf.Certificados().GetCertificate(), certificate);
  EXPECT_EQ(card.UserLogins(), logins + 1);

  card.LogOut();
  EXPECT_EQ(conf.Certificados().GetCertificate(), certificate);
  EXPECT_EQ(card.UserLogins(), logins + 2);
  EXPECT_EQ(SigningError(*certificate), "");
  EXPECT_EQ(card.UserLogins(), logins + 2);
  EXPECT_EQ(card.OpenSessions(), 1);
}

// Four threads sign through one card at once.
TEST(TokenCardTest, FourThreadsSignThroughOneCard) {
  const std::string label = GetSoftToken().stayLabel;
  TestCard card(label);
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  const ZemoCertificados::PCertificado certificate = conf.Certificados().GetCertificate();
  std::vector<std::string> errors(4 * 3);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 3 * t; i < 3 * t + 3; ++i) errors[i] = SigningError(*certificate);
    });
  for (auto& thread : threads) thread.join();
  for (const std::string& error : errors) EXPECT_EQ(error, "");
  EXPECT_EQ(card.OpenSessions(), 1);
  EXPECT_EQ(card.OpenOperations(), 0);
}

TEST(TokenCardTest, ATokenPluggedInAfterAnotherWasUsedIsFound) {
  const SoftToken& token = GetSoftToken();
  // No key found while an earlier test had the card ask the PIN at each use.
  TestCard first = FreshCard(token.cardLabel);
  TestCard later(token.laterLabel);
  later.PullOut();
  TConfiguracoes firstConf(nullptr);
  UseCard(firstConf, token.cardLabel);
  const ZemoCertificados::PCertificado firstCertificate = firstConf.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*firstCertificate), "");

  TConfiguracoes laterConf(nullptr);
  UseCard(laterConf, token.laterLabel);
  EXPECT_EQ(ErrorOf([&] { laterConf.Certificados().GetCertificate(); }), Absent(token.laterLabel));
  later.PutBack();
  const ZemoCertificados::PCertificado laterCertificate = laterConf.Certificados().GetCertificate();
  ASSERT_NE(laterCertificate, nullptr);
  EXPECT_EQ(SigningError(*laterCertificate), "");
  // The key handed out before the tokens were listed anew still signs.
  EXPECT_EQ(SigningError(*firstCertificate), "");
}

TEST(TokenCardTest, AKeyThatAsksForThePinAtEachUseSignsAndConnectsWithSenha) {
  const std::string label = GetSoftToken().useLabel;
  TestCard card = CardAskingPinAtEachUse(label);
  StatusAuthority authority(1);
  clientstest::Services s;
  ConnectWithCard(s, label);
  const ZemoCertificados::PCertificado certificate = s.settings().Certificados().GetCertificate();
  const int pins = card.UsePins();
  EXPECT_EQ(SigningError(*certificate), "");
  EXPECT_EQ(SigningError(*certificate), "");
  EXPECT_EQ(card.UsePins(), pins + 2);

  EXPECT_TRUE(s.ws().StatusService().Execute()) << s.ws().StatusService().ResultMessage;
  authority.stub.Wait();
  ASSERT_EQ(authority.stub.Requests().size(), 1u);
  EXPECT_EQ(authority.stub.Requests()[0].clientSubject, GetTestPki().clientSubject);
  EXPECT_EQ(card.UsePins(), pins + 3);
  EXPECT_EQ(card.WrongPins(), 0);
}

TEST(TokenCardTest, AUseAtTheFinalTryHandsNoPinAndLeavesNoOperationOpen) {
  const std::string label = GetSoftToken().cardLabel;
  TestCard card = CardAskingPinAtEachUse(label);
  StatusAuthority authority(2);
  clientstest::Services s;
  ConnectWithCard(s, label);
  auto& certificates = s.settings().Certificados();
  const ZemoCertificados::PCertificado certificate = certificates.GetCertificate();
  const int pins = card.UsePins();

  // The PIN was changed on the token elsewhere and two runs failed: this use hands it nothing.
  card.SetWrongPins(2);
  EXPECT_EQ(SigningError(*certificate), "Assinatura Falhou. " + FinalTry(label));
  EXPECT_EQ(card.UsePins(), pins);
  // The user confirms the PIN with the maker's tool: the next lookup logs in again and signs, so
  // the operation the refused use had started was not left open on a session.
  card.SetWrongPins(0);
  EXPECT_EQ(SigningError(*certificates.GetCertificate()), "");
  EXPECT_EQ(card.UsePins(), pins + 1);

  // The same in a handshake: its error names the token and why; the next call connects.
  card.SetWrongPins(2);
  auto& status = s.ws().StatusService();
  const std::string error = ErrorOf([&] { status.Execute(); });
  const std::string expected = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n- "
                               "Erro de comunicação com " + status.Url + ": " + FinalTry(label) + " (";
  EXPECT_EQ(error.substr(0, expected.size()), expected);
  EXPECT_EQ(card.UsePins(), pins + 1);
  card.SetWrongPins(0);
  EXPECT_TRUE(status.Execute()) << status.ResultMessage;
  authority.stub.Wait();
  EXPECT_EQ(authority.stub.Requests().size(), 1u);
  EXPECT_EQ(card.UsePins(), pins + 2);
}

TEST(TokenCardTest, APinRefusedAtAUseOfTheKeyIsNeverHandedAgain) {
  const std::string label = GetSoftToken().refusingLabel;
  TestCard card = FreshCard(label);
  card.AskPinAtEachUse("00000000");  // not the Senha that logs in
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  const ZemoCertificados::PCertificado certificate = conf.Certificados().GetCertificate();
  const int pins = card.UsePins();
  const int logins = card.UserLogins();
  EXPECT_EQ(SigningError(*certificate),
            "Assinatura Falhou. " + PinAtUseRefused(label));
  EXPECT_EQ(card.UsePins(), pins + 1);
  EXPECT_EQ(card.WrongPins(), 1);
  // The operation the refused PIN left open went with the only session it could be on.
  EXPECT_EQ(card.OpenOperations(), 0);
  EXPECT_EQ(card.OpenSessions(), 0);

  // Not at a use, not at a login: the lookup that would log in again refuses it itself.
  const std::size_t attempts = ZemoCertificados::TokenLoginAttempts();
  EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), WrongPin(label));
  EXPECT_EQ(SigningError(*certificate), "Assinatura Falhou. " + ClosedAfterFailure(label));
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), attempts);
  EXPECT_EQ(card.UserLogins(), logins);
  EXPECT_EQ(card.UsePins(), pins + 1);
  EXPECT_EQ(card.WrongPins(), 1);
}

// A card at its final try, or locked, when its key asks for the PIN at a use: no PIN is handed,
// nothing is left open, and the same key signs once the user has set the card right.
TEST(TokenCardTest, AUseOnACardAtItsFinalTryOrLockedHandsNoPin) {
  const std::string label = GetSoftToken().useLabel;
  const struct {
    const char* title;
    unsigned long wrongPins;
    std::string error;
  } cases[] = {
      {"última tentativa", 2, FinalTry(label)},
      {"bloqueado", 3, Blocked(label)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card = CardAskingPinAtEachUse(label);
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    const ZemoCertificados::PCertificado certificate = conf.Certificados().GetCertificate();
    const int pins = card.UsePins();
    card.SetWrongPins(c.wrongPins);
    EXPECT_EQ(SigningError(*certificate), "Assinatura Falhou. " + c.error);
    EXPECT_EQ(card.UsePins(), pins);
    EXPECT_EQ(card.OpenOperations(), 0);
    card.SetWrongPins(0);
    EXPECT_EQ(SigningError(*certificate), "");
    EXPECT_EQ(card.UsePins(), pins + 1);
  }
}

// One token reached through two modules (the card module and another path to it) by two
// settings, one with a Senha the token does not take. The wrong Senha, refused at a use, closes
// the one session it was used on and is never handed again, not even after the right settings
// logged the token in again; the right settings' key signs throughout.
TEST(TokenCardTest, ASenhaRefusedAtAUseIsNeverHandedAgainThroughAnyModule) {
  const SoftToken& token = GetSoftToken();
  const std::string label = token.twoModulesLabel;
  TestCard card = CardAskingPinAtEachUse(label);
  TConfiguracoes right(nullptr), wrong(nullptr);
  UseCard(right, label);
  UseCard(wrong, label, "27182818");
  wrong.Certificados().ModuloPKCS11 = token.cardAlias;
  const ZemoCertificados::PCertificado rightKey = right.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*rightKey), "");

  // The token is logged in already: the wrong Senha is first handed at a use of the key.
  const ZemoCertificados::PCertificado wrongKey = wrong.Certificados().GetCertificate();
  const int pins = card.UsePins();
  EXPECT_EQ(SigningError(*wrongKey),
            "Assinatura Falhou. " + PinAtUseRefused(label));
  EXPECT_EQ(card.UsePins(), pins + 1);
  EXPECT_EQ(card.WrongPins(), 1);
  EXPECT_EQ(card.OpenOperations(), 0);
  EXPECT_EQ(card.OpenSessions(), 1);  // the right settings' session alone
  EXPECT_EQ(SigningError(*wrongKey), "Assinatura Falhou. " + ClosedAfterFailure(label));
  EXPECT_EQ(SigningError(*rightKey), "");

  // Another program resets the card; the right settings log it in again, once.
  card.LogOut();
  const std::size_t attempts = ZemoCertificados::TokenLoginAttempts();
  const int logins = card.UserLogins();
  EXPECT_EQ(right.Certificados().GetCertificate(), rightKey);
  EXPECT_EQ(card.UserLogins(), logins + 1);
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), attempts + 1);
  EXPECT_EQ(SigningError(*rightKey), "");
  EXPECT_EQ(card.UsePins(), pins + 3);

  // The wrong Senha finds the token logged in, and is still never handed to it.
  const ZemoCertificados::PCertificado again = wrong.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*again),
            "Assinatura Falhou. " + PinAtUseRefused(label));
  EXPECT_EQ(card.UsePins(), pins + 3);
  EXPECT_EQ(card.WrongPins(), 0);
  EXPECT_EQ(card.OpenOperations(), 0);

  // Nor through the other path: the card comes back from a pull-out, and settings with the wrong
  // Senha are the first to log it in there.
  card.Reinsert();
  TConfiguracoes wrongHere(nullptr);
  UseCard(wrongHere, label, "27182818");
  const std::size_t handed = ZemoCertificados::TokenLoginAttempts();
  EXPECT_EQ(ErrorOf([&] { wrongHere.Certificados().GetCertificate(); }), WrongPin(label));
  EXPECT_EQ(ZemoCertificados::TokenLoginAttempts(), handed);
  EXPECT_EQ(card.WrongPins(), 0);
  EXPECT_EQ(SigningError(*right.Certificados().GetCertificate()), "");
}

// A PIN with letters outside ASCII reaches the token as the standard has PINs (UTF-8), at the
// login and at each use of the key.
TEST(TokenCardTest, APinWithAccentedLettersLogsInAndSigns) {
  const SoftToken& token = GetSoftToken();
  TestCard card = FreshCard(token.accentLabel);
  card.AskPinAtEachUse(text1252::ToUtf8(token.accentPin));
  TConfiguracoes conf(nullptr);
  UseCard(conf, token.accentLabel, token.accentPin);
  const ZemoCertificados::PCertificado certificate = conf.Certificados().GetCertificate();
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(SigningError(*certificate), "");
  EXPECT_EQ(card.WrongPins(), 0);
  EXPECT_EQ(card.UsePins(), 1);
}

// Two cards in two readers of a module that frees the sessions of a pulled-out card and gives
// their handles to the next sessions opened: one card is pulled out, and the other card's new
// session gets its handle. The card pulled out is named as not present, and the other card's
// session and key are never touched.
TEST(TokenCardTest, AHandleGivenToAnotherCardsSessionNeverClosesIt) {
  const SoftToken& token = GetSoftToken();
  TestCard out = FreshCard(token.readerALabel, true);
  TestCard other = FreshCard(token.readerBLabel, true);
  TConfiguracoes outConf(nullptr), otherConf(nullptr);
  UseCard(outConf, out.Label(), token.otherPin);
  UseCard(otherConf, other.Label());
  const PCertificado outKey = outConf.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*outKey), "");
  const unsigned long handle = out.SessionHandle();
  ASSERT_NE(handle, 0u);

  out.PullOut();
  const PCertificado otherKey = otherConf.Certificados().GetCertificate();
  ASSERT_EQ(other.SessionHandle(), handle);
  EXPECT_EQ(ErrorOf([&] { outConf.Certificados().GetCertificate(); }), Absent(out.Label()));
  EXPECT_EQ(SigningError(*outKey), "Assinatura Falhou. " + Absent(out.Label()));
  EXPECT_EQ(other.OpenSessions(), 1);
  EXPECT_EQ(SigningError(*otherKey), "");

  out.PutBack();
  EXPECT_EQ(SigningError(*outConf.Certificados().GetCertificate()), "");
  EXPECT_EQ(SigningError(*otherKey), "");
  EXPECT_EQ(out.OpenSessions(), 1);
  EXPECT_EQ(other.OpenSessions(), 1);
}

// The card is pulled out and put back while a key of it is held, and a lookup through another path
// to the same module opens the card's new session, which gets the handle the held key's session
// had: the held key never signs through it (two users of one session at once), and that
// session, and its key, go on.
TEST(TokenCardTest, AHandleGivenToAnotherSessionOfTheSameCardIsNeverShared) {
  const SoftToken& token = GetSoftToken();
  TestCard card = FreshCard(token.readerBLabel, true);
  TConfiguracoes held(nullptr), other(nullptr);
  UseCard(held, card.Label());
  UseCard(other, card.Label());
  other.Certificados().ModuloPKCS11 = token.cardAlias;
  const PCertificado heldKey = held.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*heldKey), "");
  const unsigned long handle = card.SessionHandle();
  ASSERT_NE(handle, 0u);

  card.Reinsert();
  const PCertificado otherKey = other.Certificados().GetCertificate();
  ASSERT_EQ(card.SessionHandle(), handle);
  EXPECT_EQ(SigningError(*heldKey), "Assinatura Falhou. " + SessionLost(card.Label()));
  EXPECT_EQ(SigningError(*otherKey), "");
  EXPECT_EQ(card.OpenSessions(), 1);
  EXPECT_EQ(SigningError(*held.Certificados().GetCertificate()), "");
  EXPECT_EQ(SigningError(*otherKey), "");
  EXPECT_EQ(card.OpenSessions(), 2);  // one for each path
}

// A card is put into the reader of a card pulled out (the same slot), and its session gets the
// pulled-out card's handle: a session of a lookup of ours, or of another library of the process.
// The pulled-out card's certificate is never served through that session, its key never signs
// through it, and no PIN of its reaches the card in its reader, even one that lost its login to a
// reset; once back, the pulled-out card is found and signs with its own Senha.
TEST(TokenCardTest, ACardInTheReaderOfAPulledOutCardIsNeverTakenForIt) {
  const SoftToken& token = GetSoftToken();
  const struct {
    const char* title;
    bool foreign;  // the handle goes to another library's session on the card put in (else to a lookup's)
    bool reset;    // ... and another program then resets that card
  } cases[] = {
      {"sessão de uma busca", false, false},
      {"sessão de uma busca, cartão sem login", false, true},
      {"sessão de outra biblioteca", true, false},
      {"sessão de outra biblioteca, cartão sem login", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard out = FreshCard(token.readerALabel, true);
    TestCard in = FreshCard(token.readerCLabel, true);
    TConfiguracoes outConf(nullptr), inConf(nullptr);
    UseCard(outConf, out.Label(), token.otherPin);  // a Senha the card put in refuses
    UseCard(inConf, in.Label());
    const PCertificado outKey = outConf.Certificados().GetCertificate();
    EXPECT_EQ(SigningError(*outKey), "");
    const unsigned long handle = out.SessionHandle();
    ASSERT_NE(handle, 0u);

    out.PullOut();
    in.InsertInto(out);
    unsigned long foreign = 0;
    if (c.foreign) {
      foreign = in.OpenSession();
      ASSERT_EQ(foreign, handle);
    }
    const PCertificado inKey = inConf.Certificados().GetCertificate();  // logs the card put in in
    if (!c.foreign) {
      ASSERT_EQ(in.SessionHandle(), handle);
    }
    if (c.reset) in.LogOut();
    const int logins = in.UserLogins();
    EXPECT_EQ(ErrorOf([&] { outConf.Certificados().GetCertificate(); }), Absent(out.Label()));
    EXPECT_EQ(SigningError(*outKey), "Assinatura Falhou. " + Absent(out.Label()));
    EXPECT_EQ(in.WrongPins(), 0);
    EXPECT_EQ(in.UserLogins(), logins);
    EXPECT_EQ(in.OpenSessions(), c.foreign ? 2 : 1);
    EXPECT_EQ(SigningError(*inKey), "");
    if (c.foreign) {
      EXPECT_TRUE(in.CloseSession(foreign));
    }

    in.PutBack();
    out.PutBack();
    EXPECT_EQ(SigningError(*outConf.Certificados().GetCertificate()), "");
    EXPECT_EQ(out.WrongPins(), 0);
    EXPECT_EQ(out.OpenSessions(), 1);
  }
}

// A use of a key fails in a way that closes its session (the card, not showing its PIN counter,
// answers that its PIN is locked), and just then the session is closed from outside and another
// library's session on another card takes its handle: that session is never closed.
TEST(TokenCardTest, AFailedUseNeverClosesASessionItsHandleWentTo) {
  const SoftToken& token = GetSoftToken();
  const std::string label = token.useLabel;
  TestCard card = CardAskingPinAtEachUse(label);
  card.ShowPinFlags(false);
  TestCard other = FreshCard(token.readerBLabel);
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  const PCertificado key = conf.Certificados().GetCertificate();
  const unsigned long handle = card.SessionHandle();
  ASSERT_NE(handle, 0u);

  card.SetWrongPins(3);
  card.HandOverAtNextLogin(other);
  EXPECT_EQ(SigningError(*key), "Assinatura Falhou. " + Blocked(label));
  ASSERT_EQ(other.SessionHandle(), handle);
  EXPECT_EQ(other.OpenSessions(), 1);
  EXPECT_TRUE(other.CloseSession(handle));

  card.SetWrongPins(0);
  EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
}

// A card pulled out in the middle of a signature, answering that the device was removed: the
// signature names it as not present, and once it is back the next lookup signs.
TEST(TokenCardTest, ACardPulledOutAsItSignsIsNamedAsNotPresent) {
  const std::string label = GetSoftToken().cardLabel;
  for (const RemovalWay& way : kRemovalWays) {
    SCOPED_TRACE(way.title);
    TestCard card = FreshCard(label, way.free);
    card.AnswerWhenRemoved(CKR_DEVICE_REMOVED);
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    const PCertificado key = conf.Certificados().GetCertificate();
    card.VanishAtSignInit(1);
    EXPECT_EQ(SigningError(*key), "Assinatura Falhou. " + Absent(label));
    EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Absent(label));
    card.PutBack();
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.OpenSessions(), 1);
  }
}

// Another library of the process closes the card's sessions, the card staying: a key found before
// says its session is no longer valid (never that the card is not present), and the next lookup
// signs through a new session.
TEST(TokenCardTest, ASessionClosedFromOutsideIsToldAsSuch) {
  const std::string label = GetSoftToken().cardLabel;
  TestCard card = FreshCard(label);
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  const PCertificado key = conf.Certificados().GetCertificate();
  EXPECT_EQ(SigningError(*key), "");
  card.CloseSessions();
  EXPECT_EQ(SigningError(*key), "Assinatura Falhou. " + SessionLost(label));
  EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
  EXPECT_EQ(card.OpenSessions(), 1);
}

// The same at every call of a lookup of the card in use and of the signature that follows: the
// lookup reads the card through a new session, a signature whose session went says so, neither
// ever names the present card as not present, and the card keeps one session.
TEST(TokenCardTest, ASessionClosedFromOutsideAtAnyCallNeverMakesThePresentCardAbsent) {
  const std::string label = GetSoftToken().stayLabel;
  TestCard card = FreshCard(label);
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  ASSERT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
  // More calls than a lookup and a signature of a card with one certificate make.
  for (unsigned long call = 1; call <= 30; ++call) {
    SCOPED_TRACE("chamada " + std::to_string(call));
    ZemoCTeConfiguracoes::TCertificadosConf::ClearCache();  // the lookup reads the card in use
    card.CloseSessionsAfterCalls(call);
    PCertificado key;
    EXPECT_EQ(ErrorOf([&] { key = conf.Certificados().GetCertificate(); }), "");
    if (key) {
      const std::string error = SigningError(*key);
      EXPECT_TRUE(error.empty() || error == "Assinatura Falhou. " + SessionLost(label)) << error;
    }
    card.CloseSessionsAfterCalls(0);
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.OpenSessions(), 1);
  }
}

// Another login of the process logs the card in just before the lookup's own: the card is
// taken as logged in.
TEST(TokenCardTest, ALoginAnotherLoginBeatIsTakenAsMade) {
  const std::string label = GetSoftToken().cardLabel;
  TestCard card = FreshCard(label);
  card.BeatNextLogin();
  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
  EXPECT_EQ(card.WrongPins(), 0);
}

// The module was started by another library of the process before the settings name it (through
// a path the token store has not loaded): it is used as it is.
TEST(TokenCardTest, AModuleAnotherLibraryStartedIsUsedAsItIs) {
  const std::string label = GetSoftToken().cardLabel;
  TestCard card(label);
  CK_C_INITIALIZE_ARGS args{};
  args.flags = CKF_OS_LOCKING_OK;
  const CK_RV started = CardModuleFunctions()->C_Initialize(&args);
  EXPECT_TRUE(started == CKR_OK || started == CKR_CRYPTOKI_ALREADY_INITIALIZED) << started;

  TConfiguracoes conf(nullptr);
  UseCard(conf, label);
  conf.Certificados().ModuloPKCS11 = NewPathToTheCardModule();
  EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
}

// A token arriving between the two calls that list the module's tokens: the list is asked for
// again, a few times at most, so that a module whose list keeps growing stops no lookup for long.
TEST(TokenCardTest, ATokenArrivingWhileTheTokensAreListedIsFound) {
  const std::string label = GetSoftToken().laterLabel;
  const struct {
    const char* title;
    unsigned long listings;  // that find one token more than their count
    std::string error;
  } cases[] = {
      {"uma vez", 1, ""},
      {"sempre", 1000, "Falha ao listar os tokens do módulo PKCS#11: " + GetSoftToken().cardModule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card(label);
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    const int listed = card.SlotListings();
    card.ArriveDuringSlotList(c.listings);
    EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), c.error);
    EXPECT_LE(card.SlotListings() - listed, 8);
    TestCard settled(label);  // nothing armed any more
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
  }
}

// A card that does not show its PIN counter answers that its PIN is locked: that refuses no
// Senha, and once the card is unlocked with its maker's tool (keeping its PIN) the same Senha logs
// in and signs, whether the lock met a login or a use of the key.
TEST(TokenCardTest, ALockedPinRefusesNoSenha) {
  const std::string label = GetSoftToken().useLabel;
  for (const bool atUse : {false, true}) {
    SCOPED_TRACE(atUse ? "a cada uso da chave" : "no login");
    TestCard card = atUse ? CardAskingPinAtEachUse(label) : FreshCard(label);
    card.ShowPinFlags(false);
    TConfiguracoes conf(nullptr);
    UseCard(conf, label);
    PCertificado key;
    if (atUse) key = conf.Certificados().GetCertificate();
    card.SetWrongPins(3);
    if (atUse) {
      EXPECT_EQ(SigningError(*key), "Assinatura Falhou. " + Blocked(label));
    } else {
      EXPECT_EQ(ErrorOf([&] { conf.Certificados().GetCertificate(); }), Blocked(label));
    }
    card.SetWrongPins(0);
    EXPECT_EQ(SigningError(*conf.Certificados().GetCertificate()), "");
    EXPECT_EQ(card.WrongPins(), 0);
  }
}

TEST(TokenCardTest, TheHandshakeOfATokenWithoutRawRsaIsSignedWithPkcs1) {
  const struct {
    const char* title;
    bool token;
    bool rawRsa;
    bool pss;
    const char* version;
    const char* signature;
  } cases[] = {
      {"chave em arquivo", false, true, true, "TLSv1.3", "RSASSA-PSS"},
      {"token com RSA puro", true, true, true, "TLSv1.3", "RSASSA-PSS"},
      {"token sem RSA puro, com PSS", true, false, true, "TLSv1.2", "rsaEncryption"},
      {"token só com PKCS#1", true, false, false, "TLSv1.2", "rsaEncryption"},
  };
  const std::string label = GetSoftToken().cardLabel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestCard card(label);
    card.OfferMechanisms(c.rawRsa, c.pss);
    card.Reinsert();  // what the token offers is read when it is found
    StatusAuthority authority(1);
    clientstest::Services s;
    ConnectWithCard(s, c.token ? label : "");
    EXPECT_TRUE(s.ws().StatusService().Execute()) << s.ws().StatusService().ResultMessage;
    authority.stub.Wait();
    const auto requests = authority.stub.Requests();
    ASSERT_EQ(requests.size(), 1u) << (authority.stub.Failures().empty() ? "" : authority.stub.Failures()[0]);
    EXPECT_EQ(requests[0].clientSubject, GetTestPki().clientSubject);
    EXPECT_EQ(requests[0].tlsVersion, c.version);
    EXPECT_EQ(requests[0].clientSignature, c.signature);
  }
}

}  // namespace
