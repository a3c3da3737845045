// The identification group with the service taker and the contingency fields, and the
// complementary group with the flow, the delivery schedule and the free observations.
#include "cte/CTeWHelpers.h"
#include "foundation/AccessKey.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace morvCTeW {

using namespace kivConversao;
using kivGerador::fkDate;
using kivGerador::fkDateTime;
using kivGerador::fkInteger;
using kivGerador::fkString;
using grupos::TRepeated;
using grupos::WriteRepeated;
using grupos::WriteRepeatedWith;

namespace {

// The layout admits one taker group only. A taker named or registered is another party;
// otherwise the taker is one of the document's parties.
bool TakerIsAnotherParty(const morvCTe::TToma4& toma4) { return !toma4.IE.empty() || !toma4.xNome.empty(); }

// Scheduled times are hour, minute and second on a 24-hour clock, never the locale's form.
std::string ScheduledTime(TDateTime value) { return rtl::FormatDateTime("hh:nn:ss", value); }

}  // namespace

// Writes ide's fields in layout order, each checked value directly after its field; the taker
// group sits between xDetRetira and the contingency fields.
void TCTeW::WriteIde() {
  const morvCTe::TIde& ide = CTe.Ide;
  Gerador.WriteGroup("ide", "#004");
  Gerador.WriteField(fkInteger, "#005", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
  CheckUFCode(ide.cUF, "#005", "cUF", "Código do UF (Unidade da Federação)");
  // The numeric code is taken from the key already stored in infCTe.ID, so this relies on
  // GenerateXml having built and stored the key first; a code of 1234 is written as "00001234".
  Gerador.WriteField(fkString, "#006", "cCT", 8, 8, 1,
                     ZemoUtil::IntToZeroPadded(kivAuxiliar::NumericCodeFromKey(CTe.infCTe.ID, 2.0), 8),
                     "Número da Nota Fiscal Eletrônica");
  Gerador.WriteField(fkInteger, "#007", "CFOP", 4, 4, 1, ide.CFOP, "CFOP");
  Gerador.WriteField(fkString, "#008", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  Gerador.WriteField(fkString, "#009", "forPag", 1, 1, 1, CTePaymentFormToCode(ide.forPag), "Indicador da forma de pagamento");
  Gerador.WriteField(fkInteger, "#010", "mod", 2, 2, 1, ide.modelo, "Modelo");
  Gerador.WriteField(fkInteger, "#011", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  Gerador.WriteField(fkInteger, "#012", "nCT", 1, 9, 1, ide.nCT, "Número do Documento Fiscal");
  Gerador.WriteField(fkDateTime, "#013", "dhEmi", 19, 19, 1, ide.dhEmi, "Data de emissão");
  Gerador.WriteField(fkString, "#014", "tpImp", 1, 1, 1, PrintFormatToCode(ide.tpImp), "Formato de Impressão do DANFE");
  Gerador.WriteField(fkString, "#015", "tpEmis", 1, 1, 1, EmissionTypeToCode(ide.tpEmis), "Forma de Emissão da NF-e");
  Gerador.WriteField(fkInteger, "#016", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Gerador.WriteField(fkString, "#017", "tpAmb", 1, 1, 1, EnvironmentToCode(ide.tpAmb), "Identificação do Ambiente");
  Gerador.WriteField(fkString, "#018", "tpCTe", 1, 1, 1, CTeTypeToCode(ide.tpCTe), "Tipo do Conhecimento");
  Gerador.WriteField(fkString, "#019", "procEmi", 1, 1, 1, EmissionProcessToCode(ide.procEmi), "Processo de emissão da NF-e");
  Gerador.WriteField(fkString, "#020", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão da NF-e");
  // The reference key is optional (occurrence 0); the field gets only its digits, while the check
  // below is given the raw text.
  Gerador.WriteField(fkString, "#021", "refCTE", 44, 44, 0, ZemoUtil::OnlyDigits(ide.refCTe), "Chave de acesso do CT-e referenciado");
  CheckAccessKey(ide.refCTe, "#021", "refCTE", "Chave de acesso do CT-e referenciado");
  Gerador.WriteField(fkInteger, "#022", "cMunEnv", 7, 7, 1, ide.cMunEnv, "Código do Município onde o CT-e está sendo emitido");
  CheckMunicipality(ide.cMunEnv, "#022", "cMunEnv", "Código do Município onde o CT-e está sendo emitido");
  Gerador.WriteField(fkString, "#023", "xMunEnv", 1, 60, 1, ide.xMunEnv, "Nome do Município");
  Gerador.WriteField(fkString, "#024", "UFEnv", 2, 2, 1, ide.UFEnv, "Sigla da UF");
  CheckUF(ide.UFEnv, "#024", "UFEnv", "Sigla da UF");
  Gerador.WriteField(fkString, "#025", "modal", 2, 2, 1, TransportModeToCode(ide.modal), "Tipo de Modal");
  Gerador.WriteField(fkString, "#026", "tpServ", 1, 1, 1, ServiceTypeToCode(ide.tpServ), "Tipo do Serviço");
  Gerador.WriteField(fkInteger, "#027", "cMunIni", 7, 7, 1, ide.cMunIni, "Código do Município onde o CT-e está sendo emitido");
  CheckMunicipality(ide.cMunIni, "#027", "cMunIni", "Código do Município onde o CT-e está sendo emitido");
  Gerador.WriteField(fkString, "#028", "xMunIni", 1, 60, 1, ide.xMunIni, "Nome do Município");
  Gerador.WriteField(fkString, "#029", "UFIni", 2, 2, 1, ide.UFIni, "Sigla da UF");
  CheckUF(ide.UFIni, "#029", "UFIni", "Sigla da UF");
  Gerador.WriteField(fkInteger, "#030", "cMunFim", 7, 7, 1, ide.cMunFim, "Código do Município onde o CT-e está sendo emitido");
  CheckMunicipality(ide.cMunFim, "#030", "cMunFim", "Código do Município onde o CT-e está sendo emitido");
  Gerador.WriteField(fkString, "#031", "xMunFim", 1, 60, 1, ide.xMunFim, "Nome do Município");
  Gerador.WriteField(fkString, "#032", "UFFim", 2, 2, 1, ide.UFFim, "Sigla da UF");
  CheckUF(ide.UFFim, "#032", "UFFim", "Sigla da UF");
  Gerador.WriteField(fkString, "#033", "retira", 1, 1, 1, PickupAtBranchToCode(ide.retira), "Recebedor retira na Filial?");
  Gerador.WriteField(fkString, "#034", "xDetRetira", 1, 160, 0, ide.xDetRetira, "Detalhes da Retirada");
  // Both calls test the same rule with opposite results, so exactly one of toma03 and toma4 is
  // written.
  WriteToma03();
  WriteToma4();
  // The contingency time and justification are written only for emission type teFSDA; other types
  // leave both out.
  if (ide.tpEmis == teFSDA) {
    Gerador.WriteField(fkDateTime, "#057", "dhCont", 19, 19, 0, ide.dhCont);
    Gerador.WriteField(fkString, "#058", "xJust", 15, 256, 0, ide.xJust);
  }
  Gerador.WriteGroup("/ide");
}

void TCTeW::WriteToma03() {
  // A taker with a name or an IE is written as toma4 instead, so this group is skipped.
  if (TakerIsAnotherParty(CTe.Ide.toma4)) return;
  Gerador.WriteGroup("toma03", "#035");
  Gerador.WriteField(fkString, "#036", "toma", 1, 1, 1, ServiceTakerToCode(CTe.Ide.toma03.Toma), "Tomador do Serviço");
  Gerador.WriteGroup("/toma03");
}

void TCTeW::WriteToma4() {
  const morvCTe::TToma4& toma4 = CTe.Ide.toma4;
  if (!TakerIsAnotherParty(toma4)) return;
  Gerador.WriteGroup("toma4", "#037");
  Gerador.WriteField(fkString, "#038", "toma", 1, 1, 1, ServiceTakerToCode(toma4.toma), "Tomador do Serviço");
  // The taker's country decides between its CNPJ/CPF and the fixed zeros of a foreign party.
  WritePartyCnpjCpf("#039", "#040", toma4.CNPJCPF, toma4.enderToma.cPais);
  // An empty IE leaves the element out entirely; once present it is required, and it is checked
  // against the state held in the taker's model address, not the adjusted one.
  if (!toma4.IE.empty()) {
    Gerador.WriteField(fkString, "#041", "IE", 0, 14, 1, StateRegistrationText(toma4.IE), "Inscrição Estadual");
    CheckStateRegistration(toma4.IE, toma4.enderToma.UF, "#041");
  }
  // The taker's name is its own even in homologation: only the four parties are masked.
  Gerador.WriteField(fkString, "#042", "xNome", 1, 60, 1, toma4.xNome, "Razão Social ou Nome");
  Gerador.WriteField(fkString, "#043", "xFant", 1, 60, 0, toma4.xFant, "Nome de Fantasia");
  Gerador.WriteField(fkString, "#044", "fone", 7, 12, 0, toma4.fone, "Telefone");
  // The address sits between the phone (#044) and the email (#056), matching the ids #045 to #055
  // of its layout.
  WriteEnderToma();
  Gerador.WriteField(fkString, "#056", "email", 1, 60, 0, toma4.email, "Endereço de Email");
  Gerador.WriteGroup("/toma4");
}

void TCTeW::WriteCompl() {
  const morvCTe::TCompl& compl_ = CTe.Compl;
  Gerador.WriteGroup("compl", "#059");
  Gerador.WriteField(fkString, "#060", "xCaracAd", 1, 15, 0, compl_.xCaracAd);
  Gerador.WriteField(fkString, "#061", "xCaracSer", 1, 30, 0, compl_.xCaracSer);
  Gerador.WriteField(fkString, "#062", "xEmi", 1, 20, 0, compl_.xEmi);
  WriteFluxo();
  // Entrega is written only when both the date kind and the time kind are informed; one of them
  // alone leaves the whole group out.
  if (compl_.Entrega.TipoData != tdNaoInformado && compl_.Entrega.TipoHora != thNaoInformado) WriteEntrega();
  Gerador.WriteField(fkString, "#088", "origCalc", 1, 40, 0, compl_.origCalc, "Município origem para efeito de cálculo do frete");
  Gerador.WriteField(fkString, "#089", "destCalc", 1, 40, 0, compl_.destCalc, "Município destino para efeito de cálculo do frete");
  Gerador.WriteField(fkString, "#090", "xObs", 1, 2000, 0, compl_.xObs, "Observações Gerais");
  WriteObsCont();
  WriteObsFisco();
  Gerador.WriteGroup("/compl");
}

void TCTeW::WriteFluxo() {
  const morvCTe::TFluxo& fluxo = CTe.Compl.fluxo;
  // The flow group is left out only when the origin, destination, route and every pass are all
  // absent.
  if (fluxo.xOrig.empty() && fluxo.xDest.empty() && fluxo.xRota.empty() && fluxo.pass.Empty()) return;
  Gerador.WriteGroup("fluxo", "#063");
  Gerador.WriteField(fkString, "#064", "xOrig", 1, 15, 0, fluxo.xOrig);
  // Each pass item is its own "pass" group; more than 990 items still all get written, then one
  // alert falls on #065, since no separate limit id is given.
  WriteRepeated(*this, fluxo.pass, {"pass", "#065", "990"}, [&](const morvCTe::TPassCollectionItem& p) {
    Gerador.WriteField(fkString, "#066", "xPass", 1, 15, 1, p.xPass);
  });
  Gerador.WriteField(fkString, "#067", "xDest", 1, 15, 0, fluxo.xDest);
  Gerador.WriteField(fkString, "#068", "xRota", 1, 10, 0, fluxo.xRota);
  Gerador.WriteGroup("/fluxo");
}

void TCTeW::WriteEntrega() {
  const morvCTe::TEntrega& e = CTe.Compl.Entrega;
  Gerador.WriteGroup("Entrega", "#069");
  // The three dated kinds share the comData group and differ only in the tpPer code written from
  // comData.
  switch (e.TipoData) {
    case tdSemData:
      Gerador.WriteGroup("semData", "#070");
      Gerador.WriteField(fkString, "#071", "tpPer", 1, 1, 1, DatePeriodTypeToCode(e.semData.tpPer));
      Gerador.WriteGroup("/semData");
      break;
    case tdNaData:
    case tdAteData:
    case tdApartirData:
      Gerador.WriteGroup("comData", "#072");
      Gerador.WriteField(fkString, "#073", "tpPer", 1, 1, 1, DatePeriodTypeToCode(e.comData.tpPer));
      Gerador.WriteField(fkDate, "#074", "dProg", 10, 10, 1, e.comData.dProg);
      Gerador.WriteGroup("/comData");
      break;
    case tdNoPeriodo:
      Gerador.WriteGroup("noPeriodo", "#075");
      Gerador.WriteField(fkString, "#076", "tpPer", 1, 1, 1, DatePeriodTypeToCode(e.noPeriodo.tpPer));
      Gerador.WriteField(fkDate, "#077", "dIni", 10, 10, 1, e.noPeriodo.dIni);
      Gerador.WriteField(fkDate, "#078", "dFim", 10, 10, 1, e.noPeriodo.dFim);
      Gerador.WriteGroup("/noPeriodo");
      break;
    // Not informed writes no date sub-group; WriteCompl never reaches this, since it skips the
    // whole group first.
    case tdNaoInformado:
      break;
  }
  switch (e.TipoHora) {
    case thSemHorario:
      Gerador.WriteGroup("semHora", "#079");
      Gerador.WriteField(fkString, "#080", "tpHor", 1, 1, 1, TimeIntervalTypeToCode(e.semHora.tpHor));
      Gerador.WriteGroup("/semHora");
      break;
    case thNoHorario:
    case thAteHorario:
    case thApartirHorario:
      Gerador.WriteGroup("comHora", "#081");
      Gerador.WriteField(fkString, "#082", "tpHor", 1, 1, 1, TimeIntervalTypeToCode(e.comHora.tpHor));
      // The time is formatted as "hh:nn:ss", so 2:05 pm gives "14:05:00", matching the fixed
      // length of 8.
      Gerador.WriteField(fkString, "#083", "hProg", 8, 8, 1, ScheduledTime(e.comHora.hProg));
      Gerador.WriteGroup("/comHora");
      break;
    case thNoIntervalo:
      Gerador.WriteGroup("noInter", "#084");
      Gerador.WriteField(fkString, "#085", "tpHor", 1, 1, 1, TimeIntervalTypeToCode(e.noInter.tpHor));
      Gerador.WriteField(fkString, "#086", "hIni", 8, 8, 1, ScheduledTime(e.noInter.hIni));
      Gerador.WriteField(fkString, "#087", "hFim", 8, 8, 1, ScheduledTime(e.noInter.hFim));
      Gerador.WriteGroup("/noInter");
      break;
    case thNaoInformado:
      break;
  }
  Gerador.WriteGroup("/Entrega");
}

namespace {

// The opening of an observation: the field name is outside text placed in an attribute, so it
// gets the same preparation and escaping as any element text.
template <class Observation>
auto ObservationOpening(const TCTeW& w, std::string_view element) {
  // The lambda holds the writer by reference and the element by view, so it must be used while
  // both live, as WriteRepeatedWith does; an xCampo needing no change gives an opening such as
  // ObsCont xCampo="Pedido".
  return [&w, element](const Observation& o) {
    return std::string(element) + " xCampo=\"" +
           kivAuxiliar::PrepareXmlText(w.Gerador.Opcoes.RetirarEspacos, o.xCampo, w.Gerador.Opcoes.RetirarAcentos) +
           "\"";
  };
}

}  // namespace

void TCTeW::WriteObsCont() {
  using Item = morvCTe::TObsContCollectionItem;
  // The limit of 10 alerts on the outer id #091 rather than the item id #092, with its own
  // description.
  WriteRepeatedWith(*this, CTe.Compl.ObsCont, {"ObsCont", "#092", "10", "Obs do Contribuinte", "#091"},
                    ObservationOpening<Item>(*this, "ObsCont"), [&](const Item& o) {
                      Gerador.WriteField(fkString, "#093", "xTexto", 1, 160, 1, o.xTexto, "xTexto do ObsCont");
                    });
}

void TCTeW::WriteObsFisco() {
  using Item = morvCTe::TObsFiscoCollectionItem;
  // Same shape as ObsCont, with the outer id #094, item id #095 and a 60-character text instead of
  // 160.
  WriteRepeatedWith(*this, CTe.Compl.ObsFisco, {"ObsFisco", "#095", "10", "Obs ao Fisco", "#094"},
                    ObservationOpening<Item>(*this, "ObsFisco"), [&](const Item& o) {
                      Gerador.WriteField(fkString, "#096", "xTexto", 1, 60, 1, o.xTexto, "xTexto do ObsFisco");
                    });
}

}  // namespace morvCTeW
