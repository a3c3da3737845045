// The endpoint tables of the CT-e authorities. Everything that varies between authorities is
// data: the host names in one table, the paths in one table per authority, the routing of the
// states in one more; the routines only look rows up.
#include "services/CTeUtil.h"

#include <algorithm>
#include <array>
#include <span>

#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"

namespace ZemoCTeUtil {

namespace {

// The host pairs the tables use, named after the authority and the services they carry.
enum class THostPair : std::uint8_t {
  // Keys into kHosts, looked up together with the environment flag. A pair with no row for an
  // environment gives an empty URL there. This is so for MT_CTE and MT_CAD in homologation, for
  // MT_CTE_CAD in production and for PE_CAD in homologation.
  RS_CTE, RS_CAD, SP_CTE, SP_CAD, MG_CTE, MG_CAD, MS_CTE, MT_CTE_CAD, MT_CTE, MT_CAD, PR_CTE, PR_CAD,
  AM_CAD, BA_CAD, CE_CAD, GO_CAD, PE_CAD
};

// One host per pair and environment. HostOf returns the first row matching both, so a second row
// with the same pair and flag would never be read.
struct THostRow {
  THostPair pair;
  bool production;
  // Scheme and host only, with no trailing slash, because UrlOf appends a path that begins with
  // one.
  std::string_view host;
};

// The published hosts of the layout-1.04 era. MT has one homologation host for all its services
// (MT_CTE_CAD) and two production hosts; PE publishes a production register host only.
constexpr std::array<THostRow, 30> kHosts = {{
    {THostPair::RS_CTE, false, "https://homologacao.cte.sefaz.rs.gov.br"},
    {THostPair::RS_CTE, true, "https://cte.sefaz.rs.gov.br"},
    {THostPair::RS_CAD, false, "https://sef.sefaz.rs.gov.br"},
    {THostPair::RS_CAD, true, "https://sef.sefaz.rs.gov.br"},
    {THostPair::SP_CTE, false, "https://homologacao.nfe.fazenda.sp.gov.br"},
    {THostPair::SP_CTE, true, "https://nfe.fazenda.sp.gov.br"},
    {THostPair::SP_CAD, false, "https://homologacao.nfe.fazenda.sp.gov.br"},
    {THostPair::SP_CAD, true, "https://nfe.fazenda.sp.gov.br"},
    {THostPair::MG_CTE, false, "https://hcte.fazenda.mg.gov.br"},
    {THostPair::MG_CTE, true, "https://cte.fazenda.mg.gov.br"},
    {THostPair::MG_CAD, false, "https://hnfe.fazenda.mg.gov.br"},
    {THostPair::MG_CAD, true, "https://nfe.fazenda.mg.gov.br"},
    {THostPair::MS_CTE, false, "https://homologacao.cte.ms.gov.br"},
    {THostPair::MS_CTE, true, "https://producao.cte.ms.gov.br"},
    {THostPair::MT_CTE_CAD, false, "https://homologacao.sefaz.mt.gov.br"},
    {THostPair::MT_CTE, true, "https://cte.sefaz.mt.gov.br"},
    {THostPair::MT_CAD, true, "https://nfe.sefaz.mt.gov.br"},
    {THostPair::PR_CTE, false, "https://homologacao.cte.fazenda.pr.gov.br"},
    {THostPair::PR_CTE, true, "https://cte.fazenda.pr.gov.br"},
    {THostPair::PR_CAD, false, "https://homologacao.nfe2.fazenda.pr.gov.br"},
    {THostPair::PR_CAD, true, "https://nfe2.fazenda.pr.gov.br"},
    {THostPair::AM_CAD, false, "https://homnfe.sefaz.am.gov.br"},
    {THostPair::AM_CAD, true, "https://nfe.sefaz.am.gov.br"},
    {THostPair::BA_CAD, false, "https://hnfe.sefaz.ba.gov.br"},
    {THostPair::BA_CAD, true, "https://nfe.sefaz.ba.gov.br"},
    {THostPair::CE_CAD, false, "https://nfeh.sefaz.ce.gov.br"},
    {THostPair::CE_CAD, true, "https://nfe.sefaz.ce.gov.br"},
    {THostPair::GO_CAD, false, "https://homolog.sefaz.go.gov.br"},
    {THostPair::GO_CAD, true, "https://nfe.sefaz.go.gov.br"},
    {THostPair::PE_CAD, true, "https://nfe.sefaz.pe.gov.br"},
}};

// One environment of a row: a host pair and the path; an empty path means no URL.
struct TEndpoint {
  // Picks the host row. The environment flag that completes the key comes from the caller, not
  // from the endpoint.
  THostPair pair;
  // Either empty or beginning with a slash, so plain concatenation with the host gives the URL.
  std::string_view path;
};

// One service of an authority table, with its homologation and its production endpoint.
struct TUrlRow {
  // Lookup takes the first row of a table with this kind, so each table holds at most one row per
  // kind.
  TServiceKind kind;
  TEndpoint homologacao;
  TEndpoint producao;
};

// The common row shapes: one host pair for both environments, with one path or two.
constexpr TUrlRow Row(TServiceKind kind, THostPair pair, std::string_view path) {
  // Both environments share pair and path, yet they still resolve to different hosts because
  // HostOf is asked with the production flag. For example, RS_CTE gives its homologation host in
  // homologation and its production host in production.
  return {kind, {pair, path}, {pair, path}};
}
// Used where only the path differs per environment. An empty path here gives that environment no
// URL, as in the PE register row.
constexpr TUrlRow Row(TServiceKind kind, THostPair pair, std::string_view homologacao, std::string_view producao) {
  return {kind, {pair, homologacao}, {pair, producao}};
}

using enum THostPair;

// The shared authority, which serves most states (on the RS CT-e hosts); it has no register row.
constexpr std::array<TUrlRow, 7> kShared = {{
    Row(skRecepcao, RS_CTE, "/ws/cterecepcao/CteRecepcao.asmx"),
    Row(skRetRecepcao, RS_CTE, "/ws/cteretrecepcao/CteRetRecepcao.asmx"),
    Row(skCancelamento, RS_CTE, "/ws/ctecancelamento/ctecancelamento.asmx"),
    Row(skInutilizacao, RS_CTE, "/ws/cteinutilizacao/cteinutilizacao.asmx"),
    Row(skConsulta, RS_CTE, "/ws/cteconsulta/cteconsulta.asmx"),
    Row(skStatusServico, RS_CTE, "/ws/ctestatusservico/ctestatusservico.asmx"),
    Row(skRecepcaoEvento, RS_CTE, "/ws/cterecepcaoevento/cterecepcaoevento.asmx",
        "/ws/cteRecepcaoEvento/cteRecepcaoEvento.asmx"),
}};

// Reached only for state 43 through GetUrlRS. Besides the services kShared also has, it answers
// the register query on the RS_CAD host.
constexpr std::array<TUrlRow, 8> kRS = {{
    Row(skRecepcao, RS_CTE, "/ws/cterecepcao/CteRecepcao.asmx"),
    Row(skRetRecepcao, RS_CTE, "/ws/cteretrecepcao/cteRetRecepcao.asmx"),
    Row(skCancelamento, RS_CTE, "/ws/ctecancelamento/ctecancelamento.asmx"),
    Row(skInutilizacao, RS_CTE, "/ws/cteinutilizacao/cteinutilizacao.asmx"),
    Row(skConsulta, RS_CTE, "/ws/cteconsulta/CteConsulta.asmx"),
    Row(skStatusServico, RS_CTE, "/ws/ctestatusservico/CteStatusServico.asmx"),
    Row(skConsultaCadastro, RS_CAD, "/ws/cadconsultacadastro/cadconsultacadastro2.asmx"),
    Row(skRecepcaoEvento, RS_CTE, "/ws/cterecepcaoevento/cterecepcaoevento.asmx",
        "/ws/cteRecepcaoEvento/cteRecepcaoEvento.asmx"),
}};

// Answers state 35 directly and, as the parent table in kStates, states 14, 16 and 26. The
// register row uses the SP_CAD host pair.
constexpr std::array<TUrlRow, 8> kSP = {{
    Row(skRecepcao, SP_CTE, "/cteWEB/services/cteRecepcao.asmx"),
    Row(skRetRecepcao, SP_CTE, "/cteWEB/services/cteRetRecepcao.asmx"),
    Row(skCancelamento, SP_CTE, "/cteWEB/services/cteCancelamento.asmx"),
    Row(skInutilizacao, SP_CTE, "/cteWEB/services/cteInutilizacao.asmx"),
    Row(skConsulta, SP_CTE, "/cteWEB/services/cteConsulta.asmx"),
    Row(skStatusServico, SP_CTE, "/cteWEB/services/cteStatusServico.asmx"),
    Row(skConsultaCadastro, SP_CAD, "/nfeweb/services/cadconsultacadastro2.asmx"),
    Row(skRecepcaoEvento, SP_CTE, "/cteweb/services/cteRecepcaoEvento.asmx", "/cteWEB/services/cteRecepcaoEvento.asmx"),
}};

// Every row keeps one path for both environments; the register query goes to the MG_CAD host pair.
constexpr std::array<TUrlRow, 8> kMG = {{
    Row(skRecepcao, MG_CTE, "/cte/services/CteRecepcao"),
    Row(skRetRecepcao, MG_CTE, "/cte/services/CteRetRecepcao"),
    Row(skCancelamento, MG_CTE, "/cte/services/CteCancelamento"),
    Row(skInutilizacao, MG_CTE, "/cte/services/CteInutilizacao"),
    Row(skConsulta, MG_CTE, "/cte/services/CteConsulta"),
    Row(skStatusServico, MG_CTE, "/cte/services/CteStatusServico"),
    Row(skConsultaCadastro, MG_CAD, "/nfe2/services/cadconsultacadastro2"),
    Row(skRecepcaoEvento, MG_CTE, "/cte/services/RecepcaoEvento"),
}};

// The register query stays on the MS_CTE pair, so all eight rows resolve against the same two
// hosts.
constexpr std::array<TUrlRow, 8> kMS = {{
    Row(skRecepcao, MS_CTE, "/cteWEB/CteRecepcao.asmx"),
    Row(skRetRecepcao, MS_CTE, "/cteWEB/CteRetRecepcao.asmx"),
    Row(skCancelamento, MS_CTE, "/cteWEB/CteCancelamento.asmx"),
    Row(skInutilizacao, MS_CTE, "/cteWEB/CteInutilizacao.asmx"),
    Row(skConsulta, MS_CTE, "/cteWEB/CteConsulta.asmx"),
    Row(skStatusServico, MS_CTE, "/cteWEB/CteStatusServico.asmx"),
    Row(skConsultaCadastro, MS_CTE, "/cteWEB/CadConsultaCadastro.asmx"),
    Row(skRecepcaoEvento, MS_CTE, "/cteWEB/CteRecepcaoEvento.asmx", "/cteWEB/cteRecepcaoEvento.asmx"),
}};

// MT answers homologation on one host and production on a CT-e host and a register host.
constexpr TUrlRow MTRow(TServiceKind kind, THostPair production, std::string_view path) {
  // Homologation always resolves against MT_CTE_CAD and production against the given pair. Passing
  // MT_CTE_CAD as the production pair would give no production URL, since that pair has only a
  // homologation row.
  return {kind, {MT_CTE_CAD, path}, {production, path}};
}
// Built with MTRow, so the CT-e services and the register query share one homologation host but
// split across MT_CTE and MT_CAD in production.
constexpr std::array<TUrlRow, 8> kMT = {{
    MTRow(skRecepcao, MT_CTE, "/ctews/services/CteRecepcao"),
    MTRow(skRetRecepcao, MT_CTE, "/ctews/services/CteRetRecepcao"),
    MTRow(skCancelamento, MT_CTE, "/ctews/services/CteCancelamento"),
    MTRow(skInutilizacao, MT_CTE, "/ctews/services/CteInutilizacao"),
    MTRow(skConsulta, MT_CTE, "/ctews/services/CteConsulta"),
    MTRow(skStatusServico, MT_CTE, "/ctews/services/CteStatusServico"),
    MTRow(skConsultaCadastro, MT_CAD, "/nfews/v2/services/CadConsultaCadastro2"),
    MTRow(skRecepcaoEvento, MT_CTE, "/ctews2/services/CteRecepcaoEvento"),
}};

constexpr std::array<TUrlRow, 8> kPR = {{
    Row(skRecepcao, PR_CTE, "/cte/CteRecepcao"),
    Row(skRetRecepcao, PR_CTE, "/cte/CteRetRecepcao"),
    Row(skCancelamento, PR_CTE, "/cte/CteCancelamento"),
    Row(skInutilizacao, PR_CTE, "/cte/CteInutilizacao"),
    Row(skConsulta, PR_CTE, "/cte/CteConsulta"),
    Row(skStatusServico, PR_CTE, "/cte/CteStatusServico"),
    Row(skConsultaCadastro, PR_CAD, "/nfe/CadConsultaCadastro2"),
    Row(skRecepcaoEvento, PR_CTE, "/cte/CteRecepcaoEvento"),
}};

// The two contingency authorities answer only batch, result, query, status and events.
constexpr std::array<TUrlRow, 5> kRSContingency = {{
    Row(skRecepcao, RS_CTE, "/ws/CTeRecepcao/CTeRecepcao.asmx"),
    Row(skRetRecepcao, RS_CTE, "/ws/CTeRetRecepcao/CTeRetRecepcao.asmx"),
    Row(skConsulta, RS_CTE, "/ws/CTeConsulta/CTeConsulta.asmx"),
    Row(skStatusServico, RS_CTE, "/ws/CTeStatusServico/CTeStatusServico.asmx"),
    Row(skRecepcaoEvento, RS_CTE, "/ws/CTeRecepcaoEvento/CTeRecepcaoEvento.asmx"),
}};

// The two contingency tables are chosen by emission form (7 and 8), not by state. Cancellation,
// voiding, register and EPEC are absent from both, so asking for them gives an empty lookup and
// the exception in GetServiceUrl.
constexpr std::array<TUrlRow, 5> kSPContingency = {{
    Row(skRecepcao, SP_CTE, "/cteWEB/services/CteRecepcao.asmx"),
    Row(skRetRecepcao, SP_CTE, "/cteWEB/services/CteRetRecepcao.asmx"),
    Row(skConsulta, SP_CTE, "/cteWEB/services/CteConsulta.asmx"),
    Row(skStatusServico, SP_CTE, "/cteWEB/services/CteStatusServico.asmx"),
    Row(skRecepcaoEvento, SP_CTE, "/cteWEB/services/CteRecepcaoEvento.asmx"),
}};

// The register rows of states whose other services are elsewhere.
constexpr std::array<TUrlRow, 1> kAMRegister = {Row(skConsultaCadastro, AM_CAD, "/services2/services/cadconsultacadastro2")};
// Each register table holds the one register row of a state. Delegated reads it only for
// skConsultaCadastro.
constexpr std::array<TUrlRow, 1> kBARegister = {Row(skConsultaCadastro, BA_CAD, "/webservices/nfenw/CadConsultaCadastro2.asmx")};
constexpr std::array<TUrlRow, 1> kCERegister = {Row(skConsultaCadastro, CE_CAD, "/nfe2/services/CadConsultaCadastro2")};
constexpr std::array<TUrlRow, 1> kGORegister = {Row(skConsultaCadastro, GO_CAD, "/nfe/services/v2/CadConsultaCadastro2")};
// The homologation path is empty and PE_CAD also has no homologation host, so the register query
// for state 26 outside production gives no URL and GetServiceUrl raises.
constexpr std::array<TUrlRow, 1> kPERegister = {Row(skConsultaCadastro, PE_CAD, "", "/nfe-service/services/CadConsultaCadastro2")};
// An empty span. Lookup on it finds nothing, so the register query of any state holding it returns
// the empty text.
constexpr std::span<const TUrlRow> kNoRegister;

// The two EPEC authorities.
constexpr TUrlRow kRSEpec = Row(skRecepcaoEventoEPEC, RS_CTE, "/ws/CteRecepcaoEvento/CteRecepcaoEvento.asmx");
// ByState reaches the EPEC rows through TStateRow::epec, never through Lookup, so their kind field
// is not consulted. Each uses one path in both environments.
constexpr TUrlRow kSPEpec = Row(skRecepcaoEventoEPEC, SP_CTE, "/cteWEB/services/CteRecepcaoEvento.asmx");

using TUrlRoutine = std::string (*)(int, TServiceKind);

// How a state is served: the routine answering its services, and for the states served by
// another authority their own register rows and that parent table; the EPEC authority.
struct TStateRow {
  // Matched exactly by StateRow; a code absent from kStates gives no URL at all.
  int uf;
  // Called by ByState for every kind except EPEC. For states that have a parent, it is a GetUrl
  // routine that calls Delegated with this same code.
  TUrlRoutine routine;
  // Read only by Delegated, and only for skConsultaCadastro.
  std::span<const TUrlRow> registerRows;
  // Null for states answered by their own table. Delegated calls it without a check, so any row
  // whose routine goes through Delegated must set it.
  TUrlRoutine parent;
  // Set to kRSEpec or kSPEpec in every row; ByState dereferences it without a check.
  const TUrlRow* epec;
};

// Trace for state 13, environment 2 and skConsultaCadastro: ByState calls GetUrlAM, which calls
// Delegated(13), which searches kAMRegister. Since 2 is not 1, that gives the AM_CAD homologation
// host plus the row's path. The same call with skConsulta goes instead to the parent GetUrlShared
// and the RS_CTE homologation host.
constexpr std::array<TStateRow, 27> kStates = {{
    {11, &CTeUtil::GetUrlRO, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {12, &CTeUtil::GetUrlAC, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {13, &CTeUtil::GetUrlAM, kAMRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {14, &CTeUtil::GetUrlRR, kNoRegister, &CTeUtil::GetUrlSP, &kSPEpec},
    {15, &CTeUtil::GetUrlPA, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {16, &CTeUtil::GetUrlAP, kNoRegister, &CTeUtil::GetUrlSP, &kSPEpec},
    {17, &CTeUtil::GetUrlTO, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {21, &CTeUtil::GetUrlMA, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {22, &CTeUtil::GetUrlPI, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {23, &CTeUtil::GetUrlCE, kCERegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {24, &CTeUtil::GetUrlRN, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {25, &CTeUtil::GetUrlPB, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {26, &CTeUtil::GetUrlPE, kPERegister, &CTeUtil::GetUrlSP, &kRSEpec},
    {27, &CTeUtil::GetUrlAL, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {28, &CTeUtil::GetUrlSE, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {29, &CTeUtil::GetUrlBA, kBARegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {31, &CTeUtil::GetUrlMG, kNoRegister, nullptr, &kSPEpec},
    {32, &CTeUtil::GetUrlES, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {33, &CTeUtil::GetUrlRJ, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {35, &CTeUtil::GetUrlSP, kNoRegister, nullptr, &kRSEpec},
    {41, &CTeUtil::GetUrlPR, kNoRegister, nullptr, &kSPEpec},
    {42, &CTeUtil::GetUrlSC, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {43, &CTeUtil::GetUrlRS, kNoRegister, nullptr, &kSPEpec},
    {50, &CTeUtil::GetUrlMS, kNoRegister, nullptr, &kRSEpec},
    {51, &CTeUtil::GetUrlMT, kNoRegister, nullptr, &kRSEpec},
    {52, &CTeUtil::GetUrlGO, kGORegister, &CTeUtil::GetUrlShared, &kSPEpec},
    {53, &CTeUtil::GetUrlDF, kNoRegister, &CTeUtil::GetUrlShared, &kSPEpec},
}};

// The emission forms routed by the issuer's state; 7 and 8 go to a contingency authority.
constexpr std::array<int, 3> kFormsByState = {1, 4, 5};
// Form 7 selects kRSContingency and form 8 selects kSPContingency. A form neither here nor in
// kFormsByState, for example 2 or 9, leaves the URL empty and GetServiceUrl raises.
constexpr int kFormSVCRS = 7;
constexpr int kFormSVCSP = 8;

// The test redirection set by TLocalServiceHost.
std::optional<std::string>& LocalServiceHost() {
  // A function-local static, created on first call and holding one value for the whole process. It
  // stays empty until a TLocalServiceHost sets it, and is returned by reference so the constructor
  // and destructor can assign it.
  static std::optional<std::string> base;
  return base;
}

std::string_view HostOf(THostPair pair, bool production) {
  // A linear scan of kHosts. The empty view returned when nothing matches is what tells UrlOf
  // there is no host.
  for (const THostRow& row : kHosts)
    if (row.pair == pair && row.production == production) return row.host;
  return {};
}

std::string UrlOf(const TEndpoint& endpoint, bool production) {
  // Checked before the host, so an endpoint without a path gives no URL even under a test
  // redirection.
  if (endpoint.path.empty()) return {};
  const std::string_view host = HostOf(endpoint.pair, production);
  // The redirection replaces only a host that exists, so a pair and environment without a row
  // stays empty in tests too.
  if (host.empty()) return {};
  const std::optional<std::string>& local = LocalServiceHost();
  // A set test base replaces scheme and host together, and the endpoint path is appended to it
  // unchanged.
  return (local ? *local : std::string(host)) + std::string(endpoint.path);
}

std::string UrlOf(const TUrlRow& row, int environmentCode) {
  // Only code 1 means production; 2, 0 or any other value selects homologation.
  const bool production = environmentCode == 1;
  // The same flag chooses the endpoint here and the host row inside the other UrlOf, so host and
  // path always come from one environment.
  return UrlOf(DFeUtil::VariantIfThen(production, row.producao, row.homologacao), production);
}

std::string Lookup(std::span<const TUrlRow> table, int environmentCode, TServiceKind kind) {
  const auto row = std::ranges::find(table, kind, &TUrlRow::kind);
  // A kind missing from the table yields the empty text, which GetServiceUrl turns into its
  // exception.
  return row == table.end() ? std::string() : UrlOf(*row, environmentCode);
}

const TStateRow* StateRow(int uf) {
  // Returns null for an unknown code. ByState checks for this; Delegated does not.
  const auto row = std::ranges::find(kStates, uf, &TStateRow::uf);
  return row == kStates.end() ? nullptr : &*row;
}

// A state served by another authority: its own register row, the parent for the rest.
std::string Delegated(int uf, int environmentCode, TServiceKind kind) {
  // Dereferenced without a check. Each GetUrl routine that calls this passes a fixed code that is
  // present in kStates and whose row has a parent.
  const TStateRow& state = *StateRow(uf);
  // The register query never falls through to the parent table; a state with kNoRegister gets the
  // empty text.
  if (kind == skConsultaCadastro) return Lookup(state.registerRows, environmentCode, kind);
  // The parent receives only the environment and the kind, not the state code.
  return state.parent(environmentCode, kind);
}

// Only the forms 1, 4 and 5 reach this: EPEC by the state's EPEC authority, the rest by the
// state's routine.
std::string ByState(int uf, int environmentCode, TServiceKind kind) {
  // An unknown state code gives the empty text and so the exception in GetServiceUrl.
  const TStateRow* state = StateRow(uf);
  if (state == nullptr) return {};
  // EPEC is decided here before the state's routine runs, so no authority table needs an EPEC row.
  // For example, state 35 gets kRSEpec and state 31 gets kSPEpec.
  if (kind == skRecepcaoEventoEPEC) return UrlOf(*state->epec, environmentCode);
  return state->routine(environmentCode, kind);
}

// A usable test address: scheme, a loopback name, an optional port, nothing more.
bool IsLocalBase(std::string_view base) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!base.starts_with(scheme)) continue;
    std::string_view rest = base.substr(scheme.size());
    for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("localhost")}) {
      if (!rest.starts_with(host)) continue;
      std::string_view tail = rest.substr(host.size());
      // Accepts the scheme and host with nothing after them, not even a slash.
      if (tail.empty()) return true;
      // A slash, a path or a longer name after the host is refused. Trying the other loopback name
      // could not match anyway.
      if (tail.front() != ':') return false;
      const std::string_view port = tail.substr(1);
      // At most five digits keeps the number within int, so std::stoi cannot fail below. A bare
      // ":" or ":80/x" is refused here.
      if (port.empty() || port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      const int number = std::stoi(std::string(port));
      // For example, ":0" and ":65536" are refused and ":8080" is accepted.
      return number >= 1 && number <= 65535;
    }
  }
  // Neither scheme was followed by a loopback name.
  return false;
}

}  // namespace

// Forms routed by state are tried first, then the two contingency codes. The result is checked
// once at the end, so every empty outcome, from any branch, raises the same exception.
std::string CTeUtil::GetServiceUrl(int ufCode, int environmentCode, int emissionFormCode, TServiceKind kind) {
  std::string url;
  if (std::ranges::find(kFormsByState, emissionFormCode) != kFormsByState.end())
    url = ByState(ufCode, environmentCode, kind);
  else if (emissionFormCode == kFormSVCRS)
    url = Lookup(kRSContingency, environmentCode, kind);
  else if (emissionFormCode == kFormSVCSP)
    url = Lookup(kSPContingency, environmentCode, kind);
  if (url.empty()) throw Exception("URL não disponível para o Estado solicitado.");
  return url;
}

// Answer straight from an authority table. kStates stores these as routines (MG, SP, PR, RS, MS,
// MT) or as parents (Shared, SP).
std::string CTeUtil::GetUrlShared(int environmentCode, TServiceKind kind) { return Lookup(kShared, environmentCode, kind); }
std::string CTeUtil::GetUrlMG(int environmentCode, TServiceKind kind) { return Lookup(kMG, environmentCode, kind); }
std::string CTeUtil::GetUrlRS(int environmentCode, TServiceKind kind) { return Lookup(kRS, environmentCode, kind); }
std::string CTeUtil::GetUrlSP(int environmentCode, TServiceKind kind) { return Lookup(kSP, environmentCode, kind); }
std::string CTeUtil::GetUrlMS(int environmentCode, TServiceKind kind) { return Lookup(kMS, environmentCode, kind); }
std::string CTeUtil::GetUrlMT(int environmentCode, TServiceKind kind) { return Lookup(kMT, environmentCode, kind); }
std::string CTeUtil::GetUrlPR(int environmentCode, TServiceKind kind) { return Lookup(kPR, environmentCode, kind); }

// Each code here must equal the one paired with this routine in kStates, because Delegated takes
// the register rows and the parent from that row.
std::string CTeUtil::GetUrlRO(int environmentCode, TServiceKind kind) { return Delegated(11, environmentCode, kind); }
std::string CTeUtil::GetUrlAC(int environmentCode, TServiceKind kind) { return Delegated(12, environmentCode, kind); }
std::string CTeUtil::GetUrlAM(int environmentCode, TServiceKind kind) { return Delegated(13, environmentCode, kind); }
std::string CTeUtil::GetUrlRR(int environmentCode, TServiceKind kind) { return Delegated(14, environmentCode, kind); }
std::string CTeUtil::GetUrlPA(int environmentCode, TServiceKind kind) { return Delegated(15, environmentCode, kind); }
std::string CTeUtil::GetUrlAP(int environmentCode, TServiceKind kind) { return Delegated(16, environmentCode, kind); }
std::string CTeUtil::GetUrlTO(int environmentCode, TServiceKind kind) { return Delegated(17, environmentCode, kind); }
std::string CTeUtil::GetUrlMA(int environmentCode, TServiceKind kind) { return Delegated(21, environmentCode, kind); }
std::string CTeUtil::GetUrlPI(int environmentCode, TServiceKind kind) { return Delegated(22, environmentCode, kind); }
std::string CTeUtil::GetUrlCE(int environmentCode, TServiceKind kind) { return Delegated(23, environmentCode, kind); }
std::string CTeUtil::GetUrlRN(int environmentCode, TServiceKind kind) { return Delegated(24, environmentCode, kind); }
std::string CTeUtil::GetUrlPB(int environmentCode, TServiceKind kind) { return Delegated(25, environmentCode, kind); }
std::string CTeUtil::GetUrlPE(int environmentCode, TServiceKind kind) { return Delegated(26, environmentCode, kind); }
std::string CTeUtil::GetUrlAL(int environmentCode, TServiceKind kind) { return Delegated(27, environmentCode, kind); }
std::string CTeUtil::GetUrlSE(int environmentCode, TServiceKind kind) { return Delegated(28, environmentCode, kind); }
std::string CTeUtil::GetUrlBA(int environmentCode, TServiceKind kind) { return Delegated(29, environmentCode, kind); }
std::string CTeUtil::GetUrlES(int environmentCode, TServiceKind kind) { return Delegated(32, environmentCode, kind); }
std::string CTeUtil::GetUrlRJ(int environmentCode, TServiceKind kind) { return Delegated(33, environmentCode, kind); }
std::string CTeUtil::GetUrlSC(int environmentCode, TServiceKind kind) { return Delegated(42, environmentCode, kind); }
std::string CTeUtil::GetUrlGO(int environmentCode, TServiceKind kind) { return Delegated(52, environmentCode, kind); }
std::string CTeUtil::GetUrlDF(int environmentCode, TServiceKind kind) { return Delegated(53, environmentCode, kind); }

TLocalServiceHost::TLocalServiceHost(std::string_view baseUrl) {
  // Refused before anything changes: a test must never be pointed at a host off this machine.
  if (!IsLocalBase(baseUrl))
    throw Exception("Endereço de teste recusado (somente 127.0.0.1 ou localhost): " + std::string(baseUrl));
  // Saving the prior value lets objects nest: each destructor puts back what its constructor
  // found, which restores correctly when they end in reverse order of creation.
  previous_ = LocalServiceHost();
  // Stored as given; UrlOf prepends it verbatim to every path while it is set.
  LocalServiceHost() = std::string(baseUrl);
}

// Also restores an empty optional, which turns the redirection off again when this was the
// outermost object.
TLocalServiceHost::~TLocalServiceHost() { LocalServiceHost() = previous_; }

}  // namespace ZemoCTeUtil
