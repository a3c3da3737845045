// The NF-e tables, written once in layout order like the shared ones in Conversao.cpp.
#include "foundation/Conversao.h"

namespace kivConversao {

namespace {

// Codes equal the ordinals, "0" to "2". An unknown text reads as ipVista, the first row, with ok
// false.
constexpr TCodeEntry<TkivIndicadorPagamento> PaymentIndicatorTable[] = {
    {ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}};

// Any text other than "0" or "1" reads as tnEntrada with ok false, so a caller has to test ok
// before trusting a tnEntrada result.
constexpr TCodeEntry<TkivTipoNFe> NFeTypeTable[] = {{tnEntrada, "0"}, {tnSaida, "1"}};

// Codes start at "1", one above each ordinal: fnDevolucao, ordinal 3, writes "4". An unknown text,
// "0" included, reads as fnNormal.
constexpr TCodeEntry<TkivFinalidadeNFe> NFePurposeTable[] = {
    {fnNormal, "1"}, {fnComplementar, "2"}, {fnAjuste, "3"}, {fnDevolucao, "4"}};

// toOutros is the last value but carries code "0", so these codes do not follow the ordinals. Only
// the writing converter uses this table.
constexpr TCodeEntry<TkivTipoOperacao> VehicleOperationTable[] = {
    {toVendaConcessionaria, "1"}, {toFaturamentoDireto, "2"}, {toVendaDireta, "3"},
    {toOutros, "0"}};

// Write-only table; each code is the ordinal plus one.
constexpr TCodeEntry<TkivCondicaoVeiculo> VehicleConditionTable[] = {
    {cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}};

constexpr TCodeEntry<TkivTipoArma> WeaponTypeTable[] = {
    {taUsoPermitido, "0"}, {taUsoRestrito, "1"}};

// Nine rows whose codes "0" to "8" equal the ordinals. A value added to the enumeration without a
// row here writes the empty text.
constexpr TCodeEntry<TkivOrigemMercadoria> GoodsOriginTable[] = {
    {oeNacional, "0"},
    {oeEstrangeiraImportacaoDireta, "1"},
    {oeEstrangeiraAdquiridaBrasil, "2"},
    {oeNacionalConteudoImportacaoSuperior40, "3"},
    {oeNacionalProcessosBasicos, "4"},
    {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
    {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
    {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
    {oeNacionalConteudoImportacaoSuperior70, "8"}};

// ICMS simple-regime code. "No CSOSN" is written "0" but read from the empty text, so that a
// page without the field reads as csosnVazio while a literal "0" counts as unknown. Several
// codes share one "ICMSSN" group and its TXT record.
struct CsosnRow {
  // The value that the writing lookups compare against and that CodeToCsosn returns.
  TkivCSOSNIcms value;
  // Column that CsosnToCode scans.
  CodeCell written;
  // Column that CodeToCsosn scans. csosnVazio's "" is the first non-null cell, so it is also the
  // answer, with ok false, for any text that matches no row.
  CodeCell read;
  // Column that CsosnGroupSuffix scans. csosn103, csosn300 and csosn400 point at the "102" group,
  // and csosn203 points at "202".
  CodeCell groupSuffix;
  // Column that CsosnTxtRecordSuffix scans. It pairs with the group column row for row: every row
  // in group "102" gives "10d".
  CodeCell txtSuffix;
};

// Every lookup scans the whole table, so row order matters only where a value or a code repeats.
// Trace: CodeToCsosn(ok, "103") matches the csosn103 row with ok true. CsosnGroupSuffix(csosn103)
// then gives "102" and CsosnTxtRecordSuffix gives "10d".
constexpr CsosnRow CsosnTable[] = {
    // value      written  read    group   TXT record suffix
    {csosnVazio,  "0",     "",     "",     ""},
    {csosn101,    "101",   "101",  "101",  "10c"},
    {csosn102,    "102",   "102",  "102",  "10d"},
    {csosn103,    "103",   "103",  "102",  "10d"},
    {csosn201,    "201",   "201",  "201",  "10e"},
    {csosn202,    "202",   "202",  "202",  "10f"},
    {csosn203,    "203",   "203",  "202",  "10f"},
    {csosn300,    "300",   "300",  "102",  "10d"},
    {csosn400,    "400",   "400",  "102",  "10d"},
    {csosn500,    "500",   "500",  "500",  "10g"},
    {csosn900,    "900",   "900",  "900",  "10h"},
};

// Codes equal the ordinals, "0" to "3". An unknown text reads as dbiMargemValorAgregado with ok
// false.
constexpr TCodeEntry<TkivDeterminacaoBaseIcms> IcmsBaseModeTable[] = {
    {dbiMargemValorAgregado, "0"}, {dbiPauta, "1"}, {dbiPrecoTabelado, "2"},
    {dbiValorOperacao, "3"}};

// Codes equal the ordinals, "0" to "5". An unknown text reads as dbisPrecoTabelado with ok false.
constexpr TCodeEntry<TkivDeterminacaoBaseIcmsST> IcmsStBaseModeTable[] = {
    {dbisPrecoTabelado, "0"}, {dbisListaNegativa, "1"}, {dbisListaPositiva, "2"},
    {dbisListaNeutra, "3"}, {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"}};

// Write-only table. Codes run one above the ordinals, also past "9": mdiOrgaoFomento, ordinal 11,
// writes "12".
constexpr TCodeEntry<TkivMotivoDesoneracaoICMS> IcmsReliefReasonTable[] = {
    {mdiTaxi, "1"}, {mdiDeficienteFisico, "2"}, {mdiProdutorAgropecuario, "3"},
    {mdiFrotistaLocadora, "4"}, {mdiDiplomaticoConsular, "5"}, {mdiAmazoniaLivreComercio, "6"},
    {mdiSuframa, "7"}, {mdiVendaOrgaosPublicos, "8"}, {mdiOutros, "9"},
    {mdiDeficienteCondutor, "10"}, {mdiDeficienteNaoCondutor, "11"}, {mdiOrgaoFomento, "12"}};

// Rows follow the enumeration order, not the numeric order: ipi01, ordinal 4, writes "01". An
// unknown text reads as ipi00, the first row, with ok false.
constexpr TCodeEntry<TkivCstIpi> IpiCstTable[] = {
    {ipi00, "00"}, {ipi49, "49"}, {ipi50, "50"}, {ipi99, "99"}, {ipi01, "01"},
    {ipi02, "02"}, {ipi03, "03"}, {ipi04, "04"}, {ipi05, "05"}, {ipi51, "51"},
    {ipi52, "52"}, {ipi53, "53"}, {ipi54, "54"}, {ipi55, "55"}};

// 33 rows with gaps in the numbering. A code in a gap, such as "10" or "57", matches nothing and
// reads as pis01 with ok false.
constexpr TCodeEntry<TkivCstPis> PisCstTable[] = {
    {pis01, "01"}, {pis02, "02"}, {pis03, "03"}, {pis04, "04"}, {pis05, "05"},
    {pis06, "06"}, {pis07, "07"}, {pis08, "08"}, {pis09, "09"},
    {pis49, "49"}, {pis50, "50"}, {pis51, "51"}, {pis52, "52"}, {pis53, "53"},
    {pis54, "54"}, {pis55, "55"}, {pis56, "56"},
    {pis60, "60"}, {pis61, "61"}, {pis62, "62"}, {pis63, "63"}, {pis64, "64"},
    {pis65, "65"}, {pis66, "66"}, {pis67, "67"},
    {pis70, "70"}, {pis71, "71"}, {pis72, "72"}, {pis73, "73"}, {pis74, "74"},
    {pis75, "75"}, {pis98, "98"}, {pis99, "99"}};

// Mirrors PisCstTable code for code. The two enumerations are separate types, so each converter
// accepts only its own.
constexpr TCodeEntry<TkivCstCofins> CofinsCstTable[] = {
    {cof01, "01"}, {cof02, "02"}, {cof03, "03"}, {cof04, "04"}, {cof05, "05"},
    {cof06, "06"}, {cof07, "07"}, {cof08, "08"}, {cof09, "09"},
    {cof49, "49"}, {cof50, "50"}, {cof51, "51"}, {cof52, "52"}, {cof53, "53"},
    {cof54, "54"}, {cof55, "55"}, {cof56, "56"},
    {cof60, "60"}, {cof61, "61"}, {cof62, "62"}, {cof63, "63"}, {cof64, "64"},
    {cof65, "65"}, {cof66, "66"}, {cof67, "67"},
    {cof70, "70"}, {cof71, "71"}, {cof72, "72"}, {cof73, "73"}, {cof74, "74"},
    {cof75, "75"}, {cof98, "98"}, {cof99, "99"}};

// mfSemFrete, ordinal 3, writes "9". Reading "3" finds no row and gives mfContaEmitente with ok
// false.
constexpr TCodeEntry<TkivModalidadeFrete> FreightModeTable[] = {
    {mfContaEmitente, "0"}, {mfContaDestinatario, "1"}, {mfContaTerceiros, "2"},
    {mfSemFrete, "9"}};

// Write-only table; ipOutros, ordinal 4, writes "9".
constexpr TCodeEntry<TkivIndicadorProcesso> ProcessOriginTable[] = {
    {ipSEFAZ, "0"}, {ipJusticaFederal, "1"}, {ipJusticaEstadual, "2"}, {ipSecexRFB, "3"},
    {ipOutros, "9"}};

// The leading empty entry makes a missing regime read as the normal one (and, being first,
// also answers an unknown code); the later "3" entry is the one written.
constexpr TCodeEntry<TkivCRT> TaxRegimeTable[] = {
    {crtRegimeNormal, ""}, {crtSimplesNacional, "1"}, {crtSimplesExcessoReceita, "2"},
    {crtRegimeNormal, "3"}};

// Codes are not the ordinals here: itSomaTotalNFe is ordinal 0 but writes "1", and
// itNaoSomaTotalNFe writes "0".
constexpr TCodeEntry<TkivIndicadorTotal> TotalIndicatorTable[] = {
    {itNaoSomaTotalNFe, "0"}, {itSomaTotalNFe, "1"}};

// ECFModRefVazio writes the empty text, the same result a value with no row would give.
constexpr TCodeEntry<TkivECFModRef> EcfModelTable[] = {
    {ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"}, {ECFModRef2D, "2D"}};

// ISSQNcSitTribVazio also writes the empty text. The other values write the single upper-case
// letters shown.
constexpr TCodeEntry<TkivISSQNcSitTrib> IssqnTaxSituationTable[] = {
    {ISSQNcSitTribVazio, ""}, {ISSQNcSitTribNORMAL, "N"}, {ISSQNcSitTribRETIDA, "R"},
    {ISSQNcSitTribSUBSTITUTA, "S"}, {ISSQNcSitTribISENTA, "I"}};

// Codes "1" to "3", one above each ordinal.
constexpr TCodeEntry<TkivDestinoOperacao> OperationDestinationTable[] = {
    {doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}};

constexpr TCodeEntry<TkivConsumidorFinal> FinalConsumerTable[] = {
    {cfNao, "0"}, {cfConsumidorFinal, "1"}};

// pcOutros, ordinal 5, writes "9". The other codes equal the ordinals.
constexpr TCodeEntry<TkivPresencaComprador> BuyerPresenceTable[] = {
    {pcNao, "0"}, {pcPresencial, "1"}, {pcInternet, "2"}, {pcTeleatendimento, "3"},
    {pcEntregaDomicilio, "4"}, {pcOutros, "9"}};

// Codes skip "06" to "09": fpValeAlimentacao, ordinal 5, writes "10", and fpOutro writes "99".
constexpr TCodeEntry<TkivFormaPagamento> PaymentMethodTable[] = {
    {fpDinheiro, "01"}, {fpCheque, "02"}, {fpCartaoCredito, "03"}, {fpCartaoDebito, "04"},
    {fpCreditoLoja, "05"}, {fpValeAlimentacao, "10"}, {fpValeRefeicao, "11"},
    {fpValePresente, "12"}, {fpValeCombustivel, "13"}, {fpOutro, "99"}};

// bcOutros, ordinal 4, writes "99". The others write the ordinal plus one, padded to two digits.
constexpr TCodeEntry<TkivBandeiraCartao> CardBrandTable[] = {
    {bcVisa, "01"}, {bcMasterCard, "02"}, {bcAmericanExpress, "03"}, {bcSorocred, "04"},
    {bcOutros, "99"}};

// RTISSNenhum is the last enumeration value (ordinal 6) but the first row, and it writes the empty
// text. The other values write the ordinal plus one, so RTISSMEEPP gives "6".
constexpr TCodeEntry<TkivRegTribISSQN> IssqnRegimeTable[] = {
    {RTISSNenhum, ""}, {RTISSMicroempresaMunicipal, "1"}, {RTISSEstimativa, "2"},
    {RTISSSociedadeProfissionais, "3"}, {RTISSCooperativa, "4"}, {RTISSMEI, "5"},
    {RTISSMEEPP, "6"}};

// inNaoContribuinte, ordinal 2, writes "9". An unknown text reads as inContribuinte with ok false.
constexpr TCodeEntry<TkivindIEDest> RecipientIeIndicatorTable[] = {
    {inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"}};

// Codes are the ordinal plus one, up to tvEntradaSaidaFicta at "10".
constexpr TCodeEntry<TkivTipoViaTransp> ImportRouteTable[] = {
    {tvMaritima, "1"}, {tvFluvial, "2"}, {tvLacustre, "3"}, {tvAerea, "4"}, {tvPostal, "5"},
    {tvFerroviaria, "6"}, {tvRodoviaria, "7"}, {tvConduto, "8"}, {tvMeiosProprios, "9"},
    {tvEntradaSaidaFicta, "10"}};

constexpr TCodeEntry<TkivTipoIntermedio> ImportIntermediationTable[] = {
    {tiContaPropria, "1"}, {tiContaOrdem, "2"}, {tiEncomenda, "3"}};

// Codes "1" to "7", one above each ordinal.
constexpr TCodeEntry<TkivindISS> IssEnforceabilityTable[] = {
    {iiExigivel, "1"}, {iiNaoIncidencia, "2"}, {iiIsencao, "3"}, {iiExportacao, "4"},
    {iiImunidade, "5"}, {iiExigSuspDecisaoJudicial, "6"}, {iiExigSuspProcessoAdm, "7"}};

// iiSim writes "1" and iiNao writes "2", one above each ordinal.
constexpr TCodeEntry<TkivindIncentivo> TaxIncentiveTable[] = {{iiSim, "1"}, {iiNao, "2"}};

}  // namespace

std::string PaymentIndicatorToCode(TkivIndicadorPagamento value) {
  return OrdinalToCode(value, PaymentIndicatorTable);
}
// Texts are compared whole and untrimmed, so " 1" matches no row and gives ipVista with ok false.
TkivIndicadorPagamento CodeToPaymentIndicator(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, PaymentIndicatorTable);
}

std::string NFeTypeToCode(TkivTipoNFe value) { return OrdinalToCode(value, NFeTypeTable); }
TkivTipoNFe CodeToNFeType(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, NFeTypeTable);
}

std::string NFePurposeToCode(TkivFinalidadeNFe value) {
  return OrdinalToCode(value, NFePurposeTable);
}
TkivFinalidadeNFe CodeToNFePurpose(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, NFePurposeTable);
}

std::string VehicleOperationToCode(TkivTipoOperacao value) {
  return OrdinalToCode(value, VehicleOperationTable);
}
std::string VehicleConditionToCode(TkivCondicaoVeiculo value) {
  return OrdinalToCode(value, VehicleConditionTable);
}
std::string WeaponTypeToCode(TkivTipoArma value) { return OrdinalToCode(value, WeaponTypeTable); }

std::string GoodsOriginToCode(TkivOrigemMercadoria value) {
  return OrdinalToCode(value, GoodsOriginTable);
}
TkivOrigemMercadoria CodeToGoodsOrigin(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, GoodsOriginTable);
}

// CsosnToCode(csosnVazio) returns "0", which the read column does not hold. A write-then-read
// round trip therefore ends at csosnVazio with ok false.
std::string CsosnToCode(TkivCSOSNIcms value) {
  return OrdinalToCode(value, CsosnTable, CodeColumn<&CsosnRow::written>{});
}
// The empty text matches csosnVazio's read cell and returns it with ok true.
TkivCSOSNIcms CodeToCsosn(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, CsosnTable, CodeColumn<&CsosnRow::read>{});
}
// The caller forms the group name by appending this to "ICMSSN". For csosnVazio the result is
// empty.
std::string CsosnGroupSuffix(TkivCSOSNIcms value) {
  return OrdinalToCode(value, CsosnTable, CodeColumn<&CsosnRow::groupSuffix>{});
}
std::string CsosnTxtRecordSuffix(TkivCSOSNIcms value) {
  return OrdinalToCode(value, CsosnTable, CodeColumn<&CsosnRow::txtSuffix>{});
}

std::string IcmsBaseModeToCode(TkivDeterminacaoBaseIcms value) {
  return OrdinalToCode(value, IcmsBaseModeTable);
}
TkivDeterminacaoBaseIcms CodeToIcmsBaseMode(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, IcmsBaseModeTable);
}

std::string IcmsStBaseModeToCode(TkivDeterminacaoBaseIcmsST value) {
  return OrdinalToCode(value, IcmsStBaseModeTable);
}
TkivDeterminacaoBaseIcmsST CodeToIcmsStBaseMode(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, IcmsStBaseModeTable);
}

std::string IcmsReliefReasonToCode(TkivMotivoDesoneracaoICMS value) {
  return OrdinalToCode(value, IcmsReliefReasonTable);
}

std::string IpiCstToCode(TkivCstIpi value) { return OrdinalToCode(value, IpiCstTable); }
TkivCstIpi CodeToIpiCst(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, IpiCstTable);
}

std::string PisCstToCode(TkivCstPis value) { return OrdinalToCode(value, PisCstTable); }
TkivCstPis CodeToPisCst(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, PisCstTable);
}

std::string CofinsCstToCode(TkivCstCofins value) { return OrdinalToCode(value, CofinsCstTable); }
TkivCstCofins CodeToCofinsCst(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, CofinsCstTable);
}

std::string FreightModeToCode(TkivModalidadeFrete value) {
  return OrdinalToCode(value, FreightModeTable);
}
TkivModalidadeFrete CodeToFreightMode(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, FreightModeTable);
}

std::string ProcessOriginToCode(TkivIndicadorProcesso value) {
  return OrdinalToCode(value, ProcessOriginTable);
}

// The scan runs to the end, so crtRegimeNormal's later "3" row replaces the "" row and "3" is
// written.
std::string TaxRegimeToCode(TkivCRT value) { return OrdinalToCode(value, TaxRegimeTable); }
TkivCRT CodeToTaxRegime(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, TaxRegimeTable);
}

std::string TotalIndicatorToCode(TkivIndicadorTotal value) {
  return OrdinalToCode(value, TotalIndicatorTable);
}
std::string EcfModelToCode(TkivECFModRef value) { return OrdinalToCode(value, EcfModelTable); }
std::string IssqnTaxSituationToCode(TkivISSQNcSitTrib value) {
  return OrdinalToCode(value, IssqnTaxSituationTable);
}
std::string OperationDestinationToCode(TkivDestinoOperacao value) {
  return OrdinalToCode(value, OperationDestinationTable);
}
std::string FinalConsumerToCode(TkivConsumidorFinal value) {
  return OrdinalToCode(value, FinalConsumerTable);
}
std::string BuyerPresenceToCode(TkivPresencaComprador value) {
  return OrdinalToCode(value, BuyerPresenceTable);
}
std::string PaymentMethodToCode(TkivFormaPagamento value) {
  return OrdinalToCode(value, PaymentMethodTable);
}
std::string CardBrandToCode(TkivBandeiraCartao value) {
  return OrdinalToCode(value, CardBrandTable);
}
std::string IssqnRegimeToCode(TkivRegTribISSQN value) {
  return OrdinalToCode(value, IssqnRegimeTable);
}

std::string RecipientIeIndicatorToCode(TkivindIEDest value) {
  return OrdinalToCode(value, RecipientIeIndicatorTable);
}
TkivindIEDest CodeToRecipientIeIndicator(bool& ok, std::string_view text) {
  return CodeToOrdinal(ok, text, RecipientIeIndicatorTable);
}

std::string ImportRouteToCode(TkivTipoViaTransp value) {
  return OrdinalToCode(value, ImportRouteTable);
}
std::string ImportIntermediationToCode(TkivTipoIntermedio value) {
  return OrdinalToCode(value, ImportIntermediationTable);
}
std::string IssEnforceabilityToCode(TkivindISS value) {
  return OrdinalToCode(value, IssEnforceabilityTable);
}
std::string TaxIncentiveToCode(TkivindIncentivo value) {
  return OrdinalToCode(value, TaxIncentiveTable);
}

}  // namespace kivConversao
