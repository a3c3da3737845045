/*
 * Checks the CTe settings object built with no owner: the values it starts with, how its setters
 * normalise input and keep numeric codes in step, and how it rejects an unknown state. It also
 * checks how the file part turns configured folders into month, literal and event subfolders and
 * creates them on disk, and how files are saved with line ends rewritten or bytes left as given.
 * Most tests are tables of rows, each with a setter or reader lambda and an expected string, so
 * one loop can report each failing row by name. Disk tests run inside a TempFolder, and every path
 * is built from its Prefix().
 */
#include "cte/CTeConfiguracoes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/DFeUtil.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "tests/cte/TempFolder.h"

using namespace ZemoCTeConfiguracoes;
using namespace kivConversao;
namespace fs = std::filesystem;

namespace {

// Turns any value into a string so that the table rows can compare plain strings: a bool gives
// "true" or "false", and anything else is widened to long long and written as a number. This
// covers enums and int codes, so Text(teNormal) is the enum's underlying number.
template <class T>
std::string Text(T value) {
  // Checked at compile time so that a bool never reaches the numeric branch, where it would print
  // as 1 or 0.
  if constexpr (std::is_same_v<T, bool>)
    return value ? "true" : "false";
  else
    return rtl::IntToStr(static_cast<long long>(value));
}

// Runs the call and returns the message of the Exception it throws, or "(no error)" if it throws
// nothing. Exceptions of other types are not caught and still fail the test.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// One expected starting value: a label for failure output, a reader that turns the value into
// text, and the text it must give.
struct ValueRow {
  const char* name;
  std::function<std::string(TConfiguracoes&)> read;
  std::string expected;
};

TEST(CTeConfiguracoesTest, ValuesAfterConstruction) {
  // Every row in this test reads from this single unchanged object, so the order of the rows does
  // not matter.
  TConfiguracoes conf(nullptr);
  const std::vector<ValueRow> rows = {
      {"FormaEmissao", [](TConfiguracoes& c) { return Text(c.Geral().FormaEmissao()); }, Text(teNormal)},
      {"FormaEmissaoCodigo", [](TConfiguracoes& c) { return Text(c.Geral().FormaEmissaoCodigo()); }, "1"},
      {"Geral.Salvar", [](TConfiguracoes& c) { return Text(c.Geral().Salvar); }, "false"},
      {"AtualizarXMLCancelado", [](TConfiguracoes& c) { return Text(c.Geral().AtualizarXMLCancelado); }, "true"},
      {"PathSalvar", [](TConfiguracoes& c) { return c.Geral().PathSalvar(); }, DFeUtil::ApplicationPath()},
      {"PathSchemas", [](TConfiguracoes& c) { return c.Geral().PathSchemas; }, ""},
      {"ExibirErroSchema", [](TConfiguracoes& c) { return Text(c.Geral().ExibirErroSchema); }, "true"},
      {"FormatoAlerta", [](TConfiguracoes& c) { return c.Geral().FormatoAlerta(); },
       "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
      {"Visualizar", [](TConfiguracoes& c) { return Text(c.WebServices().Visualizar); }, "false"},
      {"UF", [](TConfiguracoes& c) { return c.WebServices().UF(); }, "SP"},
      {"UFCodigo", [](TConfiguracoes& c) { return Text(c.WebServices().UFCodigo()); }, "35"},
      {"Ambiente", [](TConfiguracoes& c) { return Text(c.WebServices().Ambiente()); }, Text(taHomologacao)},
      {"AmbienteCodigo", [](TConfiguracoes& c) { return Text(c.WebServices().AmbienteCodigo()); }, "2"},
      {"Proxy", [](TConfiguracoes& c) {
         // All four proxy fields are joined into one string, so an empty result proves that each
         // of them is empty.
         const TWebServicesConf& w = c.WebServices();
         return w.ProxyHost + w.ProxyPort + w.ProxyUser + w.ProxyPass;
       }, ""},
      {"AguardarConsultaRet", [](TConfiguracoes& c) { return Text(c.WebServices().AguardarConsultaRet); }, "0"},
      // The component makes it 5; the settings alone leave it at 0.
      {"Tentativas", [](TConfiguracoes& c) { return Text(c.WebServices().Tentativas()); }, "0"},
      {"IntervaloTentativas", [](TConfiguracoes& c) { return Text(c.WebServices().IntervaloTentativas()); }, "0"},
      {"AjustaAguardaConsultaRet", [](TConfiguracoes& c) { return Text(c.WebServices().AjustaAguardaConsultaRet); }, "false"},
      {"WebServices.Salvar", [](TConfiguracoes& c) { return Text(c.WebServices().Salvar); }, "false"},
      {"NumeroSerie", [](TConfiguracoes& c) { return c.Certificados().NumeroSerie(); }, ""},
      {"Senha", [](TConfiguracoes& c) { return c.Certificados().Senha; }, ""},
      {"Arquivos flags", [](TConfiguracoes& c) {
         // The five flags are joined into one string, so a single row checks that all of them are
         // false; one true flag would break the "falsefalse..." pattern.
         const TArquivosConf& a = c.Arquivos();
         return Text(a.Salvar) + Text(a.PastaMensal) + Text(a.AdicionarLiteral) + Text(a.EmissaoPathCTe) +
                Text(a.SalvarCCeCanEvento);
       }, "falsefalsefalsefalsefalse"},
      {"Arquivos folders", [](TConfiguracoes& c) {
         const TArquivosConf& a = c.Arquivos();
         // The six folder strings are joined, so an empty result means every folder setting starts
         // out unset.
         return a.PathCTe + a.PathCan + a.PathCCe + a.PathInu + a.PathEPEC + a.PathEvento;
       }, ""},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so every wrong row is reported, each under its own name.
  for (const ValueRow& row : rows) EXPECT_EQ(row.read(conf), row.expected) << row.name;
}

TEST(CTeConfiguracoesTest, PartsAreNamedSubComponentsOfTheSettings) {
  // Checks that each of the four parts returned by the accessors carries a fixed component name,
  // is flagged as a sub-component, and has this settings object as its owner.
  TConfiguracoes conf(nullptr);
  const std::pair<TComponent*, const char*> parts[] = {
      {&conf.Geral(), "GeralConf"},
      {&conf.WebServices(), "WebServicesConf"},
      {&conf.Certificados(), "CertificadosConf"},
      {&conf.Arquivos(), "ArquivosConf"}};
  for (const auto& [part, name] : parts) {
    EXPECT_EQ(part->Name(), name);
    EXPECT_TRUE(part->IsSubComponent()) << name;
    EXPECT_EQ(part->Owner(), &conf) << name;
  }
}

struct SetterRow {
  const char* name;
  std::function<void(TConfiguracoes&)> set;
  std::function<std::string(TConfiguracoes&)> read;
  std::string expected;
};

TEST(CTeConfiguracoesTest, SettersNormaliseAndKeepTheirCodes) {
  // Read once, because a blank PathSalvar must fall back to the application folder.
  const std::string programFolder = DFeUtil::ApplicationPath();
  const std::vector<SetterRow> rows = {
      {"Tentativas 0", [](TConfiguracoes& c) { c.WebServices().SetTentativas(0); },
       [](TConfiguracoes& c) { return Text(c.WebServices().Tentativas()); }, "5"},
      {"Tentativas -3", [](TConfiguracoes& c) { c.WebServices().SetTentativas(-3); },
       [](TConfiguracoes& c) { return Text(c.WebServices().Tentativas()); }, "5"},
      {"Tentativas 1", [](TConfiguracoes& c) { c.WebServices().SetTentativas(1); },
       [](TConfiguracoes& c) { return Text(c.WebServices().Tentativas()); }, "1"},
      {"IntervaloTentativas 1", [](TConfiguracoes& c) { c.WebServices().SetIntervaloTentativas(1); },
       [](TConfiguracoes& c) { return Text(c.WebServices().IntervaloTentativas()); }, "1000"},
      {"IntervaloTentativas 999", [](TConfiguracoes& c) { c.WebServices().SetIntervaloTentativas(999); },
       [](TConfiguracoes& c) { return Text(c.WebServices().IntervaloTentativas()); }, "1000"},
      {"IntervaloTentativas 0", [](TConfiguracoes& c) {
         // Setting 5000 first shows that 0 really replaces an earlier value. Unlike 1 and 999,
         // which read back as 1000, the 0 stays 0.
         c.WebServices().SetIntervaloTentativas(5000);
         c.WebServices().SetIntervaloTentativas(0);
       }, [](TConfiguracoes& c) { return Text(c.WebServices().IntervaloTentativas()); }, "0"},
      {"IntervaloTentativas 1500", [](TConfiguracoes& c) { c.WebServices().SetIntervaloTentativas(1500); },
       [](TConfiguracoes& c) { return Text(c.WebServices().IntervaloTentativas()); }, "1500"},
      {"UF RS", [](TConfiguracoes& c) { c.WebServices().SetUF("RS"); },
       [](TConfiguracoes& c) { return c.WebServices().UF() + Text(c.WebServices().UFCodigo()); }, "RS43"},
      {"UF AC (first entry)", [](TConfiguracoes& c) { c.WebServices().SetUF("AC"); },
       [](TConfiguracoes& c) { return c.WebServices().UF() + Text(c.WebServices().UFCodigo()); }, "AC12"},
      {"UF TO (last entry)", [](TConfiguracoes& c) { c.WebServices().SetUF("TO"); },
       [](TConfiguracoes& c) { return c.WebServices().UF() + Text(c.WebServices().UFCodigo()); }, "TO17"},
      {"Ambiente producao", [](TConfiguracoes& c) { c.WebServices().SetAmbiente(taProducao); },
       [](TConfiguracoes& c) { return Text(c.WebServices().AmbienteCodigo()); }, "1"},
      {"Ambiente back to homologacao", [](TConfiguracoes& c) {
         // Going to production and back shows that the code follows the enum both ways: it goes 1
         // and then returns to 2.
         c.WebServices().SetAmbiente(taProducao);
         c.WebServices().SetAmbiente(taHomologacao);
       }, [](TConfiguracoes& c) { return Text(c.WebServices().AmbienteCodigo()); }, "2"},
      {"FormaEmissao SCAN", [](TConfiguracoes& c) { c.Geral().SetFormaEmissao(teSCAN); },
       [](TConfiguracoes& c) { return Text(c.Geral().FormaEmissaoCodigo()); }, "3"},
      {"FormaEmissao SVCSP", [](TConfiguracoes& c) { c.Geral().SetFormaEmissao(teSVCSP); },
       [](TConfiguracoes& c) { return Text(c.Geral().FormaEmissaoCodigo()); }, "8"},
      {"FormaEmissao OffLine", [](TConfiguracoes& c) { c.Geral().SetFormaEmissao(teOffLine); },
       [](TConfiguracoes& c) { return Text(c.Geral().FormaEmissaoCodigo()); }, "9"},
      {"FormatoAlerta %MSG%", [](TConfiguracoes& c) { c.Geral().SetFormatoAlerta("%MSG%"); },
       [](TConfiguracoes& c) { return c.Geral().FormatoAlerta(); }, "%MSG%"},
      {"FormatoAlerta with %DESCRICAO% only", [](TConfiguracoes& c) { c.Geral().SetFormatoAlerta("[%DESCRICAO%]"); },
       [](TConfiguracoes& c) { return c.Geral().FormatoAlerta(); }, "[%DESCRICAO%]"},
      {"FormatoAlerta without placeholder", [](TConfiguracoes& c) { c.Geral().SetFormatoAlerta("Erro %msg%"); },
       [](TConfiguracoes& c) { return c.Geral().FormatoAlerta(); }, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
      {"FormatoAlerta empty", [](TConfiguracoes& c) { c.Geral().SetFormatoAlerta(""); },
       [](TConfiguracoes& c) { return c.Geral().FormatoAlerta(); }, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."},
      {"PathSalvar with blanks", [](TConfiguracoes& c) { c.Geral().SetPathSalvar(" /dados/cte "); },
       [](TConfiguracoes& c) { return c.Geral().PathSalvar(); }, "/dados/cte/"},
      {"PathSalvar ending in /", [](TConfiguracoes& c) { c.Geral().SetPathSalvar("/dados/"); },
       [](TConfiguracoes& c) { return c.Geral().PathSalvar(); }, "/dados/"},
      {"PathSalvar blank", [](TConfiguracoes& c) { c.Geral().SetPathSalvar(" \t "); },
       [](TConfiguracoes& c) { return c.Geral().PathSalvar(); }, programFolder},
      {"NumeroSerie", [](TConfiguracoes& c) { c.Certificados().SetNumeroSerie(" 3f 00 a1b2 Cd "); },
       [](TConfiguracoes& c) { return c.Certificados().NumeroSerie(); }, "3F00A1B2CD"},
  };
  // Each row gets a fresh object, so one setter's result cannot leak into the next row's reading.
  for (const SetterRow& row : rows) {
    TConfiguracoes conf(nullptr);
    row.set(conf);
    EXPECT_EQ(row.read(conf), row.expected) << row.name;
  }
}

TEST(CTeConfiguracoesTest, UnknownStateIsRejectedAndTheOldOneKept) {
  TConfiguracoes conf(nullptr);
  conf.WebServices().SetUF("RS");
  // The same object is reused for every bad value: lowercase, empty, unknown, a leading blank and
  // "EX". Each call must raise "UF inválida" and leave both the state and its code at RS/43.
  for (const char* bad : {"sp", "", "XX", " SP", "EX"}) {
    EXPECT_EQ(ErrorOf([&] { conf.WebServices().SetUF(bad); }), "UF inválida") << bad;
    EXPECT_EQ(conf.WebServices().UF(), "RS");
    EXPECT_EQ(conf.WebServices().UFCodigo(), 43);
  }
}

// With no serial number, or with one made only of blanks, the certificate readers give a zero
// expiry date and an empty subject name and CNPJ.
TEST(CTeConfiguracoesTest, CertificateValuesStayEmptyWithoutASerialNumber) {
  TConfiguracoes conf(nullptr);
  TCertificadosConf& cert = conf.Certificados();
  EXPECT_EQ(cert.DataVenc(), 0.0);
  EXPECT_EQ(cert.SubjectName(), "");
  EXPECT_EQ(cert.CNPJ(), "");
  cert.SetNumeroSerie("   ");
  EXPECT_EQ(cert.DataVenc(), 0.0);
  EXPECT_EQ(cert.CNPJ(), "");
}

// ---- Folder resolvers ----

enum class Kind { CTe, Can, CCe, Inu, Evento };

// One resolver case. Configured is the folder setting, mensal and literal switch on the month and
// name subfolders, and evento is used only by the Evento kind.
struct ResolverRow {
  const char* name;
  Kind kind;
  std::string configured;  // relative to the scratch folder; "" leaves the setting empty
  bool mensal;
  bool literal;
  TkivTpEvento evento;
  std::string expected;    // relative to the scratch folder
};

TEST(CTeConfiguracoesTest, ResolversAddMonthLiteralAndEventFolders) {
  // In every row the month subfolder is "201403" (year and then month), taken from this fixed
  // date.
  const TDateTime march2014 = rtl::EncodeDate(2014, 3, 15);
  const std::vector<ResolverRow> rows = {
      {"month and literal", Kind::Can, "x", true, true, teCCe, "x/201403/Can"},
      {"already resolved", Kind::Can, "x/201403/Can", true, true, teCCe, "x/201403/Can"},
      {"month elsewhere in the name", Kind::CTe, "arq201403", true, false, teCCe, "arq201403"},
      {"literal only", Kind::Inu, "x/", false, true, teCCe, "x/Inu"},
      {"literal already last", Kind::CCe, "x/CCe", false, true, teCCe, "x/CCe"},
      {"literal is case-sensitive", Kind::CTe, "x/cte", false, true, teCCe, "x/cte/CTe"},
      {"nothing to add", Kind::CTe, "x/y/", false, false, teCCe, "x/y/"},
      {"month only, folder ending in /", Kind::CTe, "x/", true, false, teCCe, "x/201403"},
      {"empty folder: the save folder", Kind::CTe, "", false, false, teCCe, "salvar/"},
      {"empty folder with literal", Kind::CTe, "", true, true, teCCe, "salvar/201403/CTe"},
      {"event CCe", Kind::Evento, "x/Evento", false, true, teCCe, "x/Evento/CCe"},
      {"event without a folder", Kind::Evento, "x/Evento", false, true, teEncerramento, "x/Evento"},
      {"event adds literal then type", Kind::Evento, "x", true, true, teCancelamento, "x/201403/Evento/Cancelamento"},
      {"event type added without literal", Kind::Evento, "x/", false, false, teManifDestCiencia, "x/Ciencia"},
  };
  // Every row gets its own scratch folder and settings object, so the folders made by one row
  // cannot make another row look already resolved.
  for (const ResolverRow& row : rows) {
    TempFolder temp;
    TConfiguracoes conf(nullptr);
    // The save folder points inside the scratch area, so the rows with an empty setting
    // ("salvar/...") also stay inside it.
    conf.Geral().SetPathSalvar(temp.Prefix() + "salvar");
    TArquivosConf& a = conf.Arquivos();
    a.PastaMensal = row.mensal;
    a.AdicionarLiteral = row.literal;
    // An empty setting stays empty instead of becoming the bare prefix, because emptiness is what
    // makes the resolver fall back to the save folder.
    const std::string configured = row.configured.empty() ? "" : temp.Prefix() + row.configured;
    std::string got;
    // Each kind writes its own folder setting and calls the matching resolver, so one table covers
    // all five resolvers.
    switch (row.kind) {
      case Kind::CTe: a.PathCTe = configured; got = a.ResolvePathCTe(march2014); break;
      case Kind::Can: a.PathCan = configured; got = a.ResolvePathCan(march2014); break;
      case Kind::CCe: a.PathCCe = configured; got = a.ResolvePathCCe(march2014); break;
      case Kind::Inu: a.PathInu = configured; got = a.ResolvePathInu(march2014); break;
      case Kind::Evento: a.PathEvento = configured; got = a.ResolvePathEvento(row.evento, march2014); break;
    }
    EXPECT_EQ(got, temp.Prefix() + row.expected) << row.name;
    // The resolver is expected to create the folder it returns, not only to build the path.
    EXPECT_TRUE(fs::is_directory(got)) << row.name;
  }
}

TEST(CTeConfiguracoesTest, EveryEventTypeHasItsFolder) {
  // Maps each event type to the subfolder added under PathEvento. The five types paired with ""
  // expect no subfolder, so the result is PathEvento unchanged.
  const std::pair<TkivTpEvento, const char*> rows[] = {
      {teCCe, "/CCe"}, {teCancelamento, "/Cancelamento"}, {teManifDestConfirmacao, "/Confirmacao"},
      {teManifDestCiencia, "/Ciencia"}, {teManifDestDesconhecimento, "/Desconhecimento"},
      {teManifDestOperNaoRealizada, "/NaoRealizada"}, {teEPEC, "/EPEC"}, {teMultiModal, "/Multimodal"},
      {teEncerramento, ""}, {teInclusaoCondutor, ""}, {teRegistroPassagem, ""}, {teRegistroPassagemBRId, ""},
      {teEPECNFe, ""}};
  TempFolder temp;
  TConfiguracoes conf(nullptr);
  conf.Arquivos().PathEvento = temp.Prefix() + "ev";
  // The one-argument call leaves out the date. With PastaMensal and AdicionarLiteral both off,
  // only the event subfolder can change the path.
  for (const auto& [tipo, sub] : rows)
    EXPECT_EQ(conf.Arquivos().ResolvePathEvento(tipo), temp.Prefix() + "ev" + sub) << tipo;
}

TEST(CTeConfiguracoesTest, MonthlyFolderOfDateZeroIsTakenFromTheClock) {
  // The clock is pinned to 2 Nov 2015 at 23:59, so a resolve call with no date must give "201511".
  // A call with an explicit date of 31 Jan 2009 must still give "200901".
  const rtl::ScopedClock clock([] { return rtl::EncodeDate(2015, 11, 2) + rtl::EncodeTime(23, 59, 0, 0); });
  TempFolder temp;
  TConfiguracoes conf(nullptr);
  conf.Arquivos().PathCTe = temp.Prefix() + "x";
  conf.Arquivos().PastaMensal = true;
  EXPECT_EQ(conf.Arquivos().ResolvePathCTe(), temp.Prefix() + "x/201511");
  EXPECT_EQ(conf.Arquivos().ResolvePathCTe(rtl::EncodeDate(2009, 1, 31)), temp.Prefix() + "x/200901");
}

// ---- Saving files ----

TEST(CTeConfiguracoesTest, SaveFileChoosesTheFolderAndEndsEveryLine) {
  // One save case. The folder argument is used only when the file name carries no folder of its
  // own. A blank or empty folder falls back to the save folder.
  struct Row {
    const char* name;
    std::string fileName;  // relative names are placed under the scratch folder by the test
    std::string folder;
    std::string expectedFile;
  };
  TempFolder temp;
  const std::string p = temp.Prefix();
  // Worked case: "b.xml" with the folder " <prefix>arg " has the blanks trimmed and "/" added, so
  // it is saved as "<prefix>arg/b.xml".
  const Row rows[] = {
      {"name with folder wins", p + "own/sub/a.xml", p + "ignored", "own/sub/a.xml"},
      {"folder argument, trimmed", "b.xml", " " + p + "arg ", "arg/b.xml"},
      {"folder argument ending in /", "c.xml", p + "arg2/", "arg2/c.xml"},
      {"no folder: the save folder", "d.xml", "", "salvar/d.xml"},
      {"blank folder: the save folder", "e.xml", "  ", "salvar/e.xml"},
  };
  TConfiguracoes conf(nullptr);
  conf.Geral().SetPathSalvar(p + "salvar");
  // The exact bytes go where the lines go, NULs and line ends untouched.
  using namespace std::string_literals;
  // The s suffix builds the std::string from the literal's full length, so the embedded "\0" bytes
  // are kept instead of ending the string at the first one.
  const std::string bytes = "\xFF\xFE<\0a\0>\0\n\0<b>\r<c>\0"s;
  for (const Row& row : rows) {
    // The text mixes a bare "\n", a bare "\r" and a "\r\n". The next line expects all three
    // written as "\r\n", with one more "\r\n" added after the last line, "<d>".
    EXPECT_TRUE(conf.Geral().SaveFile(row.fileName, "<a>\n<b>\r<c>\r\n<d>", row.folder)) << row.name;
    EXPECT_EQ(TempFolder::Read(p + row.expectedFile), "<a>\r\n<b>\r\n<c>\r\n<d>\r\n") << row.name;
    // SaveBytes writes to the same path as SaveFile and replaces it, so the read after it must
    // return exactly the bytes given.
    EXPECT_TRUE(conf.Geral().SaveBytes(row.fileName, bytes, row.folder)) << row.name;
    EXPECT_EQ(TempFolder::Read(p + row.expectedFile), bytes) << row.name;
  }
  // The first row's folder argument was never used, so that folder must not have been created.
  EXPECT_FALSE(fs::exists(p + "ignored"));
}

TEST(CTeConfiguracoesTest, SaveFileReplacesAnExistingFile) {
  TempFolder temp;
  TConfiguracoes conf(nullptr);
  // The old content is longer than the new one, so a result of exactly "new\r\n" shows that the
  // file is replaced, not overwritten in place leaving an old tail.
  TempFolder::Write(temp.Prefix() + "f.xml", "old content that is longer\r\n");
  EXPECT_TRUE(conf.Geral().SaveFile(temp.Prefix() + "f.xml", "new"));
  EXPECT_EQ(TempFolder::Read(temp.Prefix() + "f.xml"), "new\r\n");
}

TEST(CTeConfiguracoesTest, SaveFileFailureIsRaisedWithItsCause) {
  TempFolder temp;
  // A plain file named "plain" stands where a folder is needed, so creating "plain/x.xml" has to
  // fail.
  TempFolder::Write(temp.Prefix() + "plain", "a file where a folder is wanted");
  TConfiguracoes conf(nullptr);
  const std::string expected = "Erro ao salvar. Cannot create file \"" + temp.Prefix() + "plain/x.xml\".";
  const std::string message = ErrorOf([&] { conf.Geral().SaveFile(temp.Prefix() + "plain/x.xml", "text"); });
  // rfind with position 0 returns 0 only when the message starts with the expected text, so any
  // detail added after the quoted path is allowed.
  EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
  const std::string bytesMessage = ErrorOf([&] { conf.Geral().SaveBytes(temp.Prefix() + "plain/x.xml", "text"); });
  EXPECT_EQ(bytesMessage.rfind(expected, 0), 0u) << bytesMessage;
}

}  // namespace
