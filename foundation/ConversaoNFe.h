// Enumerations used only by the NF-e side, with their code converters (same lookup mechanism as
// Conversao.h, which includes this header).
#pragma once

#include <string>
#include <string_view>

namespace kivConversao {

// Each enumeration here is paired with a table in ConversaoNFe.cpp by value, not by ordinal. A
// value added without a row writes the empty text.
enum TkivIndicadorPagamento : int { ipVista, ipPrazo, ipOutras };
enum TkivTipoNFe : int { tnEntrada, tnSaida };
enum TkivFinalidadeNFe : int { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
// toOutros is declared last but writes "0".
enum TkivTipoOperacao : int { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TkivCondicaoVeiculo : int { cvAcabado, cvInacabado, cvSemiAcabado };
enum TkivTipoArma : int { taUsoPermitido, taUsoRestrito };
enum TkivOrigemMercadoria : int {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70
};
// csosnVazio marks an absent code. Both suffix converters give it the empty text.
enum TkivCSOSNIcms : int {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};
enum TkivDeterminacaoBaseIcms : int {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao
};
enum TkivDeterminacaoBaseIcmsST : int {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta
};
// Converted only towards code text; each code is the ordinal plus one.
enum TkivMotivoDesoneracaoICMS : int {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros,
  mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento
};
// Not in code order: the taxed and exit situations come first.
enum TkivCstIpi : int {
  // The converters pair by value, so this order reaches them only through the first table row,
  // ipi00, which is what an unknown text reads as.
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
// Ordinals are not codes: pis09 is ordinal 8 and pis49 is ordinal 9.
enum TkivCstPis : int {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
  pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
  pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
  pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
// Same values in the same order as TkivCstPis, but a distinct type with its own table.
enum TkivCstCofins : int {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
  cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
  cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
  cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
enum TkivModalidadeFrete : int { mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfSemFrete };
enum TkivIndicadorProcesso : int {
  ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros
};
// A zero-initialised TkivCRT is crtSimplesNacional, while an empty or unknown regime reads as
// crtRegimeNormal, ordinal 2.
enum TkivCRT : int { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
// itSomaTotalNFe is ordinal 0, but its code is "1".
enum TkivIndicadorTotal : int { itSomaTotalNFe, itNaoSomaTotalNFe };
enum TkivECFModRef : int { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum TkivISSQNcSitTrib : int {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum TkivDestinoOperacao : int { doInterna, doInterestadual, doExterior };
enum TkivConsumidorFinal : int { cfNao, cfConsumidorFinal };
enum TkivPresencaComprador : int {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio, pcOutros
};
enum TkivFormaPagamento : int {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpOutro
};
enum TkivBandeiraCartao : int { bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcOutros };
// RTISSNenhum, the value written as the empty text, is declared last. A zero-initialised value is
// therefore RTISSMicroempresaMunicipal.
enum TkivRegTribISSQN : int {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
enum TkivindIEDest : int { inContribuinte, inIsento, inNaoContribuinte };
enum TkivTipoViaTransp : int {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta
};
enum TkivTipoIntermedio : int { tiContaPropria, tiContaOrdem, tiEncomenda };
enum TkivindISS : int {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
enum TkivindIncentivo : int { iiSim, iiNao };
enum TkivindISSRet : int { iirSim, iirNao };

std::string PaymentIndicatorToCode(TkivIndicadorPagamento value);
// An unknown text gives ipVista with ok false.
TkivIndicadorPagamento CodeToPaymentIndicator(bool& ok, std::string_view text);
std::string NFeTypeToCode(TkivTipoNFe value);
// An unknown text gives tnEntrada with ok false.
TkivTipoNFe CodeToNFeType(bool& ok, std::string_view text);
std::string NFePurposeToCode(TkivFinalidadeNFe value);
// An unknown text gives fnNormal with ok false.
TkivFinalidadeNFe CodeToNFePurpose(bool& ok, std::string_view text);
std::string VehicleOperationToCode(TkivTipoOperacao value);
std::string VehicleConditionToCode(TkivCondicaoVeiculo value);
std::string WeaponTypeToCode(TkivTipoArma value);
std::string GoodsOriginToCode(TkivOrigemMercadoria value);
// An unknown text gives oeNacional with ok false.
TkivOrigemMercadoria CodeToGoodsOrigin(bool& ok, std::string_view text);
// csosnVazio is written "0" but read from the empty text ("0" reads as no match).
std::string CsosnToCode(TkivCSOSNIcms value);
// Any unknown text, "0" included, gives csosnVazio with ok false. The empty text gives csosnVazio
// with ok true.
TkivCSOSNIcms CodeToCsosn(bool& ok, std::string_view text);
// Suffix of the "ICMSSN" group name and of its TXT record id after "N"; empty for csosnVazio.
std::string CsosnGroupSuffix(TkivCSOSNIcms value);
// For example, csosn201 gives "10e", so its record id is "N10e". csosn500 gives "10g".
std::string CsosnTxtRecordSuffix(TkivCSOSNIcms value);
std::string IcmsBaseModeToCode(TkivDeterminacaoBaseIcms value);
// An unknown text gives dbiMargemValorAgregado with ok false.
TkivDeterminacaoBaseIcms CodeToIcmsBaseMode(bool& ok, std::string_view text);
std::string IcmsStBaseModeToCode(TkivDeterminacaoBaseIcmsST value);
// An unknown text gives dbisPrecoTabelado with ok false.
TkivDeterminacaoBaseIcmsST CodeToIcmsStBaseMode(bool& ok, std::string_view text);
std::string IcmsReliefReasonToCode(TkivMotivoDesoneracaoICMS value);
std::string IpiCstToCode(TkivCstIpi value);
// An unknown text gives ipi00 with ok false.
TkivCstIpi CodeToIpiCst(bool& ok, std::string_view text);
std::string PisCstToCode(TkivCstPis value);
// An unknown text, or a code in a numbering gap, gives pis01 with ok false.
TkivCstPis CodeToPisCst(bool& ok, std::string_view text);
std::string CofinsCstToCode(TkivCstCofins value);
// An unknown text, or a code in a numbering gap, gives cof01 with ok false.
TkivCstCofins CodeToCofinsCst(bool& ok, std::string_view text);
std::string FreightModeToCode(TkivModalidadeFrete value);
// An unknown text gives mfContaEmitente with ok false, and "3" counts as unknown.
TkivModalidadeFrete CodeToFreightMode(bool& ok, std::string_view text);
std::string ProcessOriginToCode(TkivIndicadorProcesso value);
// The empty text reads as crtRegimeNormal (ok true), as does any unknown text (ok false).
std::string TaxRegimeToCode(TkivCRT value);
TkivCRT CodeToTaxRegime(bool& ok, std::string_view text);
std::string TotalIndicatorToCode(TkivIndicadorTotal value);
std::string EcfModelToCode(TkivECFModRef value);
std::string IssqnTaxSituationToCode(TkivISSQNcSitTrib value);
std::string OperationDestinationToCode(TkivDestinoOperacao value);
std::string FinalConsumerToCode(TkivConsumidorFinal value);
std::string BuyerPresenceToCode(TkivPresencaComprador value);
std::string PaymentMethodToCode(TkivFormaPagamento value);
std::string CardBrandToCode(TkivBandeiraCartao value);
// RTISSNenhum writes the empty text.
std::string IssqnRegimeToCode(TkivRegTribISSQN value);
std::string RecipientIeIndicatorToCode(TkivindIEDest value);
// An unknown text gives inContribuinte with ok false.
TkivindIEDest CodeToRecipientIeIndicator(bool& ok, std::string_view text);
std::string ImportRouteToCode(TkivTipoViaTransp value);
std::string ImportIntermediationToCode(TkivTipoIntermedio value);
std::string IssEnforceabilityToCode(TkivindISS value);
std::string TaxIncentiveToCode(TkivindIncentivo value);

}  // namespace kivConversao
