// The group of a normal or substitute CT-e: cargo, containers, prior documents, insurance, the
// modal, dangerous goods, new vehicles, billing and the substitution data. The model keeps most
// of these groups on the document itself; here they are placed inside infCTeNorm.
#include "cte/CTeWHelpers.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace morvCTeW {

using namespace kivConversao;
using kivGerador::fkDate;
using kivGerador::fkDecimal2;
using kivGerador::fkDecimal4;
using kivGerador::fkInteger;
using kivGerador::fkString;
using grupos::WriteRepeated;

// Writes infCTeNorm, and only for a normal or substitute CT-e. The call sequence fixes the element
// order: cargo, containers, prior documents, insurance, the modal inside infModal, dangerous
// goods, new vehicles, billing and substitution. The modal writer is picked from a table of member
// pointers by the numeric transport code. The data comes both from CTe.infCTeNorm and from groups
// kept at the top of the CTe model. HasInvoice is shared by WriteCobr and WriteFat, so cobr and
// fat agree on when an invoice exists.
void TCTeW::WriteInfCTeNorm() {
  // Any other type returns before the group opens, so no part of infCTeNorm appears.
  if (CTe.Ide.tpCTe != tcNormal && CTe.Ide.tpCTe != tcSubstituto) return;
  using Writer = void (TCTeW::*)();
  // Indexed by the modal's code less one; a multimodal transport carries no modal group.
  static constexpr Writer kModals[] = {&TCTeW::WriteRodo, &TCTeW::WriteAereo, &TCTeW::WriteAquav,
                                       &TCTeW::WriteFerrov, &TCTeW::WriteDuto};
  Gerador.WriteGroup("infCTeNorm", "K01");
  WriteInfCarga();
  WriteContQt();
  // The guard sits here because WriteDocAnt opens its docAnt wrapper unconditionally. With no
  // issuers, that wrapper would be empty.
  if (!CTe.infCTeNorm.emiDocAnt.Empty()) WriteDocAnt();
  WriteSeg();
  // StrToIntDef falls back to 0 on a code that does not parse, and 0 fails the range test, so no
  // infModal is written. A code that parses to 3 gives index 2, which is WriteAquav.
  const int modal = rtl::StrToIntDef(TransportModeToCode(CTe.Ide.modal), 0);
  if (modal >= 1 && modal <= 5) {
    // The version attribute is placed inside the tag text, so the closing tag is the plain
    // "/infModal".
    Gerador.WriteGroup("infModal versaoModal=\"" + std::string(CTeLayoutVersion) + "\"", "#312");
    (this->*kModals[modal - 1])();
    Gerador.WriteGroup("/infModal");
  }
  WritePeri();
  WriteVeicNovos();
  WriteCobr();
  WriteInfCteSub();
  Gerador.WriteGroup("/infCTeNorm");
}

void TCTeW::WriteInfCarga() {
  const morvCTe::TInfCarga& carga = CTe.infCarga;
  Gerador.WriteGroup("infCarga", "#277");
  Gerador.WriteField(fkDecimal2, "#278", "vCarga", 1, 15, 1, carga.vCarga, "Valor total da mercadoria");
  Gerador.WriteField(fkString, "#279", "proPred", 1, 60, 1, carga.proPred, "Produto predominante");
  Gerador.WriteField(fkString, "#280", "xOutCat", 1, 30, 0, carga.xOutCat, "Outras características da carga");
  WriteInfQ();
  Gerador.WriteGroup("/infCarga");
}

void TCTeW::WriteInfQ() {
  WriteRepeated(*this, CTe.infCarga.infQ, {"infQ", "#281", "990", "Informações de quantidades da Carga"},
                [&](const morvCTe::TInfQCollectionItem& q) {
                  // MeasureUnitToCode must yield a two-character code. The quantity is written
                  // with four decimals.
                  Gerador.WriteField(fkString, "#282", "cUnid", 2, 2, 1, MeasureUnitToCode(q.cUnid), "Código da unidade de medida");
                  Gerador.WriteField(fkString, "#283", "tpMed", 1, 20, 1, q.tpMed, "Tipo da Medida");
                  Gerador.WriteField(fkDecimal4, "#284", "qCarga", 1, 15, 1, q.qCarga, "Quantidade");
                });
}

void TCTeW::WriteContQt() {
  // Each container writes its seals between its number and its optional expected date.
  WriteRepeated(*this, CTe.infCTeNorm.contQt, {"contQt", "#285", "990"}, [&](const morvCTe::TInfcontQtCollectionItem& c) {
    Gerador.WriteField(fkString, "#286", "nCont", 1, 20, 1, c.nCont);
    WriteRepeated(*this, c.lacContQt, {"lacContQt", "#287", "990"}, [&](const morvCTe::TlacContQtCollectionItem& l) {
      Gerador.WriteField(fkString, "#288", "nLacre", 1, 20, 1, l.nLacre);
    });
    Gerador.WriteField(fkDate, "#289", "dPrev", 10, 10, 0, c.dPrev);
  });
}

void TCTeW::WriteDocAnt() {
  Gerador.WriteGroup("docAnt", "#290");
  WriteRepeated(*this, CTe.infCTeNorm.emiDocAnt, {"emiDocAnt", "#291", "990"}, [&](const morvCTe::TemiDocAntCollectionItem& e) {
    Gerador.WriteCnpjCpfField("#292", "#293", e.CNPJCPF, 1058);
    // An exempt owner is written as given; the size then admits it.
    const bool exempt = rtl::Trim(e.IE) == "ISENTO";
    // Unlike the vehicle owner, the exemption test here trims first, so " ISENTO " also gets
    // minimum size 0. StateRegistrationText decides the written text, while the check below
    // receives the untrimmed IE and the issuer's UF.
    Gerador.WriteField(fkString, "#294", "IE", exempt ? 0 : 2, 14, 1, StateRegistrationText(e.IE), "Inscrição Estadual");
    CheckStateRegistration(e.IE, e.UF, "#294");
    Gerador.WriteField(fkString, "#295", "UF", 2, 2, 1, e.UF);
    CheckUF(e.UF, "#295", "UF", "Sigla da UF");
    Gerador.WriteField(fkString, "#296", "xNome", 1, 60, 1, e.xNome);
    // Each idDocAnt item writes all its paper documents before its electronic ones.
    WriteRepeated(*this, e.idDocAnt, {"idDocAnt", "#297", "02"}, [&](const morvCTe::TidDocAntCollectionItem& id) {
      WriteRepeated(*this, id.idDocAntPap, {"idDocAntPap", "#298", "990"},
                    [&](const morvCTe::TidDocAntPapCollectionItem& pap) {
                      Gerador.WriteField(fkString, "#299", "tpDoc", 2, 2, 1, PriorPaperDocumentTypeToCode(pap.tpDoc));
                      Gerador.WriteField(fkString, "#300", "serie", 1, 3, 1, pap.serie);
                      Gerador.WriteField(fkString, "#301", "subser", 1, 2, 0, pap.subser);
                      Gerador.WriteField(fkInteger, "#302", "nDoc", 1, 20, 1, pap.nDoc);
                      Gerador.WriteField(fkDate, "#303", "dEmi", 10, 10, 1, pap.dEmi);
                    });
      WriteRepeated(*this, id.idDocAntEle, {"idDocAntEle", "#304", "990"},
                    [&](const morvCTe::TidDocAntEleCollectionItem& ele) {
                      // The CT-e key is cut down to digits and must then be 44 long. The
                      // description is passed only to the check.
                      Gerador.WriteField(fkString, "#305", "chave", 44, 44, 1, ZemoUtil::OnlyDigits(ele.chave));
                      CheckAccessKey(ele.chave, "#305", "chave", "Chave de acesso do CT-e referenciado");
                    });
    });
  });
  Gerador.WriteGroup("/docAnt");
}

void TCTeW::WriteSeg() {
  // Insurance comes from CTe.infSeg. Only respSeg is required in each item.
  WriteRepeated(*this, CTe.infSeg, {"seg", "#306", "990", "Informações de seguro da carga"},
                [&](const morvCTe::TInfSegCollectionItem& s) {
                  Gerador.WriteField(fkString, "#307", "respSeg", 1, 1, 1, InsuranceResponsibleToCode(s.respSeg), "Responsável pelo Seguro");
                  Gerador.WriteField(fkString, "#308", "xSeg", 1, 30, 0, s.xSeg, "Nome da Seguradora");
                  Gerador.WriteField(fkString, "#309", "nApol", 1, 20, 0, s.nApol, "Número da Apólice");
                  Gerador.WriteField(fkString, "#310", "nAver", 1, 20, 0, s.nAver, "Número da Averbação");
                  Gerador.WriteField(fkDecimal2, "#311", "vCarga", 1, 15, 0, s.vCarga, "Valor da mercadoria para efeito de averbação");
                });
}

void TCTeW::WritePeri() {
  // Dangerous goods come from CTe.peri. The quantity qTotProd is written as text, not as a number.
  WriteRepeated(*this, CTe.peri, {"peri", "#315", "990"}, [&](const morvCTe::TperiCollectionItem& p) {
    Gerador.WriteField(fkString, "#316", "nONU", 1, 4, 1, p.nONU);
    Gerador.WriteField(fkString, "#317", "xNomeAE", 1, 150, 1, p.xNomeAE);
    Gerador.WriteField(fkString, "#318", "xClaRisco", 1, 40, 1, p.xClaRisco);
    Gerador.WriteField(fkString, "#319", "grEmb", 1, 6, 0, p.grEmb);
    Gerador.WriteField(fkString, "#320", "qTotProd", 1, 20, 1, p.qTotProd);
    Gerador.WriteField(fkString, "#321", "qVolTipo", 1, 60, 0, p.qVolTipo);
    Gerador.WriteField(fkString, "#322", "pontoFulgor", 1, 6, 0, p.pontoFulgor);
  });
}

void TCTeW::WriteVeicNovos() {
  WriteRepeated(*this, CTe.veicNovos, {"veicNovos", "#323", "990"}, [&](const morvCTe::TveicNovosCollectionItem& v) {
    Gerador.WriteField(fkString, "#324", "chassi", 17, 17, 1, v.chassi);
    Gerador.WriteField(fkString, "#325", "cCor", 1, 4, 1, v.cCor);
    Gerador.WriteField(fkString, "#326", "xCor", 1, 40, 1, v.xCor);
    Gerador.WriteField(fkString, "#327", "cMod", 1, 6, 1, v.cMod);
    Gerador.WriteField(fkDecimal2, "#328", "vUnit", 1, 15, 1, v.vUnit);
    Gerador.WriteField(fkDecimal2, "#329", "vFrete", 1, 15, 1, v.vFrete);
  });
}

namespace {

bool HasInvoice(const morvCTe::TFat& fat) {
  // An invoice counts as present when nFat is not blank after trimming, or when any amount is
  // greater than a default Currency. An nFat of spaces with no amounts above that default counts
  // as no invoice.
  return !rtl::Trim(fat.nFat).empty() || fat.vOrig > Currency() || fat.vDesc > Currency() || fat.vLiq > Currency();
}

}  // namespace

void TCTeW::WriteCobr() {
  // cobr opens when there is an invoice or at least one duplicate. WriteFat repeats the test, so
  // billing with duplicates only has no fat group.
  if (!HasInvoice(CTe.cobr.Fat) && CTe.cobr.Dup.Empty()) return;
  Gerador.WriteGroup("cobr", "#330");
  WriteFat();
  WriteDup();
  Gerador.WriteGroup("/cobr");
}

void TCTeW::WriteFat() {
  const morvCTe::TFat& fat = CTe.cobr.Fat;
  if (!HasInvoice(fat)) return;
  Gerador.WriteGroup("fat", "#331");
  Gerador.WriteField(fkString, "#332", "nFat", 1, 60, 0, fat.nFat, "Número da fatura");
  Gerador.WriteField(fkDecimal2, "#333", "vOrig", 1, 15, 0, fat.vOrig, "Valor Original da Fatura");
  Gerador.WriteField(fkDecimal2, "#334", "vDesc", 1, 15, 0, fat.vDesc, "Valor do desconto");
  Gerador.WriteField(fkDecimal2, "#335", "vLiq", 1, 15, 0, fat.vLiq, "Valor Líquido da Fatura");
  Gerador.WriteGroup("/fat");
}

void TCTeW::WriteDup() {
  WriteRepeated(*this, CTe.cobr.Dup, {"dup", "#336", ""}, [&](const morvCTe::TDupCollectionItem& d) {
    // All three duplicate fields have occurrence 0.
    Gerador.WriteField(fkString, "#337", "nDup", 1, 60, 0, d.nDup, "Número da duplicata");
    Gerador.WriteField(fkDate, "#338", "dVenc", 10, 10, 0, d.dVenc, "Data de vencimento");
    Gerador.WriteField(fkDecimal2, "#339", "vDup", 1, 15, 0, d.vDup, "Valor da duplicata");
  });
}

}  // namespace morvCTeW
