// Shapes that several CT-e group writers share: repeated groups with their occurrence limit,
// pick-up and delivery places, value components and the ICMS group family. Internal to the
// writer's sources (namespace morvCTeW::grupos).
#pragma once

#include <string>
#include <string_view>

#include "cte/CTeW.h"

namespace morvCTeW::grupos {

// ---- Repeated groups ----

// A repeated group: its tag, the id of each item's group, and the limit alert. An empty limit
// means the layout sets none; an empty limit id means the item's id.
struct TRepeated {
  std::string_view tag;
  std::string_view id;
  std::string_view limit;
  std::string_view description = {};
  std::string_view limitId = {};
};

// Every item as its own group, opened with `opening(item)`, filled by `body(item)`; then one
// alert when the items are more than the limit. All items are written whatever their number.
template <class Items, class Opening, class Body>
void WriteRepeatedWith(TCTeW& w, const Items& items, const TRepeated& r, Opening opening, Body body) {
  const std::string closing = "/" + std::string(r.tag);
  for (const auto& item : items) {
    w.Gerador.WriteGroup(opening(item), r.id);
    body(item);
    w.Gerador.WriteGroup(closing);
  }
  if (!r.limit.empty())
    w.CheckOccurrences(items.Count(), r.limit, r.limitId.empty() ? r.id : r.limitId, r.tag, r.description);
}

// As WriteRepeatedWith, every item opened with the plain tag.
template <class Items, class Body>
void WriteRepeated(TCTeW& w, const Items& items, const TRepeated& r, Body body) {
  WriteRepeatedWith(w, items, r, [&r](const auto&) { return r.tag; }, body);
}

// ---- Parties ----

// A pick-up or delivery place: its tag and the ids of its group and fields.
struct TLocalIds {
  std::string_view group, groupId, CNPJ, CPF, xNome, xLgr, nro, xCpl, xBairro, cMun, xMun, UF;
};
// The place's group, written when its number or its name is given.
void WriteLocal(TCTeW& w, const morvCTe::TLocal& place, const TLocalIds& ids);

// ---- Value components ----

// The ids of a value component ("Comp" of the service, "compComp" of a complement).
struct TComponentIds {
  std::string_view tag, groupId, xNome, vComp;
};
// One group per component that has a name and a value; the others are left out.
template <class Components>
void WriteComponents(TCTeW& w, const Components& components, const TComponentIds& ids) {
  using kivGerador::fkDecimal2;
  using kivGerador::fkString;
  for (const auto& c : components) {
    if (c.xNome.empty() || c.vComp == Currency()) continue;
    w.Gerador.WriteGroup(ids.tag, ids.groupId);
    w.Gerador.WriteField(fkString, ids.xNome, "xNome", 1, 15, 1, c.xNome, "Nome do Componente");
    w.Gerador.WriteField(fkDecimal2, ids.vComp, "vComp", 1, 15, 1, c.vComp, "Valor do Componente");
    w.Gerador.WriteGroup("/" + std::string(ids.tag));
  }
}

// ---- ICMS group family ----

// The layout ids of the seven ICMS groups; the service's taxes and a complement's taxes write
// the same groups under different ids.
struct TIcmsIds {
  struct { std::string_view group, CST, vBC, pICMS, vICMS; } ICMS00;
  struct { std::string_view group, CST, pRedBC, vBC, pICMS, vICMS; } ICMS20;
  struct { std::string_view group, CST; } ICMS45;
  struct { std::string_view group, CST, vBCSTRet, vICMSSTRet, pICMSSTRet, vCred; } ICMS60;
  struct { std::string_view group, CST, pRedBC, vBC, pICMS, vICMS, vCred; } ICMS90;
  struct { std::string_view group, CST, pRedBCOutraUF, vBCOutraUF, pICMSOutraUF, vICMSOutraUF; } ICMSOutraUF;
  struct { std::string_view group, indSN; } ICMSSN;
};
extern const TIcmsIds ImpIcmsIds;      // inside "ICMS" of the service's taxes
extern const TIcmsIds ImpCompIcmsIds;  // inside "ICMSComp" of a complement

// The group a tax situation is written in; None for a situation the layout has no group for.
enum class TIcmsGroup { None, ICMS00, ICMS20, ICMS45, ICMS60, ICMS90, ICMSOutraUF, ICMSSN };
TIcmsGroup IcmsGroupOf(kivConversao::TkivCSTIcms situation);
// The alert of a situation without a group, on the enclosing group's id and tag: left silent,
// the document would carry an empty ICMS group and still be reported valid.
void AlertUnsupportedIcms(TCTeW& w, kivConversao::TkivCSTIcms situation, std::string_view id, std::string_view tag);

void WriteIcms00(kivGerador::TGerador& g, const morvCTe::TCST00& v, const TIcmsIds& ids);
void WriteIcms20(kivGerador::TGerador& g, const morvCTe::TCST20& v, const TIcmsIds& ids);
void WriteIcms45(kivGerador::TGerador& g, const morvCTe::TCST45& v, const TIcmsIds& ids);
void WriteIcms60(kivGerador::TGerador& g, const morvCTe::TCST60& v, const TIcmsIds& ids);
void WriteIcms90(kivGerador::TGerador& g, const morvCTe::TCST90& v, const TIcmsIds& ids);
void WriteIcmsOutraUF(kivGerador::TGerador& g, const morvCTe::TICMSOutraUF& v, const TIcmsIds& ids);
void WriteIcmsSN(kivGerador::TGerador& g, const morvCTe::TICMSSN& v, const TIcmsIds& ids);

// The description of the approximate total of taxes, in the service's and a complement's taxes.
inline constexpr std::string_view TotalTaxesDescription = "Valor aproximado total dos tributos";

}  // namespace morvCTeW::grupos
