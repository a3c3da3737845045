// Every table is written once, in layout order, and both directions read it: the order is part
// of the meaning (the last matching entry wins, the first entry answers an unknown code).
#include "foundation/Conversao.h"

namespace kivConversao {

// Returns the index of the element that rtl::AnsiSameText finds equal to the text and sets ok.
// When nothing matches, ok is false and the result is 0, which is also the index of the first
// element, so callers must look at ok and not at the value. An empty span gives the same 0 with ok
// false.
int FindCodeIndex(bool& ok, std::string_view text, std::span<const std::string_view> codes) {
  // Unlike the table lookup, the first equal element wins here.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (rtl::AnsiSameText(codes[i], text)) {
      ok = true;
      return static_cast<int>(i);
    }
  }
  // ok is written on every path, so a caller may pass it uninitialised.
  ok = false;
  return 0;
}

// The reverse of FindCodeIndex for a plain array: the enumeration's ordinal is taken as the array
// position. Any index outside 0..size-1 gives an empty string, not an error.
std::string CodeAtIndex(int index, std::span<const std::string_view> codes) {
  // A value cast in from outside the enumeration must not read past the array.
  if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) return {};
  return std::string(codes[static_cast<std::size_t>(index)]);
}

namespace {

// ---- shared tables --------------------------------------------------------------------------

constexpr TCodeEntry<TkivTipoImpressao> PrintFormatTable[] = {
    {tiSemGeracao, "0"}, {tiRetrato, "1"}, {tiPaisagem, "2"},
    {tiSimplificado, "3"}, {tiNFCe, "4"}, {tiMsgEletronica, "5"}};

// No entry holds "0", so reading "0" is an unknown code and answers teNormal, the first entry;
// only ok tells that apart from a real "1".
constexpr TCodeEntry<TkivTipoEmissao> EmissionTypeTable[] = {
    {teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"}, {teDPEC, "4"}, {teFSDA, "5"},
    {teSVCAN, "6"}, {teSVCRS, "7"}, {teSVCSP, "8"}, {teOffLine, "9"}};

constexpr TCodeEntry<TkivTipoAmbiente> EnvironmentTable[] = {
    {taProducao, "1"}, {taHomologacao, "2"}};

// Unlike the emission types, these codes start at "0".
constexpr TCodeEntry<TkivProcessoEmissao> EmissionProcessTable[] = {
    {peAplicativoContribuinte, "0"}, {peAvulsaFisco, "1"},
    {peAvulsaContribuinte, "2"}, {peContribuinteAplicativoFisco, "3"}};

// ICMS tax situation. The partition and retained-tax values write the code of the plain
// situation they refine but are never read back (the plain one must come out of a reading),
// and the other-state and simple-regime values are read from codes of their own.
struct IcmsCstRow {
  TkivCSTIcms value;
  // The code put in the document for the value; several values share one, e.g. cstPart10 writes
  // "10" like cst10.
  CodeCell written;
  // The code that reads back into this value. NoEntry keeps a refining value from ever coming out
  // of a reading, so "10" yields cst10, while "91" and "92" read into cstICMSOutraUF and cstICMSSN
  // although they write "90" and "SN".
  CodeCell read;
  // The suffix of the TXT record for the value. It is only written, so suffixes shared by several
  // rows ("06" for cst40, cst41 and cst50, "10a" for both partition values) cause no ambiguity.
  CodeCell txtSuffix;
};

// A round trip is not always the identity: IcmsCstToCode(cstICMSOutraUF) gives "90", and
// CodeToIcmsCst("90") gives cst90; only "91" returns cstICMSOutraUF. Because the last matching
// entry wins, a row appended below with a read code already in use would take that code over from
// the earlier row.
constexpr IcmsCstRow IcmsCstTable[] = {
    // value          written   read      TXT record suffix
    {cst00,           "00",     "00",     "02"},
    {cst10,           "10",     "10",     "03"},
    {cst20,           "20",     "20",     "04"},
    {cst30,           "30",     "30",     "05"},
    {cst40,           "40",     "40",     "06"},
    {cst41,           "41",     "41",     "06"},
    {cst45,           NoEntry,  NoEntry,  NoEntry},
    {cst50,           "50",     "50",     "06"},
    {cst51,           "51",     "51",     "07"},
    {cst60,           "60",     "60",     "08"},
    {cst70,           "70",     "70",     "09"},
    {cst80,           "80",     "80",     NoEntry},
    {cst81,           "81",     "81",     NoEntry},
    {cst90,           "90",     "90",     "10"},
    {cstPart10,       "10",     NoEntry,  "10a"},
    {cstPart90,       "90",     NoEntry,  "10a"},
    {cstRep41,        "41",     NoEntry,  "10b"},
    {cstVazio,        NoEntry,  NoEntry,  NoEntry},
    {cstICMSOutraUF,  "90",     "91",     NoEntry},
    {cstICMSSN,       "SN",     "92",     NoEntry},
};

// ---- CT-e tables ----------------------------------------------------------------------------

constexpr TCodeEntry<TmorvFormaPagamento> CTePaymentFormTable[] = {
    {fpPago, "0"}, {fpAPagar, "1"}, {fpOutros, "2"}};

constexpr TCodeEntry<TmorvTipoCTe> CTeTypeTable[] = {
    {tcNormal, "0"}, {tcComplemento, "1"}, {tcAnulacao, "2"}, {tcSubstituto, "3"}};

// The codes are two digits, from "01" to "06".
constexpr TCodeEntry<TmorvModal> TransportModeTable[] = {
    {mdRodoviario, "01"}, {mdAereo, "02"}, {mdAquaviario, "03"},
    {mdFerroviario, "04"}, {mdDutoviario, "05"}, {mdMultimodal, "06"}};

constexpr TCodeEntry<TmorvTipoServico> ServiceTypeTable[] = {
    {tsNormal, "0"}, {tsSubcontratacao, "1"}, {tsRedespacho, "2"},
    {tsIntermediario, "3"}, {tsMultimodal, "4"}};

// Code "0" belongs to rtSim and "1" to rtNao, the reverse of a yes/no flag, so a code here cannot
// be inferred from the value's truth sense.
constexpr TCodeEntry<TmorvRetira> PickupAtBranchTable[] = {{rtSim, "0"}, {rtNao, "1"}};

constexpr TCodeEntry<TmorvTomador> ServiceTakerTable[] = {
    {tmRemetente, "0"}, {tmExpedidor, "1"}, {tmRecebedor, "2"},
    {tmDestinatario, "3"}, {tmOutros, "4"}};

constexpr TCodeEntry<TmorvRspSeg> InsuranceResponsibleTable[] = {
    {rsRemetente, "0"}, {rsExpedidor, "1"}, {rsRecebedor, "2"},
    {rsDestinatario, "3"}, {rsEmitenteCTe, "4"}, {rsTomadorServico, "5"}};

// Here "0" is ltNao and "1" is ltSim, the opposite pairing of PickupAtBranchTable.
constexpr TCodeEntry<TmorvLotacao> FullLoadTable[] = {{ltNao, "0"}, {ltSim, "1"}};

constexpr TCodeEntry<TmorvProp> CarrierOwnerTypeTable[] = {
    {tpTACAgregado, "0"}, {tpTACIndependente, "1"}, {tpOutros, "2"}};

constexpr TCodeEntry<UnidMed> MeasureUnitTable[] = {
    {uM3, "00"}, {uKG, "01"}, {uTON, "02"}, {uUNIDADE, "03"}, {uLITROS, "04"}, {uMMBTU, "05"}};

constexpr TCodeEntry<TmorvDirecao> DirectionTable[] = {
    {drNorte, "N"}, {drLeste, "L"}, {drSul, "S"}, {drOeste, "O"}};

constexpr TCodeEntry<TmorvTipoNavegacao> NavigationTypeTable[] = {
    {tnInterior, "0"}, {tnCabotagem, "1"}};

constexpr TCodeEntry<TmorvTipoTrafego> RailTrafficTypeTable[] = {
    {ttProprio, "0"}, {ttMutuo, "1"}, {ttRodoferroviario, "2"}, {ttRodoviario, "3"}};

// "N" marks the not-informed value; it is the only non-digit code in this table and in the
// time-interval table below.
constexpr TCodeEntry<TmorvTipoDataPeriodo> DatePeriodTypeTable[] = {
    {tdSemData, "0"}, {tdNaData, "1"}, {tdAteData, "2"},
    {tdApartirData, "3"}, {tdNoPeriodo, "4"}, {tdNaoInformado, "N"}};

constexpr TCodeEntry<TmorvTipoHorarioIntervalo> TimeIntervalTypeTable[] = {
    {thSemHorario, "0"}, {thNoHorario, "1"}, {thAteHorario, "2"},
    {thApartirHorario, "3"}, {thNoIntervalo, "4"}, {thNaoInformado, "N"}};

// The codes are sparse ("00", "10", "99"), so a value's position in the table is not its code.
constexpr TCodeEntry<TmorvTipoDocumento> OtherDocumentTypeTable[] = {
    {tdDeclaracao, "00"}, {tdDutoviario, "10"}, {tdOutros, "99"}};

// The codes jump from "12" to "99"; there is no entry between them.
constexpr TCodeEntry<TmorvTipoDocumentoAnterior> PriorPaperDocumentTypeTable[] = {
    {tda00, "00"}, {tda01, "01"}, {tda02, "02"}, {tda03, "03"}, {tda04, "04"},
    {tda05, "05"}, {tda06, "06"}, {tda07, "07"}, {tda08, "08"}, {tda09, "09"},
    {tda10, "10"}, {tda11, "11"}, {tda12, "12"}, {tda99, "99"}};

constexpr TCodeEntry<TmorvTipoPropriedade> VehicleOwnershipTable[] = {
    {tpProprio, "P"}, {tpTerceiro, "T"}};

constexpr TCodeEntry<TmorvTipoVeiculo> VehicleKindTable[] = {{tvTracao, "0"}, {tvReboque, "1"}};

constexpr TCodeEntry<TmorvTipoRodado> WheelsetTypeTable[] = {
    {trNaoAplicavel, "00"}, {trTruck, "01"}, {trToco, "02"}, {trCavaloMecanico, "03"},
    {trVAN, "04"}, {trUtilitario, "05"}, {trOutros, "06"}};

constexpr TCodeEntry<TmorvTipoCarroceria> BodyTypeTable[] = {
    {tcNaoAplicavel, "00"}, {tcAberta, "01"}, {tcFechada, "02"},
    {tcGraneleira, "03"}, {tcPortaContainer, "04"}, {tcSider, "05"}};

constexpr TCodeEntry<TmorvModeloNF> NFModelTable[] = {
    {moNF011AAvulsa, "01"}, {moNFProdutor, "04"}};

constexpr TCodeEntry<TmorvTrafegoMutuo> MutualTrafficResponsibleTable[] = {
    {tmOrigem, "1"}, {tmDestino, "2"}};

}  // namespace

// ---- shared converters ----------------------------------------------------------------------

std::string PrintFormatToCode(TkivTipoImpressao value) {
  // Each converter below hands its value and table to the shared OrdinalToCode or CodeToOrdinal,
  // so the lookup order rules stated at the top of the file hold for every pair.
  return OrdinalToCode(value, PrintFormatTable);
}
// On an unknown code this answers the table's first value, tiSemGeracao, and only ok separates
// that case from a real "0".
TkivTipoImpressao CodeToPrintFormat(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, PrintFormatTable);
}

std::string EmissionTypeToCode(TkivTipoEmissao value) {
  return OrdinalToCode(value, EmissionTypeTable);
}
TkivTipoEmissao CodeToEmissionType(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, EmissionTypeTable);
}

std::string EnvironmentToCode(TkivTipoAmbiente value) {
  return OrdinalToCode(value, EnvironmentTable);
}
TkivTipoAmbiente CodeToEnvironment(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, EnvironmentTable);
}

std::string EmissionProcessToCode(TkivProcessoEmissao value) {
  return OrdinalToCode(value, EmissionProcessTable);
}
TkivProcessoEmissao CodeToEmissionProcess(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, EmissionProcessTable);
}

std::string IcmsCstToCode(TkivCSTIcms value) {
  // Uses the written column, so cstPart10, cstPart90 and cstRep41 come out as the plain codes
  // "10", "90" and "41".
  return OrdinalToCode(value, IcmsCstTable, CodeColumn<&IcmsCstRow::written>{});
}
TkivCSTIcms CodeToIcmsCst(bool& ok, std::string_view text) {
  // Uses the read column, where "SN" does not appear; text "SN", which IcmsCstToCode writes for
  // cstICMSSN, does not read back into that value, which comes only from "92".
  return CodeToOrdinal(ok, text, IcmsCstTable, CodeColumn<&IcmsCstRow::read>{});
}
std::string IcmsCstTxtRecordSuffix(TkivCSTIcms value) {
  // Uses the third column of the same table; the rows with NoEntry there (cst45, cst80, cst81,
  // cstVazio and the other-state and simple-regime values) carry no suffix of their own.
  return OrdinalToCode(value, IcmsCstTable, CodeColumn<&IcmsCstRow::txtSuffix>{});
}

// ---- CT-e converters ------------------------------------------------------------------------

std::string CTePaymentFormToCode(TmorvFormaPagamento value) {
  return OrdinalToCode(value, CTePaymentFormTable);
}
std::string CTeTypeToCode(TmorvTipoCTe value) { return OrdinalToCode(value, CTeTypeTable); }

std::string TransportModeToCode(TmorvModal value) {
  return OrdinalToCode(value, TransportModeTable);
}
TmorvModal CodeToTransportMode(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, TransportModeTable);
}

std::string ServiceTypeToCode(TmorvTipoServico value) {
  return OrdinalToCode(value, ServiceTypeTable);
}
std::string PickupAtBranchToCode(TmorvRetira value) {
  return OrdinalToCode(value, PickupAtBranchTable);
}

std::string ServiceTakerToCode(TmorvTomador value) {
  return OrdinalToCode(value, ServiceTakerTable);
}
TmorvTomador CodeToServiceTaker(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, ServiceTakerTable);
}

std::string InsuranceResponsibleToCode(TmorvRspSeg value) {
  return OrdinalToCode(value, InsuranceResponsibleTable);
}

std::string FullLoadToCode(TmorvLotacao value) { return OrdinalToCode(value, FullLoadTable); }
TmorvLotacao CodeToFullLoad(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, FullLoadTable);
}

std::string CarrierOwnerTypeToCode(TmorvProp value) {
  return OrdinalToCode(value, CarrierOwnerTypeTable);
}

std::string MeasureUnitToCode(UnidMed value) { return OrdinalToCode(value, MeasureUnitTable); }
UnidMed CodeToMeasureUnit(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, MeasureUnitTable);
}

std::string DirectionToCode(TmorvDirecao value) { return OrdinalToCode(value, DirectionTable); }
std::string NavigationTypeToCode(TmorvTipoNavegacao value) {
  return OrdinalToCode(value, NavigationTypeTable);
}
std::string RailTrafficTypeToCode(TmorvTipoTrafego value) {
  return OrdinalToCode(value, RailTrafficTypeTable);
}
std::string DatePeriodTypeToCode(TmorvTipoDataPeriodo value) {
  return OrdinalToCode(value, DatePeriodTypeTable);
}
std::string TimeIntervalTypeToCode(TmorvTipoHorarioIntervalo value) {
  return OrdinalToCode(value, TimeIntervalTypeTable);
}
std::string OtherDocumentTypeToCode(TmorvTipoDocumento value) {
  return OrdinalToCode(value, OtherDocumentTypeTable);
}
std::string PriorPaperDocumentTypeToCode(TmorvTipoDocumentoAnterior value) {
  return OrdinalToCode(value, PriorPaperDocumentTypeTable);
}
std::string VehicleOwnershipToCode(TmorvTipoPropriedade value) {
  return OrdinalToCode(value, VehicleOwnershipTable);
}
std::string VehicleKindToCode(TmorvTipoVeiculo value) {
  return OrdinalToCode(value, VehicleKindTable);
}
std::string WheelsetTypeToCode(TmorvTipoRodado value) {
  return OrdinalToCode(value, WheelsetTypeTable);
}
std::string BodyTypeToCode(TmorvTipoCarroceria value) {
  return OrdinalToCode(value, BodyTypeTable);
}
std::string NFModelToCode(TmorvModeloNF value) { return OrdinalToCode(value, NFModelTable); }
std::string MutualTrafficResponsibleToCode(TmorvTrafegoMutuo value) {
  return OrdinalToCode(value, MutualTrafficResponsibleTable);
}

// The type of an unlisted code stands past the codes, so that it can never write one of them.
static_assert(static_cast<std::size_t>(teDesconhecido) == EventTypeCodes.size());

// The enumeration's ordinal is the position in EventTypeCodes. teDesconhecido sits one past the
// last code, so CodeAtIndex finds it out of range and writes an empty string, never another
// event's code.
std::string EventTypeToCode(TkivTpEvento value) {
  return CodeAtIndex(static_cast<int>(value), EventTypeCodes);
}
// An unlisted code yields ordinal 0, the first listed event type, not teDesconhecido; ok is then
// false and must be checked before the result is used.
TkivTpEvento CodeToEventType(bool& ok, std::string_view text) {
  return static_cast<TkivTpEvento>(FindCodeIndex(ok, text, EventTypeCodes));
}

}  // namespace kivConversao
