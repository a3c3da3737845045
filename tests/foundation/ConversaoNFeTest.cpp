/*
 * Checks the enum-to-code tables for NF-e fields, each as a list pairing an enum value with the
 * text written to or read from a document. ExpectBothWays checks writing and reading, plus texts
 * that must not be read as any value. ExpectWrites and ExpectReads each check one direction.
 * ExpectUnknown takes a text and the value expected beside a failed reading. As CodeToCsosn shows,
 * readers report success through a bool set alongside the returned value, which is why an unknown
 * text can still return an ordinary enum value.
 */
#include "foundation/Conversao.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/foundation/ConversaoTestSupport.h"

using namespace kivConversao;
using conversao_test::ExpectBothWays;
using conversao_test::ExpectReads;
using conversao_test::ExpectUnknown;
using conversao_test::ExpectWrites;

namespace {

TEST(ConversaoNFeTest, IdentificationAndPartyTables) {
  // Each table argument has a name for the failure report, the two converters, the pairs, and for
  // ExpectBothWays the texts that must be rejected.
  ExpectBothWays<TkivIndicadorPagamento>("PaymentIndicator", PaymentIndicatorToCode,
                                         CodeToPaymentIndicator,
                                         {{ipVista, "0"}, {ipPrazo, "1"}, {ipOutras, "2"}},
                                         {"3", ""});
  ExpectBothWays<TkivTipoNFe>("NFeType", NFeTypeToCode, CodeToNFeType,
                              {{tnEntrada, "0"}, {tnSaida, "1"}}, {"2", ""});
  // Purpose codes start at 1, so "0" is rejected along with "5".
  ExpectBothWays<TkivFinalidadeNFe>(
      "NFePurpose", NFePurposeToCode, CodeToNFePurpose,
      {{fnNormal, "1"}, {fnComplementar, "2"}, {fnAjuste, "3"}, {fnDevolucao, "4"}},
      {"0", "5", ""});
  // The codes jump from 2 to 9, so "3" is rejected.
  ExpectBothWays<TkivindIEDest>(
      "RecipientIeIndicator", RecipientIeIndicatorToCode, CodeToRecipientIeIndicator,
      {{inContribuinte, "1"}, {inIsento, "2"}, {inNaoContribuinte, "9"}}, {"3", ""});
  // Only the writing direction is checked for the following tables.
  ExpectWrites<TkivDestinoOperacao>(
      "OperationDestination", OperationDestinationToCode,
      {{doInterna, "1"}, {doInterestadual, "2"}, {doExterior, "3"}});
  ExpectWrites<TkivConsumidorFinal>("FinalConsumer", FinalConsumerToCode,
                                    {{cfNao, "0"}, {cfConsumidorFinal, "1"}});
  ExpectWrites<TkivPresencaComprador>(
      "BuyerPresence", BuyerPresenceToCode,
      {{pcNao, "0"}, {pcPresencial, "1"}, {pcInternet, "2"}, {pcTeleatendimento, "3"},
       {pcEntregaDomicilio, "4"}, {pcOutros, "9"}});
  // The empty value writes an empty string, not a code.
  ExpectWrites<TkivECFModRef>(
      "EcfModel", EcfModelToCode,
      {{ECFModRefVazio, ""}, {ECFModRef2B, "2B"}, {ECFModRef2C, "2C"}, {ECFModRef2D, "2D"}});
}

// The normal regime is both the answer for a missing code and the first entry, so only the
// flag tells an empty reading from an unknown one.
TEST(ConversaoNFeTest, TaxRegimeReadsTheEmptyTextAsNormal) {
  ExpectWrites<TkivCRT>(
      "TaxRegime", TaxRegimeToCode,
      {{crtSimplesNacional, "1"}, {crtSimplesExcessoReceita, "2"}, {crtRegimeNormal, "3"}});
  // Reading "" gives crtRegimeNormal, the same value "3" gives.
  ExpectReads<TkivCRT>("TaxRegime", CodeToTaxRegime,
                       {{crtRegimeNormal, ""}, {crtSimplesNacional, "1"},
                        {crtSimplesExcessoReceita, "2"}, {crtRegimeNormal, "3"}});
  // A single blank is unknown; it is not trimmed to the empty text.
  for (const auto text : {"4", "0", " "})
    ExpectUnknown<TkivCRT>("TaxRegime", CodeToTaxRegime, text, crtRegimeNormal);
}

TEST(ConversaoNFeTest, ProductTables) {
  ExpectWrites<TkivIndicadorTotal>("TotalIndicator", TotalIndicatorToCode,
                                   {{itSomaTotalNFe, "1"}, {itNaoSomaTotalNFe, "0"}});
  // Codes run from 1 to 10, so the last one is two characters long.
  ExpectWrites<TkivTipoViaTransp>(
      "ImportRoute", ImportRouteToCode,
      {{tvMaritima, "1"}, {tvFluvial, "2"}, {tvLacustre, "3"}, {tvAerea, "4"}, {tvPostal, "5"},
       {tvFerroviaria, "6"}, {tvRodoviaria, "7"}, {tvConduto, "8"}, {tvMeiosProprios, "9"},
       {tvEntradaSaidaFicta, "10"}});
  ExpectWrites<TkivTipoIntermedio>(
      "ImportIntermediation", ImportIntermediationToCode,
      {{tiContaPropria, "1"}, {tiContaOrdem, "2"}, {tiEncomenda, "3"}});
  // toOutros writes "0" although it comes last in the list, so the table pairs names rather than
  // positions.
  ExpectWrites<TkivTipoOperacao>(
      "VehicleOperation", VehicleOperationToCode,
      {{toVendaConcessionaria, "1"}, {toFaturamentoDireto, "2"}, {toVendaDireta, "3"},
       {toOutros, "0"}});
  ExpectWrites<TkivCondicaoVeiculo>("VehicleCondition", VehicleConditionToCode,
                                    {{cvAcabado, "1"}, {cvInacabado, "2"}, {cvSemiAcabado, "3"}});
  ExpectWrites<TkivTipoArma>("WeaponType", WeaponTypeToCode,
                             {{taUsoPermitido, "0"}, {taUsoRestrito, "1"}});
}

TEST(ConversaoNFeTest, IcmsTables) {
  ExpectBothWays<TkivOrigemMercadoria>(
      "GoodsOrigin", GoodsOriginToCode, CodeToGoodsOrigin,
      {{oeNacional, "0"}, {oeEstrangeiraImportacaoDireta, "1"},
       {oeEstrangeiraAdquiridaBrasil, "2"}, {oeNacionalConteudoImportacaoSuperior40, "3"},
       {oeNacionalProcessosBasicos, "4"}, {oeNacionalConteudoImportacaoInferiorIgual40, "5"},
       {oeEstrangeiraImportacaoDiretaSemSimilar, "6"},
       {oeEstrangeiraAdquiridaBrasilSemSimilar, "7"},
       {oeNacionalConteudoImportacaoSuperior70, "8"}},
      {"9", "00", ""});
  ExpectBothWays<TkivDeterminacaoBaseIcms>(
      "IcmsBaseMode", IcmsBaseModeToCode, CodeToIcmsBaseMode,
      {{dbiMargemValorAgregado, "0"}, {dbiPauta, "1"}, {dbiPrecoTabelado, "2"},
       {dbiValorOperacao, "3"}},
      {"4", ""});
  ExpectBothWays<TkivDeterminacaoBaseIcmsST>(
      "IcmsStBaseMode", IcmsStBaseModeToCode, CodeToIcmsStBaseMode,
      {{dbisPrecoTabelado, "0"}, {dbisListaNegativa, "1"}, {dbisListaPositiva, "2"},
       {dbisListaNeutra, "3"}, {dbisMargemValorAgregado, "4"}, {dbisPauta, "5"}},
      {"6", ""});
  ExpectWrites<TkivMotivoDesoneracaoICMS>(
      "IcmsReliefReason", IcmsReliefReasonToCode,
      {{mdiTaxi, "1"}, {mdiDeficienteFisico, "2"}, {mdiProdutorAgropecuario, "3"},
       {mdiFrotistaLocadora, "4"}, {mdiDiplomaticoConsular, "5"},
       {mdiAmazoniaLivreComercio, "6"}, {mdiSuframa, "7"}, {mdiVendaOrgaosPublicos, "8"},
       {mdiOutros, "9"}, {mdiDeficienteCondutor, "10"}, {mdiDeficienteNaoCondutor, "11"},
       {mdiOrgaoFomento, "12"}});
}

TEST(ConversaoNFeTest, CsosnWritesReadsAndGroupChoices) {
  struct CsosnRow {
    TkivCSOSNIcms value;
    std::string_view written;
    std::string_view read;
    std::string_view group;
    std::string_view txt;
  };
  // Columns: the code written, the text read back, the group suffix and the txt record suffix.
  // 103, 300 and 400 share the 102 group and "10d", and 203 shares the 202 group. csosnVazio
  // writes "0" but is read from "".
  const CsosnRow rows[] = {
      {csosnVazio, "0", "", "", ""},         {csosn101, "101", "101", "101", "10c"},
      {csosn102, "102", "102", "102", "10d"}, {csosn103, "103", "103", "102", "10d"},
      {csosn201, "201", "201", "201", "10e"}, {csosn202, "202", "202", "202", "10f"},
      {csosn203, "203", "203", "202", "10f"}, {csosn300, "300", "300", "102", "10d"},
      {csosn400, "400", "400", "102", "10d"}, {csosn500, "500", "500", "500", "10g"},
      {csosn900, "900", "900", "900", "10h"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.value));
    EXPECT_EQ(CsosnToCode(row.value), row.written);
    EXPECT_EQ(CsosnGroupSuffix(row.value), row.group);
    EXPECT_EQ(CsosnTxtRecordSuffix(row.value), row.txt);
    bool ok = false;
    // The reader must return the row's value and set the flag for every listed text.
    EXPECT_EQ(CodeToCsosn(ok, row.read), row.value);
    EXPECT_TRUE(ok);
  }
  // "0" is what csosnVazio writes, yet it is not a code a reading knows.
  for (const auto text : {"0", "100", "9000"})
    ExpectUnknown<TkivCSOSNIcms>("Csosn", CodeToCsosn, text, csosnVazio);
}

TEST(ConversaoNFeTest, IpiPisCofinsTables) {
  // The IPI values are not declared in code order: the table pairs names, not positions.
  ExpectBothWays<TkivCstIpi>(
      "IpiCst", IpiCstToCode, CodeToIpiCst,
      {{ipi00, "00"}, {ipi49, "49"}, {ipi50, "50"}, {ipi99, "99"}, {ipi01, "01"},
       {ipi02, "02"}, {ipi03, "03"}, {ipi04, "04"}, {ipi05, "05"}, {ipi51, "51"},
       {ipi52, "52"}, {ipi53, "53"}, {ipi54, "54"}, {ipi55, "55"}},
      {"1", "06", ""});
  // The valid codes are 01 to 09, 49 to 56, 60 to 67, 70 to 75, 98 and 99. "1" is rejected even
  // though "01" is valid, so reading matches the whole text instead of parsing a number.
  ExpectBothWays<TkivCstPis>(
      "PisCst", PisCstToCode, CodeToPisCst,
      {{pis01, "01"}, {pis02, "02"}, {pis03, "03"}, {pis04, "04"}, {pis05, "05"},
       {pis06, "06"}, {pis07, "07"}, {pis08, "08"}, {pis09, "09"}, {pis49, "49"},
       {pis50, "50"}, {pis51, "51"}, {pis52, "52"}, {pis53, "53"}, {pis54, "54"},
       {pis55, "55"}, {pis56, "56"}, {pis60, "60"}, {pis61, "61"}, {pis62, "62"},
       {pis63, "63"}, {pis64, "64"}, {pis65, "65"}, {pis66, "66"}, {pis67, "67"},
       {pis70, "70"}, {pis71, "71"}, {pis72, "72"}, {pis73, "73"}, {pis74, "74"},
       {pis75, "75"}, {pis98, "98"}, {pis99, "99"}},
      {"48", "10", "1", ""});
  // Same codes as PIS. "76" is rejected just past the 70 to 75 run.
  ExpectBothWays<TkivCstCofins>(
      "CofinsCst", CofinsCstToCode, CodeToCofinsCst,
      {{cof01, "01"}, {cof02, "02"}, {cof03, "03"}, {cof04, "04"}, {cof05, "05"},
       {cof06, "06"}, {cof07, "07"}, {cof08, "08"}, {cof09, "09"}, {cof49, "49"},
       {cof50, "50"}, {cof51, "51"}, {cof52, "52"}, {cof53, "53"}, {cof54, "54"},
       {cof55, "55"}, {cof56, "56"}, {cof60, "60"}, {cof61, "61"}, {cof62, "62"},
       {cof63, "63"}, {cof64, "64"}, {cof65, "65"}, {cof66, "66"}, {cof67, "67"},
       {cof70, "70"}, {cof71, "71"}, {cof72, "72"}, {cof73, "73"}, {cof74, "74"},
       {cof75, "75"}, {cof98, "98"}, {cof99, "99"}},
      {"48", "76", ""});
}

TEST(ConversaoNFeTest, IssqnTables) {
  // The empty situation writes "", and the others write one letter.
  ExpectWrites<TkivISSQNcSitTrib>(
      "IssqnTaxSituation", IssqnTaxSituationToCode,
      {{ISSQNcSitTribVazio, ""}, {ISSQNcSitTribNORMAL, "N"}, {ISSQNcSitTribRETIDA, "R"},
       {ISSQNcSitTribSUBSTITUTA, "S"}, {ISSQNcSitTribISENTA, "I"}});
  ExpectWrites<TkivindISS>(
      "IssEnforceability", IssEnforceabilityToCode,
      {{iiExigivel, "1"}, {iiNaoIncidencia, "2"}, {iiIsencao, "3"}, {iiExportacao, "4"},
       {iiImunidade, "5"}, {iiExigSuspDecisaoJudicial, "6"}, {iiExigSuspProcessoAdm, "7"}});
  ExpectWrites<TkivindIncentivo>("TaxIncentive", TaxIncentiveToCode, {{iiSim, "1"}, {iiNao, "2"}});
  // RTISSNenhum writes an empty string, not a number.
  ExpectWrites<TkivRegTribISSQN>(
      "IssqnRegime", IssqnRegimeToCode,
      {{RTISSMicroempresaMunicipal, "1"}, {RTISSEstimativa, "2"},
       {RTISSSociedadeProfissionais, "3"}, {RTISSCooperativa, "4"}, {RTISSMEI, "5"},
       {RTISSMEEPP, "6"}, {RTISSNenhum, ""}});
}

TEST(ConversaoNFeTest, TransportProcessAndPaymentTables) {
  // "09" is rejected although "9" is valid, so leading zeros are not ignored.
  ExpectBothWays<TkivModalidadeFrete>(
      "FreightMode", FreightModeToCode, CodeToFreightMode,
      {{mfContaEmitente, "0"}, {mfContaDestinatario, "1"}, {mfContaTerceiros, "2"},
       {mfSemFrete, "9"}},
      {"3", "09", ""});
  ExpectWrites<TkivIndicadorProcesso>(
      "ProcessOrigin", ProcessOriginToCode,
      {{ipSEFAZ, "0"}, {ipJusticaFederal, "1"}, {ipJusticaEstadual, "2"}, {ipSecexRFB, "3"},
       {ipOutros, "9"}});
  // Codes are two digits with leading zeros. The gap from 05 to 10 and the jump to 99 mean
  // positions cannot stand in for codes.
  ExpectWrites<TkivFormaPagamento>(
      "PaymentMethod", PaymentMethodToCode,
      {{fpDinheiro, "01"}, {fpCheque, "02"}, {fpCartaoCredito, "03"}, {fpCartaoDebito, "04"},
       {fpCreditoLoja, "05"}, {fpValeAlimentacao, "10"}, {fpValeRefeicao, "11"},
       {fpValePresente, "12"}, {fpValeCombustivel, "13"}, {fpOutro, "99"}});
  // bcOutros writes "99", not the next number after 04.
  ExpectWrites<TkivBandeiraCartao>(
      "CardBrand", CardBrandToCode,
      {{bcVisa, "01"}, {bcMasterCard, "02"}, {bcAmericanExpress, "03"}, {bcSorocred, "04"},
       {bcOutros, "99"}});
}

}  // namespace
