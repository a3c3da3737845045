#include "services/CTeUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

using namespace ZemoCTeUtil;

namespace {

const std::string kNoUrl = "URL não disponível para o Estado solicitado.";

// The published hosts, transcribed from the host list (homologation, production).
struct Hosts {
  std::string homologacao;
  std::string producao;
};
const std::map<std::string, Hosts> kHostPairs = {
    {"RS_CTE", {"https://homologacao.cte.sefaz.rs.gov.br", "https://cte.sefaz.rs.gov.br"}},
    {"RS_CAD", {"https://sef.sefaz.rs.gov.br", "https://sef.sefaz.rs.gov.br"}},
    {"SP_CTE", {"https://homologacao.nfe.fazenda.sp.gov.br", "https://nfe.fazenda.sp.gov.br"}},
    {"SP_CAD", {"https://homologacao.nfe.fazenda.sp.gov.br", "https://nfe.fazenda.sp.gov.br"}},
    {"MG_CTE", {"https://hcte.fazenda.mg.gov.br", "https://cte.fazenda.mg.gov.br"}},
    {"MG_CAD", {"https://hnfe.fazenda.mg.gov.br", "https://nfe.fazenda.mg.gov.br"}},
    {"MS_CTE", {"https://homologacao.cte.ms.gov.br", "https://producao.cte.ms.gov.br"}},
    {"MT_CTE", {"https://homologacao.sefaz.mt.gov.br", "https://cte.sefaz.mt.gov.br"}},
    {"MT_CAD", {"https://homologacao.sefaz.mt.gov.br", "https://nfe.sefaz.mt.gov.br"}},
    {"PR_CTE", {"https://homologacao.cte.fazenda.pr.gov.br", "https://cte.fazenda.pr.gov.br"}},
    {"PR_CAD", {"https://homologacao.nfe2.fazenda.pr.gov.br", "https://nfe2.fazenda.pr.gov.br"}},
    {"AM_CAD", {"https://homnfe.sefaz.am.gov.br", "https://nfe.sefaz.am.gov.br"}},
    {"BA_CAD", {"https://hnfe.sefaz.ba.gov.br", "https://nfe.sefaz.ba.gov.br"}},
    {"CE_CAD", {"https://nfeh.sefaz.ce.gov.br", "https://nfe.sefaz.ce.gov.br"}},
    {"GO_CAD", {"https://homolog.sefaz.go.gov.br", "https://nfe.sefaz.go.gov.br"}},
    {"PE_CAD", {"", "https://nfe.sefaz.pe.gov.br"}},
};

// One cell of the path tables: the host pair and the homologation and production paths (an
// empty path: no URL in that environment).
struct Cell {
  std::string pair;
  std::string homologacao;
  std::string producao;
};
Cell Both(const std::string& pair, const std::string& path) { return {pair, path, path}; }
using Table = std::map<int, Cell>;

// The path tables, transcribed row by row.
const Table kShared = {
    {16, Both("RS_CTE", "/ws/cterecepcao/CteRecepcao.asmx")},
    {17, Both("RS_CTE", "/ws/cteretrecepcao/CteRetRecepcao.asmx")},
    {18, Both("RS_CTE", "/ws/ctecancelamento/ctecancelamento.asmx")},
    {19, Both("RS_CTE", "/ws/cteinutilizacao/cteinutilizacao.asmx")},
    {20, Both("RS_CTE", "/ws/cteconsulta/cteconsulta.asmx")},
    {21, Both("RS_CTE", "/ws/ctestatusservico/ctestatusservico.asmx")},
    {23, {"RS_CTE", "/ws/cterecepcaoevento/cterecepcaoevento.asmx", "/ws/cteRecepcaoEvento/cteRecepcaoEvento.asmx"}},
};
const Table kRS = {
    {16, Both("RS_CTE", "/ws/cterecepcao/CteRecepcao.asmx")},
    {17, Both("RS_CTE", "/ws/cteretrecepcao/cteRetRecepcao.asmx")},
    {18, Both("RS_CTE", "/ws/ctecancelamento/ctecancelamento.asmx")},
    {19, Both("RS_CTE", "/ws/cteinutilizacao/cteinutilizacao.asmx")},
    {20, Both("RS_CTE", "/ws/cteconsulta/CteConsulta.asmx")},
    {21, Both("RS_CTE", "/ws/ctestatusservico/CteStatusServico.asmx")},
    {22, Both("RS_CAD", "/ws/cadconsultacadastro/cadconsultacadastro2.asmx")},
    {23, {"RS_CTE", "/ws/cterecepcaoevento/cterecepcaoevento.asmx", "/ws/cteRecepcaoEvento/cteRecepcaoEvento.asmx"}},
};
const Table kSP = {
    {16, Both("SP_CTE", "/cteWEB/services/cteRecepcao.asmx")},
    {17, Both("SP_CTE", "/cteWEB/services/cteRetRecepcao.asmx")},
    {18, Both("SP_CTE", "/cteWEB/services/cteCancelamento.asmx")},
    {19, Both("SP_CTE", "/cteWEB/services/cteInutilizacao.asmx")},
    {20, Both("SP_CTE", "/cteWEB/services/cteConsulta.asmx")},
    {21, Both("SP_CTE", "/cteWEB/services/cteStatusServico.asmx")},
    {22, Both("SP_CAD", "/nfeweb/services/cadconsultacadastro2.asmx")},
    {23, {"SP_CTE", "/cteweb/services/cteRecepcaoEvento.asmx", "/cteWEB/services/cteRecepcaoEvento.asmx"}},
};
const Table kMG = {
    {16, Both("MG_CTE", "/cte/services/CteRecepcao")},
    {17, Both("MG_CTE", "/cte/services/CteRetRecepcao")},
    {18, Both("MG_CTE", "/cte/services/CteCancelamento")},
    {19, Both("MG_CTE", "/cte/services/CteInutilizacao")},
    {20, Both("MG_CTE", "/cte/services/CteConsulta")},
    {21, Both("MG_CTE", "/cte/services/CteStatusServico")},
    {22, Both("MG_CAD", "/nfe2/services/cadconsultacadastro2")},
    {23, Both("MG_CTE", "/cte/services/RecepcaoEvento")},
};
const Table kMS = {
    {16, Both("MS_CTE", "/cteWEB/CteRecepcao.asmx")},
    {17, Both("MS_CTE", "/cteWEB/CteRetRecepcao.asmx")},
    {18, Both("MS_CTE", "/cteWEB/CteCancelamento.asmx")},
    {19, Both("MS_CTE", "/cteWEB/CteInutilizacao.asmx")},
    {20, Both("MS_CTE", "/cteWEB/CteConsulta.asmx")},
    {21, Both("MS_CTE", "/cteWEB/CteStatusServico.asmx")},
    {22, Both("MS_CTE", "/cteWEB/CadConsultaCadastro.asmx")},
    {23, {"MS_CTE", "/cteWEB/CteRecepcaoEvento.asmx", "/cteWEB/cteRecepcaoEvento.asmx"}},
};
// MT_CTE and MT_CAD share the one MT homologation host.
const Table kMT = {
    {16, Both("MT_CTE", "/ctews/services/CteRecepcao")},
    {17, Both("MT_CTE", "/ctews/services/CteRetRecepcao")},
    {18, Both("MT_CTE", "/ctews/services/CteCancelamento")},
    {19, Both("MT_CTE", "/ctews/services/CteInutilizacao")},
    {20, Both("MT_CTE", "/ctews/services/CteConsulta")},
    {21, Both("MT_CTE", "/ctews/services/CteStatusServico")},
    {22, Both("MT_CAD", "/nfews/v2/services/CadConsultaCadastro2")},
    {23, Both("MT_CTE", "/ctews2/services/CteRecepcaoEvento")},
};
const Table kPR = {
    {16, Both("PR_CTE", "/cte/CteRecepcao")},
    {17, Both("PR_CTE", "/cte/CteRetRecepcao")},
    {18, Both("PR_CTE", "/cte/CteCancelamento")},
    {19, Both("PR_CTE", "/cte/CteInutilizacao")},
    {20, Both("PR_CTE", "/cte/CteConsulta")},
    {21, Both("PR_CTE", "/cte/CteStatusServico")},
    {22, Both("PR_CAD", "/nfe/CadConsultaCadastro2")},
    {23, Both("PR_CTE", "/cte/CteRecepcaoEvento")},
};
const Table kRSContingency = {
    {16, Both("RS_CTE", "/ws/CTeRecepcao/CTeRecepcao.asmx")},
    {17, Both("RS_CTE", "/ws/CTeRetRecepcao/CTeRetRecepcao.asmx")},
    {20, Both("RS_CTE", "/ws/CTeConsulta/CTeConsulta.asmx")},
    {21, Both("RS_CTE", "/ws/CTeStatusServico/CTeStatusServico.asmx")},
    {23, Both("RS_CTE", "/ws/CTeRecepcaoEvento/CTeRecepcaoEvento.asmx")},
};
const Table kSPContingency = {
    {16, Both("SP_CTE", "/cteWEB/services/CteRecepcao.asmx")},
    {17, Both("SP_CTE", "/cteWEB/services/CteRetRecepcao.asmx")},
    {20, Both("SP_CTE", "/cteWEB/services/CteConsulta.asmx")},
    {21, Both("SP_CTE", "/cteWEB/services/CteStatusServico.asmx")},
    {23, Both("SP_CTE", "/cteWEB/services/CteRecepcaoEvento.asmx")},
};
const Cell kRSEpec = Both("RS_CTE", "/ws/CteRecepcaoEvento/CteRecepcaoEvento.asmx");
const Cell kSPEpec = Both("SP_CTE", "/cteWEB/services/CteRecepcaoEvento.asmx");

// The routing of the 27 states: the table that answers them (the parent for the states with
// only a register row of their own), that register row, and whether EPEC goes to RS.
struct State {
  const Table* table;
  bool ownTable;
  std::optional<Cell> registerRow;
  bool rsEpec;
};
const std::map<int, State> kStates = {
    {11, {&kShared, false, {}, false}},
    {12, {&kShared, false, {}, false}},
    {13, {&kShared, false, Both("AM_CAD", "/services2/services/cadconsultacadastro2"), false}},
    {14, {&kSP, false, {}, false}},
    {15, {&kShared, false, {}, false}},
    {16, {&kSP, false, {}, false}},
    {17, {&kShared, false, {}, false}},
    {21, {&kShared, false, {}, false}},
    {22, {&kShared, false, {}, false}},
    {23, {&kShared, false, Both("CE_CAD", "/nfe2/services/CadConsultaCadastro2"), false}},
    {24, {&kShared, false, {}, false}},
    {25, {&kShared, false, {}, false}},
    {26, {&kSP, false, Cell{"PE_CAD", "", "/nfe-service/services/CadConsultaCadastro2"}, true}},
    {27, {&kShared, false, {}, false}},
    {28, {&kShared, false, {}, false}},
    {29, {&kShared, false, Both("BA_CAD", "/webservices/nfenw/CadConsultaCadastro2.asmx"), false}},
    {31, {&kMG, true, {}, false}},
    {32, {&kShared, false, {}, false}},
    {33, {&kShared, false, {}, false}},
    {35, {&kSP, true, {}, true}},
    {41, {&kPR, true, {}, false}},
    {42, {&kShared, false, {}, false}},
    {43, {&kRS, true, {}, false}},
    {50, {&kMS, true, {}, true}},
    {51, {&kMT, true, {}, true}},
    {52, {&kShared, false, Both("GO_CAD", "/nfe/services/v2/CadConsultaCadastro2"), false}},
    {53, {&kShared, false, {}, false}},
};

std::string UrlOf(const std::optional<Cell>& cell, int environment) {
  if (!cell) return "";
  const bool production = environment == 1;
  const std::string& path = production ? cell->producao : cell->homologacao;
  if (path.empty()) return "";
  const Hosts& hosts = kHostPairs.at(cell->pair);
  return (production ? hosts.producao : hosts.homologacao) + path;
}

std::optional<Cell> CellOf(const Table& table, int kind) {
  const auto found = table.find(kind);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

// The expected URL of one combination; empty where the call must fail.
std::string Expected(int uf, int environment, int form, int kind) {
  std::optional<Cell> cell;
  if (form == 1 || form == 4 || form == 5) {
    const auto state = kStates.find(uf);
    if (state != kStates.end()) {
      if (kind == 24)
        cell = state->second.rsEpec ? kRSEpec : kSPEpec;
      else if (kind == 22 && !state->second.ownTable)
        cell = state->second.registerRow;
      else
        cell = CellOf(*state->second.table, kind);
    }
  } else if (form == 7) {
    cell = CellOf(kRSContingency, kind);
  } else if (form == 8) {
    cell = CellOf(kSPContingency, kind);
  }
  return UrlOf(cell, environment);
}

// The URL, or the message of the exception prefixed by "!".
std::string Call(int uf, int environment, int form, int kind) {
  try {
    return CTeUtil::GetServiceUrl(uf, environment, form, static_cast<TServiceKind>(kind));
  } catch (const Exception& e) {
    return "!" + e.Message();
  }
}

TEST(CTeUtilTest, EveryStateKindFormAndEnvironment) {
  std::vector<int> states = {0, 54};
  for (const auto& [uf, state] : kStates) states.push_back(uf);
  int urls = 0;
  for (int uf : states)
    for (int kind = 15; kind <= 25; ++kind)
      for (int form = 1; form <= 9; ++form)
        for (int environment : {0, 1, 2, 3}) {
          const std::string expected = Expected(uf, environment, form, kind);
          urls += expected.empty() ? 0 : 1;
          EXPECT_EQ(Call(uf, environment, form, kind), expected.empty() ? "!" + kNoUrl : expected)
              << "UF " << uf << " environment " << environment << " form " << form << " kind " << kind;
        }
  EXPECT_GT(urls, 0);
}

// A few combinations spelled out whole, as a check on the transcribed tables above.
TEST(CTeUtilTest, NamedCombinations) {
  struct Row {
    int uf, environment, form, kind;
    const char* url;  // "" fails
  };
  const Row rows[] = {
      {35, 1, 1, skStatusServico, "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteStatusServico.asmx"},
      {35, 2, 1, skStatusServico, "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/cteStatusServico.asmx"},
      {16, 1, 1, skRecepcao, "https://nfe.fazenda.sp.gov.br/cteWEB/services/cteRecepcao.asmx"},
      {16, 1, 1, skConsultaCadastro, ""},
      {26, 1, 1, skConsultaCadastro, "https://nfe.sefaz.pe.gov.br/nfe-service/services/CadConsultaCadastro2"},
      {26, 2, 1, skConsultaCadastro, ""},
      {43, 1, 1, skConsultaCadastro, "https://sef.sefaz.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro2.asmx"},
      {43, 2, 1, skConsultaCadastro, "https://sef.sefaz.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro2.asmx"},
      {51, 2, 1, skConsultaCadastro, "https://homologacao.sefaz.mt.gov.br/nfews/v2/services/CadConsultaCadastro2"},
      {51, 1, 1, skConsultaCadastro, "https://nfe.sefaz.mt.gov.br/nfews/v2/services/CadConsultaCadastro2"},
      {51, 1, 1, skConsulta, "https://cte.sefaz.mt.gov.br/ctews/services/CteConsulta"},
      {12, 1, 7, skRecepcao, "https://cte.sefaz.rs.gov.br/ws/CTeRecepcao/CTeRecepcao.asmx"},
      {35, 1, 7, skRecepcao, "https://cte.sefaz.rs.gov.br/ws/CTeRecepcao/CTeRecepcao.asmx"},
      {35, 1, 7, skCancelamento, ""},
      {50, 1, 4, skRecepcaoEventoEPEC, "https://cte.sefaz.rs.gov.br/ws/CteRecepcaoEvento/CteRecepcaoEvento.asmx"},
      {31, 2, 4, skRecepcaoEventoEPEC,
       "https://homologacao.nfe.fazenda.sp.gov.br/cteWEB/services/CteRecepcaoEvento.asmx"},
      {31, 1, 8, skRecepcaoEventoEPEC, ""},
      {43, 1, 1, skRecepcaoEvento, "https://cte.sefaz.rs.gov.br/ws/cteRecepcaoEvento/cteRecepcaoEvento.asmx"},
      {43, 2, 1, skRecepcaoEvento, "https://homologacao.cte.sefaz.rs.gov.br/ws/cterecepcaoevento/cterecepcaoevento.asmx"},
      {35, 1, 2, skStatusServico, ""},
      {0, 1, 1, skStatusServico, ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Call(row.uf, row.environment, row.form, row.kind), *row.url ? std::string(row.url) : "!" + kNoUrl)
        << row.uf << " " << row.environment << " " << row.form << " " << row.kind;
}

TEST(CTeUtilTest, LocalHostKeepsThePathAndRestoresOnExit) {
  const std::string real = CTeUtil::GetServiceUrl(35, 1, 1, skStatusServico);
  {
    TLocalServiceHost local("http://127.0.0.1:8080");
    EXPECT_EQ(CTeUtil::GetServiceUrl(35, 1, 1, skStatusServico), "http://127.0.0.1:8080/cteWEB/services/cteStatusServico.asmx");
    EXPECT_EQ(CTeUtil::GetServiceUrl(26, 1, 1, skConsultaCadastro),
              "http://127.0.0.1:8080/nfe-service/services/CadConsultaCadastro2");
    {
      TLocalServiceHost inner("https://localhost");
      EXPECT_EQ(CTeUtil::GetServiceUrl(43, 2, 7, skConsulta), "https://localhost/ws/CTeConsulta/CTeConsulta.asmx");
    }
    EXPECT_EQ(CTeUtil::GetServiceUrl(43, 2, 7, skConsulta), "http://127.0.0.1:8080/ws/CTeConsulta/CTeConsulta.asmx");
    // A road without a URL still fails: the redirection never invents one.
    EXPECT_EQ(Call(26, 2, 1, skConsultaCadastro), "!" + kNoUrl);
  }
  EXPECT_EQ(CTeUtil::GetServiceUrl(35, 1, 1, skStatusServico), real);
}

TEST(CTeUtilTest, LocalHostRefusesAnyOtherAddress) {
  const char* refused[] = {
      "",
      "127.0.0.1:8080",
      "ftp://127.0.0.1",
      "http://10.0.0.1:8080",
      "http://127.0.0.2",
      "http://127.0.0.1.example.com",
      "http://localhost.example.com",
      "http://localhost@example.com",
      "http://example.com#@127.0.0.1",
      "http://127.0.0.1:8080/path",
      "http://127.0.0.1:8080@example.com",
      "http://127.0.0.1:",
      "http://127.0.0.1:0",
      "http://127.0.0.1:65536",
      "http://127.0.0.1:99999999999",
      "http://LOCALHOST",
      "http://[::1]:8080",
      "https://cte.sefaz.rs.gov.br",
  };
  TLocalServiceHost local("http://localhost:9000");
  for (const char* base : refused) {
    try {
      TLocalServiceHost bad(base);
      ADD_FAILURE() << "accepted " << base;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind("Endereço de teste recusado", 0), 0u) << base;
    }
    // The refused address changed nothing.
    EXPECT_EQ(CTeUtil::GetServiceUrl(35, 1, 1, skStatusServico),
              "http://localhost:9000/cteWEB/services/cteStatusServico.asmx") << base;
  }
}

}  // namespace
