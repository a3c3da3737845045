// The substitution data of a substitute CT-e, the complemented documents of a complementary
// CT-e with their values and taxes, and the annulled document of an annulment CT-e.
#include "cte/CTeWHelpers.h"
#include "foundation/Util.h"

namespace morvCTeW {

using namespace kivConversao;
using kivGerador::fkDate;
using kivGerador::fkDecimal2;
using kivGerador::fkDigits;
using kivGerador::fkInteger;
using kivGerador::fkString;

namespace {

// One description shared by every access-key check in this file, whichever element (chCte,
// refCteAnu, refNFe, refCte, chave) the key belongs to.
constexpr std::string_view kKeyCheckDescription = "Chave de acesso das NF-e referenciadas";

}  // namespace

// An empty substitution key means nothing is written. Otherwise the group holds the substituted
// key and exactly one taker branch: tomaNaoICMS when refCteAnu is filled, tomaICMS otherwise.
void TCTeW::WriteInfCteSub() {
  const morvCTe::TinfCTeSub& sub = CTe.infCTeSub;
  if (sub.chCte.empty()) return;
  Gerador.WriteGroup("infCteSub", "#340");
  // The written value keeps only the key's digits (OnlyDigits), while CheckAccessKey on the next
  // line receives the key exactly as stored.
  Gerador.WriteField(fkDigits, "#341", "chCte", 44, 44, 1, ZemoUtil::OnlyDigits(sub.chCte), "Chave do CTe");
  CheckAccessKey(sub.chCte, "#341", "chCte", kKeyCheckDescription);
  if (!sub.tomaNaoICMS.refCteAnu.empty()) {
    Gerador.WriteGroup("tomaNaoICMS", "#353");
    Gerador.WriteField(fkDigits, "#354", "refCteAnu", 44, 44, 1, ZemoUtil::OnlyDigits(sub.tomaNaoICMS.refCteAnu), "Chave do CTe");
    CheckAccessKey(sub.tomaNaoICMS.refCteAnu, "#354", "refCteAnu", kKeyCheckDescription);
    Gerador.WriteGroup("/tomaNaoICMS");
  } else {
    const morvCTe::TtomaICMS& toma = sub.tomaICMS;
    Gerador.WriteGroup("tomaICMS", "#342");
    // Inside tomaICMS the reference is chosen in a fixed order: refNFe when filled, then refNF
    // when its CNPJ is filled, else refCte. The refCte branch has no test of its own and runs
    // whenever the other two are empty.
    if (!toma.refNFe.empty()) {
      Gerador.WriteField(fkDigits, "#343", "refNFe", 44, 44, 1, ZemoUtil::OnlyDigits(toma.refNFe), "Chave do CTe");
      CheckAccessKey(toma.refNFe, "#343", "refNFe", kKeyCheckDescription);
    } else if (!toma.refNF.CNPJ.empty()) {
      // Whether refNF is written depends only on CNPJ being filled; the other refNF fields are
      // written as they stand.
      const morvCTe::TrefNF& nf = toma.refNF;
      Gerador.WriteGroup("refNF", "#344");
      Gerador.WriteCnpjField("#345", nf.CNPJ, 1058, true);
      Gerador.WriteField(fkString, "#346", "mod", 2, 2, 1, nf.modelo);
      Gerador.WriteField(fkInteger, "#347", "serie", 1, 3, 1, nf.serie);
      Gerador.WriteField(fkInteger, "#348", "subserie", 1, 3, 0, nf.subserie);
      Gerador.WriteField(fkInteger, "#349", "nro", 1, 6, 1, nf.nro);
      Gerador.WriteField(fkDecimal2, "#350", "valor", 1, 15, 1, nf.valor);
      Gerador.WriteField(fkDate, "#351", "dEmi", 10, 10, 1, nf.dEmi);
      Gerador.WriteGroup("/refNF");
    } else {
      Gerador.WriteField(fkDigits, "#352", "refCte", 44, 44, 1, ZemoUtil::OnlyDigits(toma.refCte), "Chave do CTe");
      CheckAccessKey(toma.refCte, "#352", "refCte", kKeyCheckDescription);
    }
    Gerador.WriteGroup("/tomaICMS");
  }
  Gerador.WriteGroup("/infCteSub");
}

void TCTeW::WriteInfCteComp() {
  // Only a complementary CT-e writes these groups. Each item of the collection gets its own
  // infCteComp, holding its key, its vPresComp values and its impComp taxes.
  if (CTe.Ide.tpCTe != tcComplemento) return;
  const morvCTe::TinfCTeCompCollection& items = CTe.InfCTeComp;
  for (int i = 0; i < items.Count(); ++i) {
    const morvCTe::TinfCTeCompCollectionItem& item = items[i];
    Gerador.WriteGroup("infCteComp", "#355");
    Gerador.WriteField(fkDigits, "#356", "chave", 44, 44, 1, ZemoUtil::OnlyDigits(item.Chave), "Chave do CTe");
    CheckAccessKey(item.Chave, "#356", "chave", kKeyCheckDescription);
    Gerador.WriteGroup("vPresComp", "#357");
    Gerador.WriteField(fkDecimal2, "#358", "vTPrest", 1, 15, 1, item.vPresComp.vTPrest, "Valor total da prestação do serviço");
    grupos::WriteComponents(*this, item.vPresComp.compComp, {"compComp", "#359", "#360", "#361"});
    Gerador.WriteGroup("/vPresComp");
    // The index i is passed rather than the item, because WriteImpComp and the ICMS writers read
    // CTe.InfCTeComp[item] again themselves.
    WriteImpComp(i);
    Gerador.WriteGroup("/infCteComp");
  }
  // The collection count goes to CheckOccurrences with "1" after the loop. This also happens when
  // the count is zero and no infCteComp was written.
  CheckOccurrences(items.Count(), "1", "#355", "infCteComp", "");
}

void TCTeW::WriteImpComp(int item) {
  // The item must be a valid index of CTe.InfCTeComp; it comes only from the loop in
  // WriteInfCteComp.
  const morvCTe::TImpComp& imp = CTe.InfCTeComp[item].impComp;
  Gerador.WriteGroup("impComp", "#362");
  WriteICMSComp(item);
  Gerador.WriteField(fkDecimal2, "#398", "vTotTrib", 1, 15, 0, imp.vTotTrib, grupos::TotalTaxesDescription);
  Gerador.WriteField(fkString, "#398", "infAdFisco", 1, 1000, 0, imp.InfAdFisco, "Informações adicionais de interesse do Fisco");
  Gerador.WriteGroup("/impComp");
}

void TCTeW::WriteICMSComp(int item) {
  using Writer = void (TCTeW::*)(int);
  // Indexed by grupos::TIcmsGroup.
  static constexpr Writer kWriters[] = {nullptr, &TCTeW::WriteICMSComp00, &TCTeW::WriteICMSComp20,
                                        &TCTeW::WriteICMSComp45, &TCTeW::WriteICMSComp60, &TCTeW::WriteICMSComp90,
                                        &TCTeW::WriteICMSCompOutraUF, &TCTeW::WriteICMSCompSN};
  // grupos::IcmsGroupOf maps the tax situation to a group, and that group, cast to int, indexes
  // kWriters, so the table's order must follow grupos::TIcmsGroup. A situation that maps to slot 0
  // finds no writer and gets an alert instead, and the ICMSComp group is still closed, empty.
  const TkivCSTIcms situation = CTe.InfCTeComp[item].impComp.ICMSComp.SituTrib;
  Gerador.WriteGroup("ICMSComp", "#363");
  if (const Writer writer = kWriters[static_cast<int>(grupos::IcmsGroupOf(situation))])
    (this->*writer)(item);
  else
    grupos::AlertUnsupportedIcms(*this, situation, "#363", "ICMSComp");
  Gerador.WriteGroup("/ICMSComp");
}

// Each variant writer passes its sub-record of the item's ICMSComp to the shared grupos writer
// along with ImpCompIcmsIds, the id set used for impComp.
void TCTeW::WriteICMSComp00(int item) {
  grupos::WriteIcms00(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMS00, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSComp20(int item) {
  grupos::WriteIcms20(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMS20, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSComp45(int item) {
  grupos::WriteIcms45(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMS45, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSComp60(int item) {
  grupos::WriteIcms60(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMS60, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSComp90(int item) {
  grupos::WriteIcms90(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMS90, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSCompOutraUF(int item) {
  grupos::WriteIcmsOutraUF(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMSOutraUF, grupos::ImpCompIcmsIds);
}
void TCTeW::WriteICMSCompSN(int item) {
  grupos::WriteIcmsSN(Gerador, CTe.InfCTeComp[item].impComp.ICMSComp.ICMSSN, grupos::ImpCompIcmsIds);
}

void TCTeW::WriteInfCteAnu() {
  // Only an annulment CT-e writes infCteAnu. Unlike infCteSub, no field decides whether the group
  // is written; tpCTe alone does, and the key and the date are written as they stand.
  if (CTe.Ide.tpCTe != tcAnulacao) return;
  const morvCTe::TInfCTeAnuEnt& anu = CTe.InfCTeAnuEnt;
  Gerador.WriteGroup("infCteAnu", "#399");
  Gerador.WriteField(fkDigits, "#400", "chCte", 44, 44, 1, ZemoUtil::OnlyDigits(anu.chCTe), "Chave do CTe");
  CheckAccessKey(anu.chCTe, "#400", "chCte", kKeyCheckDescription);
  Gerador.WriteField(fkDate, "#401", "dEmi", 10, 10, 1, anu.dEmi, "Data de emissão");
  Gerador.WriteGroup("/infCteAnu");
}

}  // namespace morvCTeW
