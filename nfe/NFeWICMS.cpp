// The ICMS group of an item: one tax-situation group inside ICMS, chosen by the issuer's regime
// (CST for the normal regime, CSOSN for the simple one). Each situation is a row of a table
// naming its group and the fields it writes under which condition; the fields themselves come
// from one catalogue, so an id, size or description is stated once.
#include <array>
#include <span>
#include <string>

#include "nfe/NFeW.h"
#include "nfe/NFeWTabelas.h"

namespace kivNFeW {

namespace {

using kivConversao::TkivCSOSNIcms;
using kivConversao::TkivCSTIcms;
using kivGerador::TFieldValue;
using kivNFe::TICMS;
using tabelas::Campo;
using tabelas::Forma;

// The catalogue's fields, in the order of kCatalogo.
enum class C : int {
  // The order of these enumerators must match the row order of kCatalogo, because EscreverPasso
  // finds a field's row by casting its enumerator to an index. Adding a field means inserting it
  // at the same position in both lists; a mismatch makes every later field write another field's
  // id, size and value.
  orig, CST, CSOSN, modBC, pRedBC, vBC, pICMS, vICMSOp, pDif, vICMSDif, vICMS, modBCST, pMVAST, pRedBCST,
  vBCST, pICMSST, vICMSST, UFST, pBCOp, vBCSTRet, vICMSSTRet, vICMSDeson, motDesICMS, pCredSN, vCredICMSSN,
  vBCSTDest, vICMSSTDest
};

// Turns a TICMS data member into a plain accessor for a catalogue row, so fields written as stored
// need no lambda of their own. Fields that need a code conversion (orig, CST, CSOSN, modBC,
// modBCST, motDesICMS) use explicit lambdas instead.
template <auto Membro>
TFieldValue Valor(const TICMS& icms) {
  // Reads the member named by the pointer-to-member template argument; the result is converted to
  // TFieldValue on return.
  return icms.*Membro;
}

// Occurrences and the ids that vary by group are given by the situations' rows.
constexpr std::array<Campo<TICMS>, 27> kCatalogo = {{
    {"N11", "orig", Forma::Texto, 1, 1, 1, "Origem da mercadoria",
     [](const TICMS& g) -> TFieldValue { return kivConversao::GoodsOriginToCode(g.orig); }},
    {"N12", "CST", Forma::Texto, 2, 2, 1, "Código da situação tributária",
     [](const TICMS& g) -> TFieldValue { return kivConversao::IcmsCstToCode(g.CST); }},
    {"N12a", "CSOSN", Forma::Texto, 3, 3, 1, "Código de Situação da Operação – Simples Nacional",
     [](const TICMS& g) -> TFieldValue { return kivConversao::CsosnToCode(g.CSOSN); }},
    {"N13", "modBC", Forma::Texto, 1, 1, 1, "Modalidade de determinação da BC do ICMS",
     [](const TICMS& g) -> TFieldValue { return kivConversao::IcmsBaseModeToCode(g.modBC); }},
    {"N14", "pRedBC", Forma::Aliquota, 1, 5, 1, "Percentual da Redução de BC", Valor<&TICMS::pRedBC>},
    {"N15", "vBC", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS", Valor<&TICMS::vBC>},
    {"N16", "pICMS", Forma::Aliquota, 1, 5, 1, "Alíquota do imposto", Valor<&TICMS::pICMS>},
    {"N16a", "vICMSOp", Forma::Valor, 1, 15, 1, "Valor do ICMS", Valor<&TICMS::vICMSOp>},
    {"N16b", "pDif", Forma::Aliquota, 1, 5, 1, "Alíquota do imposto", Valor<&TICMS::pDif>},
    {"N16c", "vICMSDif", Forma::Valor, 1, 15, 1, "Valor do ICMS", Valor<&TICMS::vICMSDif>},
    {"N17", "vICMS", Forma::Valor, 1, 15, 1, "Valor do ICMS", Valor<&TICMS::vICMS>},
    {"N18", "modBCST", Forma::Texto, 1, 1, 1, "Modalidade de determinação da BC do ICMS ST",
     [](const TICMS& g) -> TFieldValue { return kivConversao::IcmsStBaseModeToCode(g.modBCST); }},
    {"N19", "pMVAST", Forma::Aliquota, 1, 5, 1, "Percentual da margem de valor Adicionado do ICMS ST",
     Valor<&TICMS::pMVAST>},
    {"N20", "pRedBCST", Forma::Aliquota, 1, 5, 1, "Percentual da Redução de BC do ICMS ST", Valor<&TICMS::pRedBCST>},
    {"N21", "vBCST", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS ST", Valor<&TICMS::vBCST>},
    {"N22", "pICMSST", Forma::Aliquota, 1, 5, 1, "Alíquota do imposto do ICMS ST", Valor<&TICMS::pICMSST>},
    {"N23", "vICMSST", Forma::Valor, 1, 15, 1, "Valor do ICMS Substituição Tributaria", Valor<&TICMS::vICMSST>},
    {"N24", "UFST", Forma::Texto, 2, 2, 1, "UF para qual é devido o ICMS ST", Valor<&TICMS::UFST>},
    {"N25", "pBCOp", Forma::Aliquota, 1, 5, 1, "Percentual da BC operação própria", Valor<&TICMS::pBCOp>},
    {"N26", "vBCSTRet", Forma::Valor, 1, 15, 1, "Valor da BC do ICMS ST Retido", Valor<&TICMS::vBCSTRet>},
    {"N27", "vICMSSTRet", Forma::Valor, 1, 15, 1, "Valor do ICMS Substituição Tributaria Retido",
     Valor<&TICMS::vICMSSTRet>},
    {"", "vICMSDeson", Forma::Valor, 1, 15, 1, "Valor do ICMS Desoneração", Valor<&TICMS::vICMSDeson>},
    {"", "motDesICMS", Forma::Texto, 1, 2, 1, "Motivo da desoneração do ICMS",
     [](const TICMS& g) -> TFieldValue { return kivConversao::IcmsReliefReasonToCode(g.motDesICMS); }},
    {"N29", "pCredSN", Forma::Aliquota, 1, 5, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional).",
     Valor<&TICMS::pCredSN>},
    {"N30", "vCredICMSSN", Forma::Valor, 1, 15, 1,
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)",
     Valor<&TICMS::vCredICMSSN>},
    {"N31", "vBCSTDest", Forma::Valor, 1, 15, 1, "BC do ICMS ST da UF de destino", Valor<&TICMS::vBCSTDest>},
    {"N32", "vICMSSTDest", Forma::Valor, 1, 15, 1, "Valor do ICMS Substituição Tributaria da UF de Destino",
     Valor<&TICMS::vICMSSTDest>},
}};

// When a row is written. A value counts as present when it is above zero.
enum class Quando {
  // The row is written for every item of its situation, whatever the values or version.
  Sempre,
  Desonerado310,          // version 3.10 or later and vICMSDeson present
  Desonerado300,          // version 3.00 or later and vICMSDeson present
  NaoDesonerado310,       // not Desonerado310
  NaoDesonerado310ComICMS,  // not Desonerado310, and vICMS present
  // Used by k90, kPart90 and kSN900, so a situation-90 item with zero vBC and zero vICMS writes
  // none of modBC, vBC, pRedBC, pICMS or vICMS.
  ComOperacao,            // vBC or vICMS present
  ComST,                  // vBCST or vICMSST present
  // Has no version test. Only kSN500 uses it; CST 60 uses ComRetido200 instead.
  ComRetido,              // vBCSTRet or vICMSSTRet present
  ComRetido200,           // version 2.00 or later and ComRetido
  // Pairs with ComRetido200 in k60. At version 1.10, vBCST and vICMSST are written whatever their
  // values. At 3.10 with vBCSTRet and vICMSSTRet both zero, CST 60 writes nothing after orig and
  // CST.
  Antes200,               // version below 2.00
  ComCredito,             // pCredSN present
};

// How a row departs from its catalogue field.
enum class Ajuste {
  Nenhum,
  // Used for pRedBC in kPart10 and pMVAST in k90 and kPart90. EscreverPasso switches these from
  // Forma::Aliquota to Forma::Valor with sizes 1 to 5.
  Decimal2,  // two decimals and size 1-5 in every version
  // Used only by k40's motDesICMS row written under id N28.
  Tamanho1,  // maximum size 1
};

// One row of a situation's table: the catalogue field, its occurrence, the condition under which
// it is written, and overrides of the catalogue's id and description. Empty overrides keep the
// catalogue's own values.
struct Passo {
  C campo;
  // Replaces the catalogue's occurrence. Every catalogue row holds 1, so a row built by O is what
  // makes a field optional.
  int ocorrencia;
  Quando quando = Quando::Sempre;
  // Required for vICMSDeson and motDesICMS, whose catalogue ids are empty. The same field carries
  // a different id per group: vICMSDeson is N17a in ICMS20, N23a in ICMS30, 70 and 90, and N13a in
  // ICMS40.
  std::string_view id = {};
  Ajuste ajuste = Ajuste::Nenhum;
  // The only use is in kRep41, which gives vBCSTRet a description of its own.
  std::string_view descricao = {};
};

// Builds a mandatory row (occurrence 1). The defaults let most table entries name just the field.
constexpr Passo M(C campo, Quando quando = Quando::Sempre, std::string_view id = {}, Ajuste ajuste = Ajuste::Nenhum,
                  std::string_view descricao = {}) {
  return {campo, 1, quando, id, ajuste, descricao};
}
// Builds an optional row (occurrence 0). It takes no description override.
constexpr Passo O(C campo, Quando quando = Quando::Sempre, std::string_view id = {}, Ajuste ajuste = Ajuste::Nenhum) {
  return {campo, 0, quando, id, ajuste, {}};
}

using enum C;
using Q = Quando;

// Each table lists only the fields after orig and CST, which WriteICMS writes itself for every
// situation. The table order is the output order.
constexpr Passo k00[] = {M(modBC), M(vBC), M(pICMS), M(vICMS)};
constexpr Passo k10[] = {M(modBC), M(vBC), M(pICMS), M(vICMS), M(modBCST), O(pMVAST), O(pRedBCST), M(vBCST),
                         M(pICMSST), M(vICMSST)};
// Same as k10, plus an optional pRedBC with two decimals after vBC, and a mandatory pBCOp and UFST
// at the end.
constexpr Passo kPart10[] = {M(modBC), M(vBC), O(pRedBC, Q::Sempre, {}, Ajuste::Decimal2), M(pICMS), M(vICMS),
                             M(modBCST), O(pMVAST), O(pRedBCST), M(vBCST), M(pICMSST), M(vICMSST), M(pBCOp),
                             M(UFST)};
// The desoneration pair is written only from version 3.10 with vICMSDeson above zero.
constexpr Passo k20[] = {M(modBC), M(pRedBC), M(vBC), M(pICMS), M(vICMS), M(vICMSDeson, Q::Desonerado310, "N17a"),
                         M(motDesICMS, Q::Desonerado310, "N17b")};
constexpr Passo k30[] = {M(modBCST), O(pMVAST), O(pRedBCST), M(vBCST), M(pICMSST), M(vICMSST),
                         M(vICMSDeson, Q::Desonerado310, "N23a"), M(motDesICMS, Q::Desonerado310, "N23b")};
// Shared by CST 40, 41 and 50. Its two branches exclude each other, so motDesICMS is written at
// most once. For example, at 3.10 with vICMSDeson 12.50 the ids are N13a and N13b. At 3.00 with
// vICMSDeson 12.50 and vICMS 5.00, the rows written are vICMS and motDesICMS under N28 with size
// 1.
constexpr Passo k40[] = {M(vICMSDeson, Q::Desonerado310, "N13a"), M(motDesICMS, Q::Desonerado310, "N13b"),
                         O(vICMS, Q::NaoDesonerado310), O(motDesICMS, Q::NaoDesonerado310ComICMS, "N28", Ajuste::Tamanho1)};
// Every field is optional and unconditional, so each row goes to the field writer with occurrence
// 0.
constexpr Passo k51[] = {O(modBC), O(pRedBC), O(vBC), O(pICMS), O(vICMSOp), O(pDif), O(vICMSDif), O(vICMS)};
constexpr Passo k60[] = {M(vBCSTRet, Q::ComRetido200), M(vICMSSTRet, Q::ComRetido200), M(vBCST, Q::Antes200),
                         M(vICMSST, Q::Antes200)};
// Unlike k20, k30 and k90, this table uses the 3.00 threshold, so a 3.00 document with vICMSDeson
// writes the desoneration pair in ICMS70.
constexpr Passo k70[] = {M(modBC), M(pRedBC), M(vBC), M(pICMS), M(vICMS), M(modBCST), O(pMVAST), O(pRedBCST),
                         M(vBCST), M(pICMSST), M(vICMSST), M(vICMSDeson, Q::Desonerado300, "N23a"),
                         M(motDesICMS, Q::Desonerado300, "N23b")};
// The operation block and the ST block are gated separately. With vBC 0, vICMS 0 and vBCST 100.00,
// only the ST fields and any desoneration pair are written.
constexpr Passo k90[] = {M(modBC, Q::ComOperacao), M(vBC, Q::ComOperacao), O(pRedBC, Q::ComOperacao),
                         M(pICMS, Q::ComOperacao), M(vICMS, Q::ComOperacao), M(modBCST, Q::ComST),
                         O(pMVAST, Q::ComST, {}, Ajuste::Decimal2), O(pRedBCST, Q::ComST), M(vBCST, Q::ComST),
                         M(pICMSST, Q::ComST), M(vICMSST, Q::ComST), M(vICMSDeson, Q::Desonerado310, "N23a"),
                         M(motDesICMS, Q::Desonerado310, "N23b")};
// Same gating as k90, but without the desoneration pair, and with pBCOp and UFST always written.
constexpr Passo kPart90[] = {M(modBC, Q::ComOperacao), M(vBC, Q::ComOperacao), O(pRedBC, Q::ComOperacao),
                             M(pICMS, Q::ComOperacao), M(vICMS, Q::ComOperacao), M(modBCST, Q::ComST),
                             O(pMVAST, Q::ComST, {}, Ajuste::Decimal2), O(pRedBCST, Q::ComST), M(vBCST, Q::ComST),
                             M(pICMSST, Q::ComST), M(vICMSST, Q::ComST), M(pBCOp), M(UFST)};
// All four fields are mandatory. NormalizarCST picks this situation when any of them is nonzero.
constexpr Passo kRep41[] = {M(vBCSTRet, Q::Sempre, {}, Ajuste::Nenhum, "BC do ICMS ST retido"), M(vICMSSTRet),
                            M(vBCSTDest), M(vICMSSTDest)};

// The situation's group is "ICMS" + suffix; an empty suffix nests a bare ICMS group.
struct SituacaoCST {
  // The lookup key. SituacaoDe returns the first row whose key matches.
  TkivCSTIcms cst;
  // Appended to "ICMS" to form the group name. TXT record ids do not come from here.
  std::string_view sufixo;
  // An empty span means the group holds only orig and CST.
  std::span<const Passo> campos;
};

// CST 41 and 50 reuse ICMS40 and its fields. Part10 and Part90 share the "Part" group but write
// different fields. CST 45 and the last three codes give an empty suffix, so WriteICMS opens an
// ICMS group inside ICMS. CST 80 and 81 name a group but write no fields.
constexpr SituacaoCST kSituacoesCST[] = {
    {kivConversao::cst00, "00", k00},
    {kivConversao::cst10, "10", k10},
    {kivConversao::cst20, "20", k20},
    {kivConversao::cst30, "30", k30},
    {kivConversao::cst40, "40", k40},
    {kivConversao::cst41, "40", k40},
    {kivConversao::cst45, "", {}},
    {kivConversao::cst50, "40", k40},
    {kivConversao::cst51, "51", k51},
    {kivConversao::cst60, "60", k60},
    {kivConversao::cst70, "70", k70},
    {kivConversao::cst80, "80", {}},
    {kivConversao::cst81, "81", {}},
    {kivConversao::cst90, "90", k90},
    {kivConversao::cstPart10, "Part", kPart10},
    {kivConversao::cstPart90, "Part", kPart90},
    {kivConversao::cstRep41, "ST", kRep41},
    {kivConversao::cstVazio, "", {}},
    {kivConversao::cstICMSOutraUF, "", {}},
    {kivConversao::cstICMSSN, "", {}},
};

// Simple-regime tables. Like the CST tables, they exclude orig and CSOSN.
constexpr Passo kSN101[] = {M(pCredSN), M(vCredICMSSN)};
constexpr Passo kSN201[] = {M(modBCST), O(pMVAST), O(pRedBCST), M(vBCST), M(pICMSST), M(vICMSST), M(pCredSN),
                            M(vCredICMSSN)};
// Also used for CSOSN 203.
constexpr Passo kSN202[] = {M(modBCST), O(pMVAST), O(pRedBCST), M(vBCST), M(pICMSST), M(vICMSST)};
// Written only when a retained value is above zero, in any version.
constexpr Passo kSN500[] = {M(vBCSTRet, Q::ComRetido), M(vICMSSTRet, Q::ComRetido)};
// Same gating as k90 for the operation and ST blocks, plus the credit pair when pCredSN is above
// zero. Its pMVAST keeps the catalogue's Aliquota form.
constexpr Passo kSN900[] = {M(modBC, Q::ComOperacao), M(vBC, Q::ComOperacao), O(pRedBC, Q::ComOperacao),
                            M(pICMS, Q::ComOperacao), M(vICMS, Q::ComOperacao), M(modBCST, Q::ComST),
                            O(pMVAST, Q::ComST), O(pRedBCST, Q::ComST), M(vBCST, Q::ComST), M(pICMSST, Q::ComST),
                            M(vICMSST, Q::ComST), M(pCredSN, Q::ComCredito), M(vCredICMSSN, Q::ComCredito)};

// The group name and TXT record of a CSOSN come from its code table.
struct SituacaoCSOSN {
  // Lookup key for CamposDe.
  TkivCSOSNIcms csosn;
  // An empty span writes only orig and CSOSN.
  std::span<const Passo> campos;
};

// CSOSN codes without a table (vazio, 102, 103, 300, 400) give a group holding only orig and
// CSOSN.
constexpr SituacaoCSOSN kSituacoesCSOSN[] = {
    {kivConversao::csosnVazio, {}},    {kivConversao::csosn101, kSN101}, {kivConversao::csosn102, {}},
    {kivConversao::csosn103, {}},      {kivConversao::csosn201, kSN201}, {kivConversao::csosn202, kSN202},
    {kivConversao::csosn203, kSN202},  {kivConversao::csosn300, {}},     {kivConversao::csosn400, {}},
    {kivConversao::csosn500, kSN500},  {kivConversao::csosn900, kSN900},
};

// A strict comparison with a default-constructed Currency, so a negative amount counts as absent,
// the same as zero.
bool Presente(const Currency& value) { return value > Currency(); }

// Computes the flags shared by several conditions once, then answers for the one asked. The
// version is a double: a 3.10 document passes 3.1 and satisfies versao >= 3.1.
bool Vale(Quando quando, const TICMS& icms, double versao) {
  const bool desonerado310 = versao >= 3.1 && Presente(icms.vICMSDeson);
  const bool retido = Presente(icms.vBCSTRet) || Presente(icms.vICMSSTRet);
  switch (quando) {
    case Quando::Sempre: return true;
    case Quando::Desonerado310: return desonerado310;
    case Quando::Desonerado300: return versao >= 3.0 && Presente(icms.vICMSDeson);
    case Quando::NaoDesonerado310: return !desonerado310;
    case Quando::NaoDesonerado310ComICMS: return !desonerado310 && Presente(icms.vICMS);
    case Quando::ComOperacao: return Presente(icms.vBC) || Presente(icms.vICMS);
    case Quando::ComST: return Presente(icms.vBCST) || Presente(icms.vICMSST);
    case Quando::ComRetido: return retido;
    case Quando::ComRetido200: return versao >= 2.0 && retido;
    case Quando::Antes200: return versao < 2.0;
    case Quando::ComCredito: return Presente(icms.pCredSN);
  }
  // Reached only for a value outside the enumerators, in which case the row is skipped.
  return false;
}

// Copies the catalogue row so that overrides apply to this write only and the constexpr catalogue
// stays as it is. The occurrence is always taken from the step.
void EscreverPasso(kivGerador::TGerador& gerador, const Passo& passo, const TICMS& icms, bool versao310) {
  Campo<TICMS> campo = kCatalogo[static_cast<std::size_t>(passo.campo)];
  campo.ocorrencia = passo.ocorrencia;
  if (!passo.id.empty()) campo.id = passo.id;
  if (!passo.descricao.empty()) campo.descricao = passo.descricao;
  switch (passo.ajuste) {
    case Ajuste::Nenhum: break;
    // For example, pRedBC at 33.3333 would then be written with the Valor form in sizes 1 to 5
    // rather than as an Aliquota.
    case Ajuste::Decimal2:
      campo.forma = Forma::Valor;
      campo.minimo = 1;
      campo.maximo = 5;
      break;
    case Ajuste::Tamanho1: campo.maximo = 1; break;
  }
  // versao310 is passed through to the shared field writer unchanged.
  tabelas::EscreverCampo(gerador, campo, icms, versao310);
}

// Writes rows in table order, skipping those whose condition fails. Conditions read only the
// model, never what was written, so one row's outcome never changes another's.
void EscreverPassos(kivGerador::TGerador& gerador, std::span<const Passo> passos, const TICMS& icms, double versao,
                    bool versao310) {
  // Both the double version (for conditions) and the Versao310 flag (for the field writer) are
  // needed.
  for (const Passo& passo : passos)
    if (Vale(passo.quando, icms, versao)) EscreverPasso(gerador, passo, icms, versao310);
}

// A CST absent from kSituacoesCST yields kSemGrupo: an empty suffix and no fields, so a bare ICMS
// group with orig and CST. The static gives the returned reference a lifetime beyond the call.
const SituacaoCST& SituacaoDe(TkivCSTIcms cst) {
  static constexpr SituacaoCST kSemGrupo = {kivConversao::cstVazio, "", {}};
  for (const SituacaoCST& situacao : kSituacoesCST)
    if (situacao.cst == cst) return situacao;
  return kSemGrupo;
}

// A CSOSN absent from the table yields an empty span, so nothing is written after orig and CSOSN.
std::span<const Passo> CamposDe(TkivCSOSNIcms csosn) {
  for (const SituacaoCSOSN& situacao : kSituacoesCSOSN)
    if (situacao.csosn == csosn) return situacao.campos;
  return {};
}

// Partition and retained-tax items are told apart from the plain situations by their values;
// the refined situation is kept in the model, so a later write chooses the same group.
void NormalizarCST(TICMS& icms) {
  using namespace kivConversao;
  // Uses IsZero rather than Presente, so any nonzero amount, negative ones included, turns CST 41
  // into the retained-tax situation.
  if (icms.CST == cst41 && (!icms.vBCSTRet.IsZero() || !icms.vICMSSTRet.IsZero() || !icms.vBCSTDest.IsZero() ||
                            !icms.vICMSSTDest.IsZero()))
    icms.CST = cstRep41;
  // For example, a CST 10 item with UFST "SP" or pBCOp 50.00 is written as ICMSPart with kPart10's
  // fields.
  if (icms.CST == cst10 && (!icms.UFST.empty() || !icms.pBCOp.IsZero())) icms.CST = cstPart10;
  if (icms.CST == cst90 && (!icms.UFST.empty() || !icms.pBCOp.IsZero())) icms.CST = cstPart90;
}

}  // namespace

// Leaves suffix untouched when the situation has no suffix, so the caller's initial value stands.
// WriteICMS passes an empty string, giving the group name "ICMS".
void CSTICMSGroupSuffix(kivConversao::TkivCSTIcms cst, std::string& suffix) {
  const std::string_view found = SituacaoDe(cst).sufixo;
  if (!found.empty()) suffix = found;
}

// Opens ICMS, then exactly one situation group chosen by regime, then closes both, inner group
// first. orig and the situation code open every situation group. The CST path modifies the item
// through NormalizarCST, which is why icms is not const.
void TNFeW::WriteICMS(int i) {
  TICMS& icms = NFe.Det[i].Imposto.ICMS;
  const double versao = NFe.infNFe.Versao();
  Gerador.WriteGroup("ICMS", "N01", true);
  // Only CRT decides the path: CSOSN is ignored under the normal regime and CST under the simple
  // one.
  if (NFe.Emit.CRT == kivConversao::crtSimplesNacional) {
    // Both the group suffix and the TXT record come from the CSOSN's conversion functions, not
    // from kSituacoesCSOSN.
    const std::string grupo = "ICMSSN" + kivConversao::CsosnGroupSuffix(icms.CSOSN);
    Gerador.WriteGroup(grupo, "N" + kivConversao::CsosnTxtRecordSuffix(icms.CSOSN), true);
    EscreverPasso(Gerador, M(orig), icms, Versao310);
    EscreverPasso(Gerador, M(CSOSN), icms, Versao310);
    EscreverPassos(Gerador, CamposDe(icms.CSOSN), icms, versao, Versao310);
    Gerador.WriteGroup("/" + grupo, "", true);
  } else {
    // Must run before the suffix and field lookups, so that both see the refined CST. Otherwise a
    // partition item would be written as ICMS10 or ICMS90.
    NormalizarCST(icms);
    std::string sufixo;
    CSTICMSGroupSuffix(icms.CST, sufixo);
    const std::string grupo = "ICMS" + sufixo;
    // The TXT record suffix is derived from the CST code itself, independently of the table's
    // group suffix.
    Gerador.WriteGroup(grupo, "N" + kivConversao::IcmsCstTxtRecordSuffix(icms.CST), true);
    EscreverPasso(Gerador, M(orig), icms, Versao310);
    EscreverPasso(Gerador, M(CST), icms, Versao310);
    EscreverPassos(Gerador, SituacaoDe(icms.CST).campos, icms, versao, Versao310);
    Gerador.WriteGroup("/" + grupo, "", true);
  }
  // Closes the outer group opened with id N01.
  Gerador.WriteGroup("/ICMS", "", true);
}

}  // namespace kivNFeW
