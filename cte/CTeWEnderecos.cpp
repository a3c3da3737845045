// The address groups of the CT-e parties and of the other railway, with the municipality names
// optionally taken from the per-state list files.
#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/MunicipalityList.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace morvCTeW {

using kivGerador::fkInteger;
using kivGerador::fkString;

// One address group of the layout: its tag, its id and the ids of its fields. An empty field id
// means the group has no such field.
struct TCTeW::TAddressLayout {
  std::string_view group;
  std::string_view groupId;
  std::string_view xLgr, nro, xCpl, xBairro, cMun, xMun, CEP, UF, cPais, xPais, fone;
  int xLgrMaximum;   // the issuer's street is shorter
  int nroOccurs;     // number and district are optional for the railway only
  int xBairroOccurs;
};

// The address as the model holds it, whichever group it comes from.
struct TCTeW::TAddressValues {
  std::string_view xLgr, nro, xCpl, xBairro;
  int cMun;
  std::string_view xMun;
  int CEP;
  std::string_view UF;
  int cPais;
  std::string_view xPais, fone;
};

namespace {

// The issuer and the other railway have no country field: their addresses are in the country.
constexpr int kBrazil = 1058;

}  // namespace

// The country adjustment runs before anything is written, so the cMun, xMun and UF that are
// written and checked are the adjusted ones, while cPais, xPais and fone come straight from `v`.
// For cPais 1058, or 0, the model's state, code and name pass through; for another positive code
// all three become the morvCTe placeholders.
void TCTeW::WriteAddress(const TAddressLayout& l, const TAddressValues& v) {
  std::string uf;
  std::string xMun;
  int cMun = 0;
  AdjustAddressForCountry(uf, xMun, cMun, v.cPais, v.UF, v.xMun, v.cMun);

  Gerador.WriteGroup(l.group, l.groupId);
  Gerador.WriteField(fkString, l.xLgr, "xLgr", 1, l.xLgrMaximum, 1, v.xLgr, "Logradouro");
  // Every group shares the 1 to 60 length; only the occurrence varies: 1 makes it required, and
  // enderFerro's 0 makes it optional.
  Gerador.WriteField(fkString, l.nro, "nro", 1, 60, l.nroOccurs, AddressNumber(v.nro), "Número");
  Gerador.WriteField(fkString, l.xCpl, "xCpl", 1, 60, 0, v.xCpl, "Complemento (Endereço)");
  Gerador.WriteField(fkString, l.xBairro, "xBairro", 1, 60, l.xBairroOccurs, v.xBairro, "Bairro");
  Gerador.WriteField(fkInteger, l.cMun, "cMun", 7, 7, 1, cMun, "Código do Município");
  // The check is given the code as written, so a foreign address checks the placeholder code, not
  // the model's code.
  CheckMunicipality(cMun, l.cMun, "cMun", "Código do Município");
  Gerador.WriteField(fkString, l.xMun, "xMun", 1, 60, 1, xMun, "Nome do Município");
  Gerador.WriteField(fkInteger, l.CEP, "CEP", 8, 8, 0, v.CEP, "CEP");
  Gerador.WriteField(fkString, l.UF, "UF", 2, 2, 1, uf, "Sigla da UF");
  CheckUF(uf, l.UF, "UF", "Sigla da UF");
  // Only the five full addresses have country ids; the issuer and the railway get none, so the
  // kBrazil passed for them only steers the country adjustment and is never written.
  if (!l.cPais.empty()) Gerador.WriteField(fkInteger, l.cPais, "cPais", 4, 4, 0, v.cPais, "Código do País");
  if (!l.xPais.empty()) Gerador.WriteField(fkString, l.xPais, "xPais", 1, 60, 0, v.xPais, "Nome do País");
  // Only the issuer's layout has a phone id; the phone goes through OnlyDigits before the 7 to 12
  // length applies.
  if (!l.fone.empty()) Gerador.WriteField(fkString, l.fone, "fone", 7, 12, 0, ZemoUtil::OnlyDigits(v.fone), "Telefone");
  // The closing is built from the group tag, e.g. "enderToma" gives "/enderToma", so the opening
  // and closing cannot disagree.
  Gerador.WriteGroup("/" + std::string(l.group));
}

// The five full addresses share one model shape and differ only in their tag and ids.
template <class Address>
TCTeW::TAddressValues TCTeW::FullAddress(const Address& a) {
  // The phone is left empty because no group built from this shape has a phone id to write it
  // under.
  return {a.xLgr, a.nro, a.xCpl, a.xBairro, a.cMun, a.xMun, a.CEP, a.UF, a.cPais, a.xPais, {}};
}

void TCTeW::WriteEnderToma() {
  // The ids follow the field order xLgr through xPais; the empty phone id and the trailing 255, 1,
  // 1 give a 255-character street with number and district required.
  static constexpr TAddressLayout layout{"enderToma", "#045", "#046", "#047", "#048", "#049", "#050", "#051",
                                         "#052", "#053", "#054", "#055", "", 255, 1, 1};
  WriteAddress(layout, FullAddress(CTe.Ide.toma4.enderToma));
}

void TCTeW::WriteEnderEmit() {
  // The issuer's ids skip both country fields, take #111 for the phone, and cap the street at 60
  // characters.
  static constexpr TAddressLayout layout{"enderEmit", "#102", "#103", "#104", "#105", "#106", "#107", "#108",
                                         "#109", "#110", "", "", "#111", 60, 1, 1};
  const morvCTe::TEnderEmit& a = CTe.Emit.enderEmit;
  WriteAddress(layout, {a.xLgr, a.nro, a.xCpl, a.xBairro, a.cMun, a.xMun, a.CEP, a.UF, kBrazil, {}, a.fone});
}

void TCTeW::WriteEnderReme() {
  static constexpr TAddressLayout layout{"enderReme", "#119", "#120", "#121", "#122", "#123", "#124", "#125",
                                         "#126", "#127", "#128", "#129", "", 255, 1, 1};
  WriteAddress(layout, FullAddress(CTe.Rem.enderReme));
}

void TCTeW::WriteEnderExped() {
  static constexpr TAddressLayout layout{"enderExped", "#173", "#174", "#175", "#176", "#177", "#178", "#179",
                                         "#180", "#181", "#182", "#183", "", 255, 1, 1};
  WriteAddress(layout, FullAddress(CTe.Exped.enderExped));
}

void TCTeW::WriteEnderReceb() {
  static constexpr TAddressLayout layout{"enderReceb", "#191", "#192", "#193", "#194", "#195", "#196", "#197",
                                         "#198", "#199", "#200", "#201", "", 255, 1, 1};
  WriteAddress(layout, FullAddress(CTe.Receb.enderReceb));
}

void TCTeW::WriteEnderDest() {
  static constexpr TAddressLayout layout{"enderDest", "#210", "#211", "#212", "#213", "#214", "#215", "#216",
                                         "#217", "#218", "#219", "#220", "", 255, 1, 1};
  WriteAddress(layout, FullAddress(CTe.Dest.enderDest));
}

void TCTeW::WriteEnderFerro() {
  // The two zeros make the number and district optional; the empty country and phone ids keep
  // those fields out of this group.
  static constexpr TAddressLayout layout{"enderFerro", "#14", "#15", "#16", "#17", "#18", "#19", "#20",
                                         "#21", "#22", "", "", "", 255, 0, 0};
  const morvCTe::TEnderFerro& a = CTe.Ferrov.ferroEnv.EnderFerro;
  WriteAddress(layout, {a.xLgr, a.nro, a.xCpl, a.xBairro, a.cMun, a.xMun, a.CEP, a.UF, kBrazil, {}, {}});
}

void TCTeW::AdjustAddressForCountry(std::string& outState, std::string& outMunicipalityName,
                                    int& outMunicipalityCode, int countryCode, std::string_view state,
                                    std::string_view municipalityName, int municipalityCode) {
  // All three outputs switch together, so a foreign address never mixes a placeholder code with a
  // real state or name.
  const bool foreign = IsForeignCountry(countryCode);
  outMunicipalityCode = foreign ? morvCTe::ForeignMunicipalityCode : municipalityCode;
  outMunicipalityName = foreign ? morvCTe::ForeignMunicipalityName : municipalityName;
  outState = foreign ? morvCTe::ForeignStateCode : state;
  // The lookup gets the adjusted state and code; a foreign address carries the placeholder code,
  // which the lookup skips, so its placeholder name stands.
  outMunicipalityName = LookupMunicipalityName(outMunicipalityName, outState, outMunicipalityCode);
}

std::string TCTeW::LookupMunicipalityName(std::string_view municipalityName, std::string_view state,
                                          int municipalityCode) {
  std::string result;
  // Without the option, or for the placeholder code, the list file is never opened.
  if (Opcoes.NormatizarMunicipios && municipalityCode != morvCTe::ForeignMunicipalityCode)
    result = kivAuxiliar::MunicipalityNameFromListFile(Opcoes.PathArquivoMunicipios, state, municipalityCode);
  // An empty lookup result keeps the given name, so a code missing from the list file still writes
  // the model's name.
  return result.empty() ? std::string(municipalityName) : result;
}

}  // namespace morvCTeW
