/*
 * Checks the conversions between enumeration values and their text codes. The generic lookups
 * (CodeToOrdinal, OrdinalToCode, FindCodeIndex and CodeAtIndex) are tried on small literal tables
 * to pin down case folding, whole-text matching and which duplicate wins. Each named table is then
 * checked row by row through the support helpers. These write every value, read every code back
 * expecting a true flag, and expect each unknown text to give the table's first value with a false
 * flag. Tables with no reader are checked only in the writing direction.
 */
#include "foundation/Conversao.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "tests/foundation/ConversaoTestSupport.h"

using namespace kivConversao;
using conversao_test::ExpectBothWays;
using conversao_test::ExpectUnknown;
using conversao_test::ExpectWrites;

namespace {

// ---- mechanism ------------------------------------------------------------------------------

TEST(ConversaoTest, ReadingComparesWholeTextsIgnoringWindows1252Case) {
  // A page table of the kind the CT-e reader builds: accented labels, free ordinals.
  constexpr TCodeEntry<int> labels[] = {
      {10, "Rodoviário"}, {20, "Aéreo"}, {30, "N"}, {100, "Normal"}};
  // Each case holds the text to read, the ordinal expected and the flag expected. On a miss the
  // expected ordinal is 10, the first entry's, because a failed read falls back to the first row.
  struct Case {
    std::string_view text;
    int expected;
    bool ok;
  };
  // Only a whole-text match counts: a leading or trailing blank, a prefix ("Norm") or an
  // unaccented spelling ("Aereo") all miss. Upper and lower case of accented letters match each
  // other. No entry is empty, so the empty text misses here.
  const Case cases[] = {
      {"Aéreo", 20, true},       {"AÉREO", 20, true},  {"aéreo", 20, true},
      {"RODOVIÁRIO", 10, true},  {"n", 30, true},      {"Normal", 100, true},
      {"Aereo", 10, false},      {" Aéreo", 10, false}, {"Aéreo ", 10, false},
      {"Norm", 10, false},       {"", 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // The flag starts opposite to the expected outcome, so the check proves CodeToOrdinal sets it
    // on both a hit and a miss rather than leaving it as it was.
    bool ok = !c.ok;
    EXPECT_EQ(CodeToOrdinal(ok, c.text, labels), c.expected);
    EXPECT_EQ(ok, c.ok);
  }
}

// "a" matches both "a" and "A", and the later entry, 2, wins. Ordinal 7 appears twice, and
// OrdinalToCode gives the later code, "z". The empty code is an ordinary entry that the empty text
// reads as 7. The miss on "q" also gives 7, but only because the first entry's ordinal happens to
// be 7.
TEST(ConversaoTest, LastMatchWinsBothWaysAndAnEmptyCodeIsAnEntry) {
  constexpr TCodeEntry<int> table[] = {{7, ""}, {1, "a"}, {2, "A"}, {7, "z"}};
  bool ok = false;
  EXPECT_EQ(CodeToOrdinal(ok, "a", table), 2);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToOrdinal(ok, "", table), 7);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CodeToOrdinal(ok, "q", table), 7);
  EXPECT_FALSE(ok);
  EXPECT_EQ(OrdinalToCode(7, table), "z");
  EXPECT_EQ(OrdinalToCode(3, table), "");
}

// Unlike CodeToOrdinal, the first case-insensitive match wins here: "ab" hits "AB" at index 1
// before "ab" at index 2. A miss gives index 0 with a false flag. CodeAtIndex gives the empty text
// for any index outside 0..2, on both sides.
TEST(ConversaoTest, IndexLookupFirstMatchWins) {
  constexpr std::array<std::string_view, 3> codes = {"x", "AB", "ab"};
  bool ok = false;
  EXPECT_EQ(FindCodeIndex(ok, "ab", codes), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(FindCodeIndex(ok, "y", codes), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CodeAtIndex(2, codes), "ab");
  EXPECT_EQ(CodeAtIndex(3, codes), "");
  EXPECT_EQ(CodeAtIndex(-1, codes), "");
}

// ---- shared tables --------------------------------------------------------------------------

TEST(ConversaoTest, SharedTablesBothWays) {
  // Codes are compared as text, not as numbers, so "00" misses even though it names the same
  // number as "0".
  ExpectBothWays<TkivTipoImpressao>(
      "PrintFormat", PrintFormatToCode, CodeToPrintFormat,
      {{tiSemGeracao, "0"}, {tiRetrato, "1"}, {tiPaisagem, "2"}, {tiSimplificado, "3"},
       {tiNFCe, "4"}, {tiMsgEletronica, "5"}},
      {"6", "00", ""});
  ExpectBothWays<TkivTipoEmissao>(
      "EmissionType", EmissionTypeToCode, CodeToEmissionType,
      {{teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"}, {teDPEC, "4"}, {teFSDA, "5"},
       {teSVCAN, "6"}, {teSVCRS, "7"}, {teSVCSP, "8"}, {teOffLine, "9"}},
      {"0", "01", ""});
  // Blanks around a valid code are not trimmed before the lookup, so " 2" and "2 " are unknown.
  ExpectBothWays<TkivTipoAmbiente>("Environment", EnvironmentToCode, CodeToEnvironment,
                                   {{taProducao, "1"}, {taHomologacao, "2"}},
                                   {"3", "", " 2", "2 "});
  ExpectBothWays<TkivProcessoEmissao>(
      "EmissionProcess", EmissionProcessToCode, CodeToEmissionProcess,
      {{peAplicativoContribuinte, "0"}, {peAvulsaFisco, "1"}, {peAvulsaContribuinte, "2"},
       {peContribuinteAplicativoFisco, "3"}},
      {"4", ""});
}

// On writing, several values share one code: cstPart10 writes "10", both cstPart90 and
// cstICMSOutraUF write "90", and cstRep41 writes "41". Both cst45 and cstVazio write the empty
// text. The TXT record suffix groups values independently of their codes, and some values have no
// suffix at all.
TEST(ConversaoTest, IcmsCstWritesReadsAndTxtSuffixes) {
  struct CstRow {
    TkivCSTIcms value;
    std::string_view written;
    std::string_view txtSuffix;
  };
  const CstRow rows[] = {
      {cst00, "00", "02"},        {cst10, "10", "03"},       {cst20, "20", "04"},
      {cst30, "30", "05"},        {cst40, "40", "06"},       {cst41, "41", "06"},
      {cst45, "", ""},            {cst50, "50", "06"},       {cst51, "51", "07"},
      {cst60, "60", "08"},        {cst70, "70", "09"},       {cst80, "80", ""},
      {cst81, "81", ""},          {cst90, "90", "10"},       {cstPart10, "10", "10a"},
      {cstPart90, "90", "10a"},   {cstRep41, "41", "10b"},   {cstVazio, "", ""},
      {cstICMSOutraUF, "90", ""}, {cstICMSSN, "SN", ""},
  };
  for (const auto& row : rows) {
    // The trace carries the enumeration's ordinal, so a failing row can be identified.
    SCOPED_TRACE(static_cast<int>(row.value));
    EXPECT_EQ(IcmsCstToCode(row.value), row.written);
    EXPECT_EQ(IcmsCstTxtRecordSuffix(row.value), row.txtSuffix);
  }
  // The refined values share their plain code on writing, so a reading gives the plain one;
  // the other-state and simple-regime values come back from codes of their own.
  conversao_test::ExpectReads<TkivCSTIcms>(
      "IcmsCst", CodeToIcmsCst,
      {{cst00, "00"}, {cst10, "10"}, {cst20, "20"}, {cst30, "30"}, {cst40, "40"},
       {cst41, "41"}, {cst50, "50"}, {cst51, "51"}, {cst60, "60"}, {cst70, "70"},
       {cst80, "80"}, {cst81, "81"}, {cst90, "90"}, {cstICMSOutraUF, "91"},
       {cstICMSSN, "92"}});
  // "SN" is what cstICMSSN writes, yet it does not read back; that value reads only from "92".
  // Every text here falls back to cst00 with a false flag.
  for (const auto text : {"SN", "sn", "", "45", "0"})
    ExpectUnknown<TkivCSTIcms>("IcmsCst", CodeToIcmsCst, text, cst00);
}

// ---- CT-e tables ----------------------------------------------------------------------------

TEST(ConversaoTest, CTeTablesReadBack) {
  // Codes are two digits with a leading zero, so "1" and "2" are unknown even though "01" and "02"
  // are listed.
  ExpectBothWays<TmorvModal>(
      "TransportMode", TransportModeToCode, CodeToTransportMode,
      {{mdRodoviario, "01"}, {mdAereo, "02"}, {mdAquaviario, "03"}, {mdFerroviario, "04"},
       {mdDutoviario, "05"}, {mdMultimodal, "06"}},
      {"1", "2", "07", ""});
  ExpectBothWays<TmorvTomador>(
      "ServiceTaker", ServiceTakerToCode, CodeToServiceTaker,
      {{tmRemetente, "0"}, {tmExpedidor, "1"}, {tmRecebedor, "2"}, {tmDestinatario, "3"},
       {tmOutros, "4"}},
      {"5", "04", ""});
  // Only the digits "0" and "1" read back; a letter such as "S" is unknown.
  ExpectBothWays<TmorvLotacao>("FullLoad", FullLoadToCode, CodeToFullLoad,
                               {{ltNao, "0"}, {ltSim, "1"}}, {"2", "S", ""});
  // Only the two-digit forms "00" to "05" are listed, so the single digits "0" and "5" miss.
  ExpectBothWays<UnidMed>(
      "MeasureUnit", MeasureUnitToCode, CodeToMeasureUnit,
      {{uM3, "00"}, {uKG, "01"}, {uTON, "02"}, {uUNIDADE, "03"}, {uLITROS, "04"},
       {uMMBTU, "05"}},
      {"0", "5", "06", ""});
}

// These tables are checked only by writing each listed value.
TEST(ConversaoTest, CTeWriteOnlyTables) {
  ExpectWrites<TmorvFormaPagamento>("CTePaymentForm", CTePaymentFormToCode,
                                    {{fpPago, "0"}, {fpAPagar, "1"}, {fpOutros, "2"}});
  ExpectWrites<TmorvTipoCTe>(
      "CTeType", CTeTypeToCode,
      {{tcNormal, "0"}, {tcComplemento, "1"}, {tcAnulacao, "2"}, {tcSubstituto, "3"}});
  ExpectWrites<TmorvTipoServico>("ServiceType", ServiceTypeToCode,
                                 {{tsNormal, "0"}, {tsSubcontratacao, "1"}, {tsRedespacho, "2"},
                                  {tsIntermediario, "3"}, {tsMultimodal, "4"}});
  ExpectWrites<TmorvRetira>("PickupAtBranch", PickupAtBranchToCode, {{rtSim, "0"}, {rtNao, "1"}});
  ExpectWrites<TmorvRspSeg>(
      "InsuranceResponsible", InsuranceResponsibleToCode,
      {{rsRemetente, "0"}, {rsExpedidor, "1"}, {rsRecebedor, "2"}, {rsDestinatario, "3"},
       {rsEmitenteCTe, "4"}, {rsTomadorServico, "5"}});
  ExpectWrites<TmorvProp>("CarrierOwnerType", CarrierOwnerTypeToCode,
                          {{tpTACAgregado, "0"}, {tpTACIndependente, "1"}, {tpOutros, "2"}});
  // These codes are single letters rather than digits.
  ExpectWrites<TmorvDirecao>("Direction", DirectionToCode,
                             {{drNorte, "N"}, {drLeste, "L"}, {drSul, "S"}, {drOeste, "O"}});
  ExpectWrites<TmorvTipoNavegacao>("NavigationType", NavigationTypeToCode,
                                   {{tnInterior, "0"}, {tnCabotagem, "1"}});
  ExpectWrites<TmorvTipoTrafego>(
      "RailTrafficType", RailTrafficTypeToCode,
      {{ttProprio, "0"}, {ttMutuo, "1"}, {ttRodoferroviario, "2"}, {ttRodoviario, "3"}});
  // Both this table and the next one write the letter "N" for their last value instead of
  // continuing the digit sequence.
  ExpectWrites<TmorvTipoDataPeriodo>(
      "DatePeriodType", DatePeriodTypeToCode,
      {{tdSemData, "0"}, {tdNaData, "1"}, {tdAteData, "2"}, {tdApartirData, "3"},
       {tdNoPeriodo, "4"}, {tdNaoInformado, "N"}});
  ExpectWrites<TmorvTipoHorarioIntervalo>(
      "TimeIntervalType", TimeIntervalTypeToCode,
      {{thSemHorario, "0"}, {thNoHorario, "1"}, {thAteHorario, "2"}, {thApartirHorario, "3"},
       {thNoIntervalo, "4"}, {thNaoInformado, "N"}});
  // The codes are not consecutive: "00", "10" and "99".
  ExpectWrites<TmorvTipoDocumento>("OtherDocumentType", OtherDocumentTypeToCode,
                                   {{tdDeclaracao, "00"}, {tdDutoviario, "10"}, {tdOutros, "99"}});
  ExpectWrites<TmorvTipoDocumentoAnterior>(
      "PriorPaperDocumentType", PriorPaperDocumentTypeToCode,
      {{tda00, "00"}, {tda01, "01"}, {tda02, "02"}, {tda03, "03"}, {tda04, "04"},
       {tda05, "05"}, {tda06, "06"}, {tda07, "07"}, {tda08, "08"}, {tda09, "09"},
       {tda10, "10"}, {tda11, "11"}, {tda12, "12"}, {tda99, "99"}});
  ExpectWrites<TmorvTipoPropriedade>("VehicleOwnership", VehicleOwnershipToCode,
                                     {{tpProprio, "P"}, {tpTerceiro, "T"}});
  ExpectWrites<TmorvTipoVeiculo>("VehicleKind", VehicleKindToCode,
                                 {{tvTracao, "0"}, {tvReboque, "1"}});
  ExpectWrites<TmorvTipoRodado>(
      "WheelsetType", WheelsetTypeToCode,
      {{trNaoAplicavel, "00"}, {trTruck, "01"}, {trToco, "02"}, {trCavaloMecanico, "03"},
       {trVAN, "04"}, {trUtilitario, "05"}, {trOutros, "06"}});
  ExpectWrites<TmorvTipoCarroceria>(
      "BodyType", BodyTypeToCode,
      {{tcNaoAplicavel, "00"}, {tcAberta, "01"}, {tcFechada, "02"}, {tcGraneleira, "03"},
       {tcPortaContainer, "04"}, {tcSider, "05"}});
  ExpectWrites<TmorvModeloNF>("NFModel", NFModelToCode,
                              {{moNF011AAvulsa, "01"}, {moNFProdutor, "04"}});
  ExpectWrites<TmorvTrafegoMutuo>("MutualTrafficResponsible", MutualTrafficResponsibleToCode,
                                  {{tmOrigem, "1"}, {tmDestino, "2"}});
}

// The six-digit codes are not listed in numeric order, so reading searches by text. A five-digit
// prefix such as "11011" is unknown and falls back to teCCe, the first row.
TEST(ConversaoTest, EventTypesByPosition) {
  ExpectBothWays<TkivTpEvento>(
      "EventType", EventTypeToCode, CodeToEventType,
      {{teCCe, "110110"}, {teCancelamento, "110111"}, {teManifDestConfirmacao, "210200"},
       {teManifDestCiencia, "210210"}, {teManifDestDesconhecimento, "210220"},
       {teManifDestOperNaoRealizada, "210240"}, {teEncerramento, "110112"},
       {teEPEC, "110113"}, {teInclusaoCondutor, "110114"}, {teMultiModal, "110160"},
       {teRegistroPassagem, "310620"}, {teRegistroPassagemBRId, "510620"},
       {teEPECNFe, "110140"}},
      {"999999", "", "11011"});
  // The type of a code the table does not list has no code of its own; a value cast in from
  // outside the enumeration writes nothing rather than reading past the end.
  EXPECT_EQ(EventTypeToCode(teDesconhecido), "");
  // The cast value lies beyond the table's listed values and is expected to write the empty text.
  EXPECT_EQ(EventTypeToCode(static_cast<TkivTpEvento>(14)), "");
}

// Ordinals the test treats as unlisted, one above the table and one negative, are expected to give
// the empty text rather than any listed code.
TEST(ConversaoTest, ValuesWithoutAnEntryWriteTheEmptyText) {
  EXPECT_EQ(EnvironmentToCode(static_cast<TkivTipoAmbiente>(2)), "");
  EXPECT_EQ(DirectionToCode(static_cast<TmorvDirecao>(-1)), "");
}

}  // namespace
