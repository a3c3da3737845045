// Enumerations of the CT-e and NF-e layouts and their code texts, both ways, through one lookup
// mechanism over constant {value, code} tables. Values are declared in layout order: their
// ordinals are what the tables pair with codes. NF-e-only enumerations are in ConversaoNFe.h.
#pragma once

#include <array>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/ConversaoUF.h"
#include "foundation/Rtl.h"

namespace kivConversao {

// ---------------------------------------------------------------------------------------------
// Enumerations used by both documents
// ---------------------------------------------------------------------------------------------

enum TkivTipoImpressao : int { tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };
enum TkivTipoEmissao : int {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum TkivTipoAmbiente : int { taProducao, taHomologacao };
enum TkivProcessoEmissao : int {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum TkivCSTIcms : int {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81, cst90,
  cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN
};
enum TkivSchema : int { TsPL005c, TsPL006, TsPL_CTe_103, TsPL_CTe_104, TsPL_MDFe_100 };
enum TkivTagAssinatura : int { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

// ---------------------------------------------------------------------------------------------
// Enumerations of the CT-e side
// ---------------------------------------------------------------------------------------------

enum TmorvFormaPagamento : int { fpPago, fpAPagar, fpOutros };
enum TmorvTipoCTe : int { tcNormal, tcComplemento, tcAnulacao, tcSubstituto };
enum TmorvModal : int {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
enum TmorvTipoServico : int {
  tsNormal, tsSubcontratacao, tsRedespacho, tsIntermediario, tsMultimodal
};
enum TmorvRetira : int { rtSim, rtNao };
enum TmorvTomador : int { tmRemetente, tmExpedidor, tmRecebedor, tmDestinatario, tmOutros };
enum TmorvRspSeg : int {
  rsRemetente, rsExpedidor, rsRecebedor, rsDestinatario, rsEmitenteCTe, rsTomadorServico
};
enum TmorvLotacao : int { ltNao, ltSim };
enum TmorvProp : int { tpTACAgregado, tpTACIndependente, tpOutros };
enum UnidMed : int { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };
enum TmorvDirecao : int { drNorte, drLeste, drSul, drOeste };
enum TmorvTipoNavegacao : int { tnInterior, tnCabotagem };
enum TmorvTipoTrafego : int { ttProprio, ttMutuo, ttRodoferroviario, ttRodoviario };
enum TmorvTipoDataPeriodo : int {
  tdSemData, tdNaData, tdAteData, tdApartirData, tdNoPeriodo, tdNaoInformado
};
enum TmorvTipoHorarioIntervalo : int {
  thSemHorario, thNoHorario, thAteHorario, thApartirHorario, thNoIntervalo, thNaoInformado
};
enum TmorvTipoDocumento : int { tdDeclaracao, tdDutoviario, tdOutros };
// Kind of a prior paper document; each value is named after its code.
enum TmorvTipoDocumentoAnterior : int {
  tda00, tda01, tda02, tda03, tda04, tda05, tda06, tda07, tda08, tda09, tda10, tda11, tda12, tda99
};
enum TmorvTipoPropriedade : int { tpProprio, tpTerceiro };
enum TmorvTipoVeiculo : int { tvTracao, tvReboque };
enum TmorvTipoRodado : int {
  trNaoAplicavel, trTruck, trToco, trCavaloMecanico, trVAN, trUtilitario, trOutros
};
enum TmorvTipoCarroceria : int {
  tcNaoAplicavel, tcAberta, tcFechada, tcGraneleira, tcPortaContainer, tcSider
};
enum TmorvModeloNF : int { moNF011AAvulsa, moNFProdutor };
enum TmorvTrafegoMutuo : int { tmOrigem, tmDestino };
enum TkivTpEvento : int {
  teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia, teManifDestDesconhecimento,
  teManifDestOperNaoRealizada, teEncerramento, teEPEC, teInclusaoCondutor, teMultiModal,
  teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teDesconhecido  // a type the code table does not list (read from a reply); it has no code here
};
enum TkivTamanhoPapel : int { tpA4, tpA5 };

// The event-type codes, index for index with TkivTpEvento (teDesconhecido, last, has none).
inline constexpr std::array<std::string_view, 13> EventTypeCodes = {
    "110110", "110111", "210200", "210210", "210220", "210240", "110112",
    "110113", "110114", "110160", "310620", "510620", "110140"};

// ---------------------------------------------------------------------------------------------
// The lookup mechanism
// ---------------------------------------------------------------------------------------------

// One entry of a code table: a value (an enumeration or a plain ordinal) and its code text.
template <typename E>
struct TCodeEntry {
  E value;
  std::string_view code;
};

// A cell of a table with several code columns; std::nullopt means "no entry in this column",
// which differs from an entry whose code is the empty text (that one matches an empty reading).
using CodeCell = std::optional<std::string_view>;
inline constexpr CodeCell NoEntry = std::nullopt;

// Column selector of a plain TCodeEntry table.
struct EntryCode {
  template <typename Row>
  constexpr CodeCell operator()(const Row& row) const { return row.code; }
};

// Column selector of a table whose rows hold several code columns (each a CodeCell member).
template <auto Member>
struct CodeColumn {
  template <typename Row>
  constexpr CodeCell operator()(const Row& row) const { return row.*Member; }
};

// Reading lookup: the value of the LAST entry whose code equals `text` ignoring case (Windows-1252
// letters, whole texts, no trimming), ok true; without a match the first entry's value, ok false.
template <std::ranges::forward_range Table, typename Column = EntryCode>
auto CodeToOrdinal(bool& ok, std::string_view text, const Table& table, Column column = {}) {
  using Value = decltype(std::ranges::begin(table)->value);
  std::optional<Value> first;
  std::optional<Value> found;
  for (const auto& row : table) {
    const CodeCell code = column(row);
    if (!code) continue;
    if (!first) first = row.value;
    if (rtl::AnsiSameText(*code, text)) found = row.value;
  }
  ok = found.has_value();
  return found ? *found : first.value_or(Value{});
}

// Writing lookup: the code of the LAST entry holding `value`; the empty text when none does.
template <std::ranges::forward_range Table, typename Column = EntryCode>
std::string OrdinalToCode(decltype(std::ranges::begin(std::declval<const Table&>())->value) value,
                          const Table& table, Column column = {}) {
  std::string_view result;
  for (const auto& row : table) {
    const CodeCell code = column(row);
    if (code && row.value == value) result = *code;
  }
  return std::string(result);
}

// Index of the FIRST element equal to `text` ignoring case, ok true; 0 with ok false otherwise.
int FindCodeIndex(bool& ok, std::string_view text, std::span<const std::string_view> codes);
// Element at `index`; the empty text for an index outside the array.
std::string CodeAtIndex(int index, std::span<const std::string_view> codes);

// ---------------------------------------------------------------------------------------------
// Converters of the shared tables
// ---------------------------------------------------------------------------------------------

std::string PrintFormatToCode(TkivTipoImpressao value);
TkivTipoImpressao CodeToPrintFormat(bool& ok, std::string_view text);
std::string EmissionTypeToCode(TkivTipoEmissao value);
TkivTipoEmissao CodeToEmissionType(bool& ok, std::string_view text);
std::string EnvironmentToCode(TkivTipoAmbiente value);
TkivTipoAmbiente CodeToEnvironment(bool& ok, std::string_view text);
std::string EmissionProcessToCode(TkivProcessoEmissao value);
TkivProcessoEmissao CodeToEmissionProcess(bool& ok, std::string_view text);
// ICMS tax situation: written and read codes differ for the partition, retained-tax, other-state
// and simple-regime values (see the table in Conversao.cpp).
std::string IcmsCstToCode(TkivCSTIcms value);
TkivCSTIcms CodeToIcmsCst(bool& ok, std::string_view text);
// Suffix appended to "N" to form the TXT-layout record id of the item's ICMS group.
std::string IcmsCstTxtRecordSuffix(TkivCSTIcms value);

// ---------------------------------------------------------------------------------------------
// Converters of the CT-e tables
// ---------------------------------------------------------------------------------------------

std::string CTePaymentFormToCode(TmorvFormaPagamento value);
std::string CTeTypeToCode(TmorvTipoCTe value);
std::string TransportModeToCode(TmorvModal value);
TmorvModal CodeToTransportMode(bool& ok, std::string_view text);
std::string ServiceTypeToCode(TmorvTipoServico value);
std::string PickupAtBranchToCode(TmorvRetira value);
std::string ServiceTakerToCode(TmorvTomador value);
TmorvTomador CodeToServiceTaker(bool& ok, std::string_view text);
std::string InsuranceResponsibleToCode(TmorvRspSeg value);
std::string FullLoadToCode(TmorvLotacao value);
TmorvLotacao CodeToFullLoad(bool& ok, std::string_view text);
std::string CarrierOwnerTypeToCode(TmorvProp value);
std::string MeasureUnitToCode(UnidMed value);
UnidMed CodeToMeasureUnit(bool& ok, std::string_view text);
std::string DirectionToCode(TmorvDirecao value);
std::string NavigationTypeToCode(TmorvTipoNavegacao value);
std::string RailTrafficTypeToCode(TmorvTipoTrafego value);
std::string DatePeriodTypeToCode(TmorvTipoDataPeriodo value);
std::string TimeIntervalTypeToCode(TmorvTipoHorarioIntervalo value);
std::string OtherDocumentTypeToCode(TmorvTipoDocumento value);
std::string PriorPaperDocumentTypeToCode(TmorvTipoDocumentoAnterior value);
std::string VehicleOwnershipToCode(TmorvTipoPropriedade value);
std::string VehicleKindToCode(TmorvTipoVeiculo value);
std::string WheelsetTypeToCode(TmorvTipoRodado value);
std::string BodyTypeToCode(TmorvTipoCarroceria value);
std::string NFModelToCode(TmorvModeloNF value);
std::string MutualTrafficResponsibleToCode(TmorvTrafegoMutuo value);
// Event type by position in EventTypeCodes; an unknown code gives teCCe with ok false (a reader
// that must not take it for a correction letter tests ok). teDesconhecido writes "".
std::string EventTypeToCode(TkivTpEvento value);
TkivTpEvento CodeToEventType(bool& ok, std::string_view text);

}  // namespace kivConversao

#include "foundation/ConversaoNFe.h"
