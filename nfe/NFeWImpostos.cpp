// The item taxes other than ICMS (IPI, II, PIS, PIS-ST, COFINS, COFINS-ST, ISSQN) and the
// returned-tax group. PIS and COFINS share one shape, and so do their substitution groups: a
// family table names each one's groups and fields, and a situation table maps every CST to
// its sub-group.
#include <array>
#include <span>
#include <string>

#include "foundation/DocumentChecks.h"
#include "foundation/Rtl.h"
#include "nfe/NFeW.h"
#include "nfe/NFeWTabelas.h"

namespace kivNFeW {

namespace {

using kivGerador::TFieldValue;
using tabelas::Campo;
using tabelas::Forma;
using namespace kivGerador;

// Reads the member named by the pointer-to-member template argument and converts it to a
// TFieldValue, so each Campo table entry can name its source field as Valor<&Type::member> instead
// of writing a lambda.
template <auto Membro, class Grupo>
TFieldValue Valor(const Grupo& grupo) {
  return grupo.*Membro;
}

// Only a strictly positive amount counts as given; zero and negative values are treated as absent,
// so Currency(-1) yields false.
bool Presente(const Currency& value) { return value > Currency(); }

// The alert of a group given both by rate and by quantity.
struct AlertaConsistencia {
  // Group id passed as the first argument to AddAlert; the four fields are handed to AddAlert in
  // declaration order.
  std::string_view id;
  std::string_view tag;
  std::string_view descricao;
  std::string_view mensagem;
};

// Shared by the PIS and the PIS-ST families, because their rate and quantity tags are named alike.
constexpr std::string_view kMensagemPIS =
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
// Shared by the COFINS and the COFINS-ST families.
constexpr std::string_view kMensagemCOFINS =
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";

// ---- IPI ------------------------------------------------------------------------------------

using kivNFe::TIPI;

// One row of the CST table that decides whether WriteIPI opens IPITrib or IPINT.
struct SituacaoIPI {
  kivConversao::TkivCstIpi cst;
  bool tributado;  // IPITrib; otherwise IPINT
};

// CSTs not listed here fall to Tributado's default of false and are written as IPINT.
constexpr SituacaoIPI kSituacoesIPI[] = {
    {kivConversao::ipi00, true},  {kivConversao::ipi49, true},  {kivConversao::ipi50, true},
    {kivConversao::ipi99, true},  {kivConversao::ipi01, false}, {kivConversao::ipi02, false},
    {kivConversao::ipi03, false}, {kivConversao::ipi04, false}, {kivConversao::ipi05, false},
    {kivConversao::ipi51, false}, {kivConversao::ipi52, false}, {kivConversao::ipi53, false},
    {kivConversao::ipi54, false}, {kivConversao::ipi55, false},
};

// Linear search of kSituacoesIPI; an unlisted CST returns false, so it is handled as not taxed and
// may be skipped entirely unless GerarTagIPIparaNaoTributado is set.
bool Tributado(kivConversao::TkivCstIpi cst) {
  for (const SituacaoIPI& situacao : kSituacoesIPI)
    if (situacao.cst == cst) return situacao.tributado;
  return false;
}

// Written for every IPI group, taxed or not, right after the IPI tag opens and before IPITrib or
// IPINT; cEnq is last and must be exactly three characters.
constexpr Campo<TIPI> kIPICabecalho[] = {
    {"O02", "clEnq", Forma::Texto, 1, 5, 0, "Classe de enquadramento do IPI para Cigarros e Bebidas",
     Valor<&TIPI::clEnq>},
    {"O03", "CNPJProd", Forma::Texto, 14, 14, 0, "CNPJ do produtor da mercadoria, quando diferente do emitente",
     Valor<&TIPI::CNPJProd>},
    {"O04", "cSelo", Forma::Texto, 1, 60, 0, "Código do selo", Valor<&TIPI::cSelo>},
    {"O05", "qSelo", Forma::Inteiro, 1, 12, 0, "Quantidade de selo de controle", Valor<&TIPI::qSelo>},
    {"O06", "cEnq", Forma::Texto, 3, 3, 1, "Código de Enquadramento Legal do IPI", Valor<&TIPI::cEnq>},
};

// Shared as the first field of both IPITrib layouts and of IPINT; the enum CST is turned into its
// text code by IpiCstToCode.
constexpr Campo<TIPI> kIPICST = {"O09", "CST", Forma::Texto, 2, 2, 1, "Código da situação tributária",
                                 [](const TIPI& g) -> TFieldValue { return kivConversao::IpiCstToCode(g.CST); }};
constexpr Campo<TIPI> kIPIValor = {"O14", "vIPI", Forma::Valor, 1, 15, 1,
                                   "Valor do Imposto sobre Produtos Industrializados", Valor<&TIPI::vIPI>};

// Layout used when a quantity and unit value are given: CST, qUnid, vUnid, then vIPI.
constexpr Campo<TIPI> kIPITribUnidade[] = {
    kIPICST,
    {"O11", "qUnid", Forma::Quantidade, 1, 16, 1,
     "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)",
     Valor<&TIPI::qUnid>},
    {"O12", "vUnid", Forma::Quantidade, 1, 15, 1, "Valor por Unidade Tributável", Valor<&TIPI::vUnid>},
    kIPIValor,
};

// Layout used when no quantity data is present: CST, vBC, pIPI, then vIPI.
constexpr Campo<TIPI> kIPITribAliquota[] = {
    kIPICST,
    {"O10", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TIPI::vBC>},
    {"O13", "pIPI", Forma::Aliquota, 1, 5, 1, "Alíquota do IPI", Valor<&TIPI::pIPI>},
    kIPIValor,
};

// The non-taxed group carries only the CST.
constexpr Campo<TIPI> kIPINT[] = {kIPICST};

// ---- II -------------------------------------------------------------------------------------

using kivNFe::TII;

// All four fields are written, in this order, whenever WriteII emits the group, including zero
// values.
constexpr Campo<TII> kII[] = {
    {"P02", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TII::vBc>},
    {"P03", "vDespAdu", Forma::Valor, 1, 15, 1, "Valor das despesas aduaneiras", Valor<&TII::vDespAdu>},
    {"P04", "vII", Forma::Valor, 1, 15, 1, "Valor do Imposto de Importação", Valor<&TII::vII>},
    {"P05", "vIOF", Forma::Valor, 1, 15, 1, "Valor do Imposto sobre operações Financeiras", Valor<&TII::vIOF>},
};

// ---- PIS and COFINS -------------------------------------------------------------------------

// The sub-group a CST selects. Outras chooses its fields by the values given.
enum class SubGrupo { Aliquota, Quantidade, NaoTributado, Outras };

// Tag and id pair handed to WriteGroup to open a group; closing uses the tag alone prefixed with
// "/".
struct Grupo {
  std::string_view tag;
  std::string_view id;
};

template <class G>
struct FamiliaPisCofins {
  Grupo grupo;
  // Indexed by static_cast of SubGrupo, so the entries must stay in enum order Aliquota,
  // Quantidade, NaoTributado, Outras; reordering either would open the wrong sub-group.
  std::array<Grupo, 4> subgrupos;  // in the order of SubGrupo
  // EscreverPisCofins writes either cst, vBC, aliquota, valor or cst, qBCProd, vAliqProd, valor,
  // depending on the sub-group and the values present.
  Campo<G> cst, vBC, aliquota, qBCProd, vAliqProd, valor;
  // Raised only for the Outras sub-group when both the rate and the quantity forms carry values.
  AlertaConsistencia alerta;
};

using kivNFe::TCOFINS;
using kivNFe::TPIS;

// Entries follow the struct's member order, not the id order: the value field Q09 sits after Q10
// and Q11, and that member order decides the written order.
constexpr FamiliaPisCofins<TPIS> kPIS = {
    {"PIS", "Q01"},
    {{{"PISAliq", "Q02"}, {"PISQtde", "Q03"}, {"PISNT", "Q04"}, {"PISOutr", "Q05"}}},
    {"Q06", "CST", Forma::Texto, 2, 2, 1, "Código da situação tributária",
     [](const TPIS& g) -> TFieldValue { return kivConversao::PisCstToCode(g.CST); }},
    {"Q07", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TPIS::vBC>},
    {"Q08", "pPIS", Forma::Aliquota, 1, 5, 1, "Alíquota do PIS (em percentual)", Valor<&TPIS::pPIS>},
    {"Q10", "qBCProd", Forma::Quantidade, 1, 16, 1, "BC da CIDE", Valor<&TPIS::qBCProd>},
    {"Q11", "vAliqProd", Forma::Quantidade, 1, 15, 1, "Valor da alíquota (em reais)", Valor<&TPIS::vAliqProd>},
    {"Q09", "vPIS", Forma::Valor, 1, 15, 1, "Valor do PIS", Valor<&TPIS::vPIS>},
    {"Q05", "PISOutr", "Grupo PIS outras operações", kMensagemPIS},
};

// Same shape as kPIS with the COFINS tags; the alert is attached to COFINSOutr.
constexpr FamiliaPisCofins<TCOFINS> kCOFINS = {
    {"COFINS", "S01"},
    {{{"COFINSAliq", "S02"}, {"COFINSQtde", "S03"}, {"COFINSNT", "S04"}, {"COFINSOutr", "S05"}}},
    {"S06", "CST", Forma::Texto, 2, 2, 1, "Código da situação tributária",
     [](const TCOFINS& g) -> TFieldValue { return kivConversao::CofinsCstToCode(g.CST); }},
    {"S07", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TCOFINS::vBC>},
    {"S08", "pCOFINS", Forma::Aliquota, 1, 5, 1, "Alíquota da COFINS (em percentual)", Valor<&TCOFINS::pCOFINS>},
    {"S09", "qBCProd", Forma::Quantidade, 1, 16, 1, "BC da CIDE", Valor<&TCOFINS::qBCProd>},
    {"S10", "vAliqProd", Forma::Quantidade, 1, 15, 1, "Valor da alíquota (em reais)", Valor<&TCOFINS::vAliqProd>},
    {"S11", "vCOFINS", Forma::Valor, 1, 15, 1, "Valor do COFINS", Valor<&TCOFINS::vCOFINS>},
    {"S05", "COFINSOutr", "Grupo COFINS outras operações", kMensagemCOFINS},
};

// Maps one CST enum value to the sub-group EscreverPisCofins opens for it.
template <class Cst>
struct SituacaoPisCofins {
  Cst cst;
  SubGrupo subgrupo;
};

using SG = SubGrupo;

// CST 01 and 02 use the rate layout, 03 the quantity layout, 04 to 09 only the CST; every other
// listed code goes to Outras, where the values choose the layout.
constexpr SituacaoPisCofins<kivConversao::TkivCstPis> kSituacoesPIS[] = {
    {kivConversao::pis01, SG::Aliquota},     {kivConversao::pis02, SG::Aliquota},
    {kivConversao::pis03, SG::Quantidade},   {kivConversao::pis04, SG::NaoTributado},
    {kivConversao::pis05, SG::NaoTributado}, {kivConversao::pis06, SG::NaoTributado},
    {kivConversao::pis07, SG::NaoTributado}, {kivConversao::pis08, SG::NaoTributado},
    {kivConversao::pis09, SG::NaoTributado}, {kivConversao::pis49, SG::Outras},
    {kivConversao::pis50, SG::Outras},       {kivConversao::pis51, SG::Outras},
    {kivConversao::pis52, SG::Outras},       {kivConversao::pis53, SG::Outras},
    {kivConversao::pis54, SG::Outras},       {kivConversao::pis55, SG::Outras},
    {kivConversao::pis56, SG::Outras},       {kivConversao::pis60, SG::Outras},
    {kivConversao::pis61, SG::Outras},       {kivConversao::pis62, SG::Outras},
    {kivConversao::pis63, SG::Outras},       {kivConversao::pis64, SG::Outras},
    {kivConversao::pis65, SG::Outras},       {kivConversao::pis66, SG::Outras},
    {kivConversao::pis67, SG::Outras},       {kivConversao::pis70, SG::Outras},
    {kivConversao::pis71, SG::Outras},       {kivConversao::pis72, SG::Outras},
    {kivConversao::pis73, SG::Outras},       {kivConversao::pis74, SG::Outras},
    {kivConversao::pis75, SG::Outras},       {kivConversao::pis98, SG::Outras},
    {kivConversao::pis99, SG::Outras},
};

// Mirrors kSituacoesPIS entry for entry, using the COFINS CST enum.
constexpr SituacaoPisCofins<kivConversao::TkivCstCofins> kSituacoesCOFINS[] = {
    {kivConversao::cof01, SG::Aliquota},     {kivConversao::cof02, SG::Aliquota},
    {kivConversao::cof03, SG::Quantidade},   {kivConversao::cof04, SG::NaoTributado},
    {kivConversao::cof05, SG::NaoTributado}, {kivConversao::cof06, SG::NaoTributado},
    {kivConversao::cof07, SG::NaoTributado}, {kivConversao::cof08, SG::NaoTributado},
    {kivConversao::cof09, SG::NaoTributado}, {kivConversao::cof49, SG::Outras},
    {kivConversao::cof50, SG::Outras},       {kivConversao::cof51, SG::Outras},
    {kivConversao::cof52, SG::Outras},       {kivConversao::cof53, SG::Outras},
    {kivConversao::cof54, SG::Outras},       {kivConversao::cof55, SG::Outras},
    {kivConversao::cof56, SG::Outras},       {kivConversao::cof60, SG::Outras},
    {kivConversao::cof61, SG::Outras},       {kivConversao::cof62, SG::Outras},
    {kivConversao::cof63, SG::Outras},       {kivConversao::cof64, SG::Outras},
    {kivConversao::cof65, SG::Outras},       {kivConversao::cof66, SG::Outras},
    {kivConversao::cof67, SG::Outras},       {kivConversao::cof70, SG::Outras},
    {kivConversao::cof71, SG::Outras},       {kivConversao::cof72, SG::Outras},
    {kivConversao::cof73, SG::Outras},       {kivConversao::cof74, SG::Outras},
    {kivConversao::cof75, SG::Outras},       {kivConversao::cof98, SG::Outras},
    {kivConversao::cof99, SG::Outras},
};

// Linear search over the given table; a CST absent from it also yields Outras, so it gets the
// value-driven layout rather than an error.
template <class Cst, std::size_t N>
SubGrupo SubGrupoDe(const SituacaoPisCofins<Cst> (&situacoes)[N], Cst cst) {
  for (const auto& situacao : situacoes)
    if (situacao.cst == cst) return situacao.subgrupo;
  return SubGrupo::Outras;
}

// Always writes the outer group and one sub-group, even when every amount is zero; there is no
// early return as in EscreverST.
template <class G>
void EscreverPisCofins(TGerador& gerador, const FamiliaPisCofins<G>& familia, SubGrupo subgrupo, const G& valores,
                       Currency vBC, Currency aliquota, Currency qBCProd, Currency vAliqProd, bool versao310) {
  // Tests the sum, so one positive member is enough: vBC 100 with aliquota 0 gives porAliquota
  // true.
  const bool porAliquota = Presente(vBC + aliquota);
  const bool porUnidade = Presente(qBCProd + vAliqProd);
  // Picks the tag and id of the sub-group by the enum's position in the subgrupos array.
  const Grupo& sub = familia.subgrupos[static_cast<std::size_t>(subgrupo)];
  gerador.WriteGroup(familia.grupo.tag, familia.grupo.id, true);
  // The alert is raised after the outer tag opens and before the sub-group, and only for Outras,
  // since Aliquota and Quantidade have fixed layouts.
  if (subgrupo == SubGrupo::Outras && porAliquota && porUnidade)
    gerador.AddAlert(familia.alerta.id, familia.alerta.tag, familia.alerta.descricao, familia.alerta.mensagem);
  gerador.WriteGroup(sub.tag, sub.id, true);
  // With both forms present, Outras takes the quantity layout: vBC 100 and qBCProd 5 raise the
  // alert and then write qBCProd and vAliqProd, dropping vBC and the rate.
  const bool unidade = subgrupo == SubGrupo::Quantidade || (subgrupo == SubGrupo::Outras && porUnidade);
  const std::array<Campo<G>, 4> campos =
      unidade ? std::array<Campo<G>, 4>{familia.cst, familia.qBCProd, familia.vAliqProd, familia.valor}
              : std::array<Campo<G>, 4>{familia.cst, familia.vBC, familia.aliquota, familia.valor};
  // NaoTributado writes only the first entry of campos, which is the CST.
  const std::size_t quantos = subgrupo == SubGrupo::NaoTributado ? 1 : 4;
  // The span covers the first quantos entries of the local array, which outlives the call.
  tabelas::EscreverCampos(gerador, std::span<const Campo<G>>(campos.data(), quantos), valores, versao310);
  // Closing tags are written innermost first, the sub-group before the family group, with an empty
  // id.
  gerador.WriteGroup("/" + std::string(sub.tag), "", true);
  gerador.WriteGroup("/" + std::string(familia.grupo.tag), "", true);
}

// ---- PIS-ST and COFINS-ST -------------------------------------------------------------------

template <class G>
struct FamiliaST {
  // Opened once per form written, so it may appear twice in the output.
  Grupo grupo;
  // Unlike FamiliaPisCofins there is no CST field and no sub-groups; the layout depends only on
  // which amounts are positive.
  Campo<G> vBC, aliquota, qBCProd, vAliqProd, valor;
  AlertaConsistencia alerta;
};

using kivNFe::TCOFINSST;
using kivNFe::TPISST;

// The alert reuses the group's own id and tag, R01 and PISST.
constexpr FamiliaST<TPISST> kPISST = {
    {"PISST", "R01"},
    {"R02", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TPISST::vBc>},
    {"R03", "pPIS", Forma::Aliquota, 1, 5, 1, "Alíquota do PIS (em percentual)", Valor<&TPISST::pPis>},
    {"R04", "qBCProd", Forma::Quantidade, 1, 16, 1, "BC da CIDE", Valor<&TPISST::qBCProd>},
    {"R05", "vAliqProd", Forma::Quantidade, 1, 15, 1, "Valor da alíquota (em reais)", Valor<&TPISST::vAliqProd>},
    {"R06", "vPIS", Forma::Valor, 1, 15, 1, "Valor do PIS", Valor<&TPISST::vPIS>},
    {"R01", "PISST", "Grupo de PIS Substituição Tributária", kMensagemPIS},
};

// Same shape as kPISST with the COFINS-ST tags and ids.
constexpr FamiliaST<TCOFINSST> kCOFINSST = {
    {"COFINSST", "T01"},
    {"T02", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TCOFINSST::vBC>},
    {"T03", "pCOFINS", Forma::Aliquota, 1, 5, 1, "Alíquota da COFINS (em percentual)", Valor<&TCOFINSST::pCOFINS>},
    {"T04", "qBCProd", Forma::Quantidade, 1, 16, 1, "BC da CIDE", Valor<&TCOFINSST::qBCProd>},
    {"T05", "vAliqProd", Forma::Quantidade, 1, 15, 1, "Valor da alíquota (em reais)", Valor<&TCOFINSST::vAliqProd>},
    {"T06", "vCOFINS", Forma::Valor, 1, 15, 1, "Valor do COFINS", Valor<&TCOFINSST::vCOFINS>},
    {"T01", "COFINSST", "Grupo de COFINS Substituição Tributária", kMensagemCOFINS},
};

// Both forms are written when both are given (rate form first), after the alert that says so.
template <class G>
void EscreverST(TGerador& gerador, const FamiliaST<G>& familia, const G& valores, Currency vBC, Currency aliquota,
                Currency qBCProd, Currency vAliqProd, Currency valor, bool versao310) {
  // Nothing is written unless at least one of the five amounts is positive.
  if (!Presente(vBC) && !Presente(aliquota) && !Presente(qBCProd) && !Presente(vAliqProd) && !Presente(valor))
    return;
  // A positive valor alone passes the check above but sets neither flag, so no group is written in
  // that case.
  const bool porAliquota = Presente(vBC + aliquota);
  const bool porUnidade = Presente(qBCProd + vAliqProd);
  // The alert comes before either group, then both branches below run.
  if (porAliquota && porUnidade)
    gerador.AddAlert(familia.alerta.id, familia.alerta.tag, familia.alerta.descricao, familia.alerta.mensagem);
  const std::string fecho = "/" + std::string(familia.grupo.tag);
  // Rate form: vBC, aliquota and valor inside its own group.
  if (porAliquota) {
    gerador.WriteGroup(familia.grupo.tag, familia.grupo.id, true);
    const Campo<G> campos[] = {familia.vBC, familia.aliquota, familia.valor};
    tabelas::EscreverCampos<G>(gerador, campos, valores, versao310);
    gerador.WriteGroup(fecho, "", true);
  }
  // Quantity form: a second, separate group with qBCProd, vAliqProd and valor, so valor is written
  // once per group.
  if (porUnidade) {
    gerador.WriteGroup(familia.grupo.tag, familia.grupo.id, true);
    const Campo<G> campos[] = {familia.qBCProd, familia.vAliqProd, familia.valor};
    tabelas::EscreverCampos<G>(gerador, campos, valores, versao310);
    gerador.WriteGroup(fecho, "", true);
  }
}

}  // namespace

// i indexes NFe.Det and must be a valid item index; ipi is a non-const reference because cEnq may
// be filled in below.
void TNFeW::WriteIPI(int i) {
  TIPI& ipi = NFe.Det[i].Imposto.IPI;
  const bool tributado = Tributado(ipi.CST);
  // Non-taxed CSTs are written only when the GerarTagIPIparaNaoTributado option asks for it.
  if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado) return;
  // A record with CST 00, no cEnq and every amount zero is taken as IPI not given, and no group is
  // written.
  if (ipi.cEnq.empty() && ipi.CST == kivConversao::ipi00 && ipi.vBC.IsZero() && ipi.qUnid.IsZero() &&
      ipi.vUnid.IsZero() && ipi.pIPI.IsZero() && ipi.vIPI.IsZero())
    return;

  Gerador.WriteGroup("IPI", "O01", true);
  // The legal-framework code is mandatory; "999" is the code for "none other applies", and the
  // model keeps it.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";
  tabelas::EscreverCampos<TIPI>(Gerador, kIPICabecalho, ipi, Versao310);
  if (tributado) {
    // Same sum-based presence test as the PIS family: either member being positive sets the flag.
    const bool porAliquota = Presente(ipi.vBC + ipi.pIPI);
    const bool porUnidade = Presente(ipi.qUnid + ipi.vUnid);
    // Both forms given only raises the alert; writing still goes ahead with one layout.
    if (porAliquota && porUnidade)
      Gerador.AddAlert("O07", "IPITrib", "IPI Tributável",
                       "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    Gerador.WriteGroup("IPITrib", "O07", true);
    // The quantity layout wins whenever quantity data is present, even alongside rate data.
    tabelas::EscreverCampos<TIPI>(Gerador, porUnidade ? std::span<const Campo<TIPI>>(kIPITribUnidade)
                                                      : std::span<const Campo<TIPI>>(kIPITribAliquota),
                                  ipi, Versao310);
    Gerador.WriteGroup("/IPITrib", "", true);
  } else {
    // Reached only when the option allowed a non-taxed CST through.
    Gerador.WriteGroup("IPINT", "O08", true);
    tabelas::EscreverCampos<TIPI>(Gerador, kIPINT, ipi, Versao310);
    Gerador.WriteGroup("/IPINT", "", true);
  }
  Gerador.WriteGroup("/IPI", "", true);
}

// Writes the import-tax group for item i when any amount is positive or the item is an import.
void TNFeW::WriteII(int i) {
  const kivNFe::TDetCollectionItem& det = NFe.Det[i];
  const TII& ii = det.Imposto.II;
  // An item whose CFOP starts with '3', such as "3102", counts as an import; the empty check keeps
  // front() from reading an empty string.
  const bool importacao = !det.Prod.CFOP.empty() && det.Prod.CFOP.front() == '3';
  // For an import the group is written even when all four amounts are zero.
  if (!Presente(ii.vBc) && !Presente(ii.vDespAdu) && !Presente(ii.vII) && !Presente(ii.vIOF) && !importacao) return;
  Gerador.WriteGroup("II", "P01", true);
  tabelas::EscreverCampos<TII>(Gerador, kII, ii, Versao310);
  Gerador.WriteGroup("/II", "", true);
}

// Always produces a PIS group, because EscreverPisCofins has no skip rule; the CST's table entry
// chooses the sub-group.
void TNFeW::WritePIS(int i) {
  const TPIS& pis = NFe.Det[i].Imposto.PIS;
  EscreverPisCofins(Gerador, kPIS, SubGrupoDe(kSituacoesPIS, pis.CST), pis, pis.vBC, pis.pPIS, pis.qBCProd,
                    pis.vAliqProd, Versao310);
}

// Writes nothing when every PIS-ST amount is non-positive.
void TNFeW::WritePISST(int i) {
  const TPISST& st = NFe.Det[i].Imposto.PISST;
  EscreverST(Gerador, kPISST, st, st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS, Versao310);
}

// Same path as WritePIS, using the COFINS family and CST table.
void TNFeW::WriteCOFINS(int i) {
  const TCOFINS& cofins = NFe.Det[i].Imposto.COFINS;
  EscreverPisCofins(Gerador, kCOFINS, SubGrupoDe(kSituacoesCOFINS, cofins.CST), cofins, cofins.vBC, cofins.pCOFINS,
                    cofins.qBCProd, cofins.vAliqProd, Versao310);
}

// Same path as WritePISST, using the COFINS-ST family.
void TNFeW::WriteCOFINSST(int i) {
  const TCOFINSST& st = NFe.Det[i].Imposto.COFINSST;
  EscreverST(Gerador, kCOFINSST, st, st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS, Versao310);
}

// Skips the group unless an amount is positive, cMunFG is positive, or cListServ is non-empty.
void TNFeW::WriteISSQN(int i) {
  const kivNFe::TISSQN& issqn = NFe.Det[i].Imposto.ISSQN;
  // The numeric layout version is read separately from the Versao310 flag and used only for the
  // cSitTrib range check.
  const double versao = NFe.infNFe.Versao();
  if (!Presente(issqn.vBC) && !Presente(issqn.vAliq) && !Presente(issqn.vISSQN) && issqn.cMunFG <= 0 &&
      issqn.cListServ.empty())
    return;
  // From 3.10 the rate is written with four decimals and up to six characters, otherwise with two
  // decimals and up to five.
  const FieldKind aliquota = Versao310 ? fkDecimal4 : fkDecimal2;
  const int aliquotaMaximo = Versao310 ? 6 : 5;

  Gerador.WriteGroup("ISSQN", "U01", true);
  Gerador.WriteField(fkDecimal2, "U02", "vBC", 1, 15, 1, issqn.vBC, "Valor da Base de Cálculo do ISSQN");
  Gerador.WriteField(aliquota, "U03", "vAliq", 1, aliquotaMaximo, 1, issqn.vAliq, "Alíquota");
  Gerador.WriteField(fkDecimal2, "U04", "vISSQN", 1, 15, 1, issqn.vISSQN,
                     "Valor do Imposto sobre Serviço de Qualquer Natureza");
  Gerador.WriteField(fkInteger, "U05", "cMunFG", 7, 7, 1, issqn.cMunFG, "Código do Município FG");
  // The field is written first and the alert only added afterwards, so an invalid code still
  // appears in the output.
  if (!kivAuxiliar::ValidateMunicipalityCode(issqn.cMunFG))
    Gerador.AddAlert("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");

  // From 3.10 on the item is written as "14.01"; the list knows it as 1401.
  std::string servico;
  if (Versao310) {
    Gerador.WriteField(fkString, "U06", "cListServ", 5, 5, 1, issqn.cListServ, "Lista Prestação de Serviços");
    // rtl::Copy positions are 1-based here: characters 1–2 and 4–5 are joined, skipping the dot at
    // position 3, so "14.01" becomes "1401".
    servico = rtl::Copy(issqn.cListServ, 1, 2) + rtl::Copy(issqn.cListServ, 4, 2);
  } else {
    Gerador.WriteField(fkString, "U06", "cListServ", 3, 4, 1, issqn.cListServ, "Lista Prestação de Serviços");
    servico = issqn.cListServ;
  }
  // StrToIntDef turns unparsable text into 0, which is then looked up like any other item; an
  // empty cListServ is never checked.
  if (Opcoes.ValidarListaServicos && !issqn.cListServ.empty() &&
      !kivAuxiliar::IsServiceListItem(rtl::StrToIntDef(servico, 0)))
    Gerador.AddAlert("U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido");

  // cSitTrib is written only for layout versions from 2.00 up to, but not including, 3.00.
  if (versao >= 2.00 && versao < 3.00)
    Gerador.WriteField(fkString, "U07", "cSitTrib", 1, 1, 1, kivConversao::IssqnTaxSituationToCode(issqn.cSitTrib),
                       "Código de Tributação do ISSQN");
  // The 3.10 deduction, retention and location fields follow; most take 0 in the same argument
  // position that the mandatory fields give as 1.
  if (Versao310) {
    Gerador.WriteField(fkDecimal2, "U07", "vDeducao", 1, 15, 0, issqn.vDeducao, "Valor da Dedução");
    Gerador.WriteField(fkDecimal2, "U08", "vOutro", 1, 15, 0, issqn.vOutro, "Valor Outras Deduções");
    Gerador.WriteField(fkDecimal2, "U09", "vDescIncond", 1, 15, 0, issqn.vDescIncond, "Valor Desconto Incondicionado");
    Gerador.WriteField(fkDecimal2, "U10", "vDescCond", 1, 15, 0, issqn.vDescCond, "Valor Desconto Condicionado");
    Gerador.WriteField(fkDecimal2, "U12", "vISSRet", 1, 15, 0, issqn.vISSRet, "Valor Retenção ISS");
    Gerador.WriteField(fkString, "U13", "indISS", 1, 1, 1, kivConversao::IssEnforceabilityToCode(issqn.indISS),
                       "Indicador da Exigibilidade do ISS");
    Gerador.WriteField(fkString, "U14", "cServico", 1, 20, 0, issqn.cServico, "Código do Serviço");
    Gerador.WriteField(fkInteger, "U15", "cMun", 1, 7, 0, issqn.cMun, "Código do Município");
    Gerador.WriteField(fkInteger, "U16", "cPais", 1, 4, 0, issqn.cPais, "Código do País");
    Gerador.WriteField(fkString, "U17", "nProcesso", 1, 30, 0, issqn.nProcesso, "Número do Processo");
    Gerador.WriteField(fkString, "U18", "indIncentivo", 1, 1, 1, kivConversao::TaxIncentiveToCode(issqn.indIncentivo),
                       "Indicador de Incentivo Fiscal");
  }
  Gerador.WriteGroup("/ISSQN", "", true);
}

// Writes the returned-tax group for item i with no presence test, so the caller decides whether it
// applies.
void TNFeW::WriteImpostoDevol(int i) {
  const kivNFe::TDetCollectionItem& det = NFe.Det[i];
  Gerador.WriteGroup("impostoDevol", "U50", true);
  Gerador.WriteField(fkDecimal2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
  // An IPI tag nested inside impostoDevol, with id U60 and only the returned IPI value; it is
  // separate from the item's main IPI group.
  Gerador.WriteGroup("IPI", "U60", true);
  Gerador.WriteField(fkDecimal2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
  Gerador.WriteGroup("/IPI", "", true);
  Gerador.WriteGroup("/impostoDevol", "", true);
}

}  // namespace kivNFeW
