// Reading an event reply: the echoed request first, then the results.
#include "services/RetEventoCTe.h"

#include <array>
#include <string_view>

#include "foundation/Exceptions.h"
#include "services/MessageHelpers.h"

namespace morvRetEventoCTe {

using namespace kivConversao;
using kivGerador::fkDecimal2;
using kivLeitor::ToCurrency;

namespace {

// The result groups an authority may answer with, in the order they are looked for.
constexpr std::array<std::string_view, 3> kResultGroups = {"retEnvEvento", "retEventoCTe", "retEvento"};

using ZemoServiceMessages::ReadDateTime;
using ZemoServiceMessages::ReadEnvironment;
using ZemoServiceMessages::ReadInteger;
using ZemoServiceMessages::ReadText;

// Fills the echoed request's event from the group Leitor holds. It then reads the detail only when
// a level-3 "detEvento" exists; without one it returns early and leaves detEvento as it was.
void ReadEchoedEvent(kivLeitor::TLeitor& leitor, TInfEvento& event) {
  bool ok = false;
  event.Id = leitor.ReadAttribute("Id=");
  event.cOrgao = ReadInteger(leitor, "cOrgao");
  event.tpAmb = ReadEnvironment(leitor);
  event.CNPJ = ReadText(leitor, "CNPJ");
  event.chCTe = ReadText(leitor, "chCTe");
  event.dhEvento = ReadDateTime(leitor, "dhEvento");
  event.tpEventoCodigo = ReadText(leitor, "tpEvento");
  event.tpEvento = morvEventoCTe::EventTypeOfCode(event.tpEventoCodigo);
  event.nSeqEvento = ReadInteger(leitor, "nSeqEvento");
  // After this extract the reads below look in "detEvento", not in the event around it.
  if (leitor.ExtractGroup(3, "detEvento").empty()) return;
  morvEventoCTe::TDetEvento& detail = event.detEvento;
  // versaoEvento is an attribute of "detEvento", so it can only be read once that group is
  // current.
  event.versaoEvento = leitor.ReadAttribute("versaoEvento");
  detail.descEvento = ReadText(leitor, "descEvento");
  detail.nProt = ReadText(leitor, "nProt");
  detail.xJust = ReadText(leitor, "xJust");
  // The amounts are read as two-decimal fields and converted with ToCurrency.
  detail.vICMS = ToCurrency(leitor.ReadField(fkDecimal2, "vICMS"));
  detail.vTPrest = ToCurrency(leitor.ReadField(fkDecimal2, "vTPrest"));
  detail.vCarga = ToCurrency(leitor.ReadField(fkDecimal2, "vCarga"));
  detail.toma = CodeToServiceTaker(ok, ReadText(leitor, "toma"));
  detail.UF = ReadText(leitor, "UF");
  detail.CNPJCPF = leitor.ReadCnpjCpf();
  detail.IE = ReadText(leitor, "IE");
  detail.modal = CodeToTransportMode(ok, ReadText(leitor, "modal"));
  detail.UFIni = ReadText(leitor, "UFIni");
  detail.UFFim = ReadText(leitor, "UFFim");
  // Each "infCorrecao" at level 4 is numbered from 1, and the loop ends at the first one missing.
  // Items are appended after any already in infCorrecao.
  for (int n = 1; !leitor.ExtractGroup(4, "infCorrecao", "", n).empty(); ++n) {
    // Each correction fills the item it adds, so a second read never rewrites earlier ones.
    morvEventoCTe::TInfCorrecaoCollectionItem& item = detail.infCorrecao.Add();
    item.grupoAlterado = ReadText(leitor, "grupoAlterado");
    item.campoAlterado = ReadText(leitor, "campoAlterado");
    item.valorAlterado = ReadText(leitor, "valorAlterado");
    item.nroItemAlterado = ReadInteger(leitor, "nroItemAlterado");
  }
}

// Copies one result "infEvento" into result: first the group's raw text into XML, then its fields.
// The leitor is const, so nothing here changes which group is current.
void ReadResult(const kivLeitor::TLeitor& leitor, TRetInfEvento& result) {
  result.XML = leitor.Grupo;
  result.Id = leitor.ReadAttribute("Id");
  result.tpAmb = ReadEnvironment(leitor);
  result.verAplic = ReadText(leitor, "verAplic");
  result.cOrgao = ReadInteger(leitor, "cOrgao");
  result.cStat = ReadInteger(leitor, "cStat");
  result.xMotivo = ReadText(leitor, "xMotivo");
  result.chCTe = ReadText(leitor, "chCTe");
  result.tpEventoCodigo = ReadText(leitor, "tpEvento");
  result.tpEvento = morvEventoCTe::EventTypeOfCode(result.tpEventoCodigo);
  result.xEvento = ReadText(leitor, "xEvento");
  result.nSeqEvento = ReadInteger(leitor, "nSeqEvento");
  result.dhRegEvento = ReadDateTime(leitor, "dhRegEvento");
  result.nProt = ReadText(leitor, "nProt");
}

}  // namespace

bool TRetEventoCTe::ReadXml() {
  try {
    // The echoed event is optional. It is read only when both "eventoCTe" and its level-2
    // "infEvento" exist, and its absence does not fail the read.
    if (!Leitor.ExtractGroup(1, "eventoCTe").empty() && !Leitor.ExtractGroup(2, "infEvento").empty())
      ReadEchoedEvent(Leitor, InfEvento);
    bool found = false;
    // Order matters: the first of the three groups found becomes current and the rest are not
    // tried. For example, a text holding both "retEnvEvento" and "retEvento" is read from
    // "retEnvEvento".
    for (std::string_view group : kResultGroups)
      if (!Leitor.ExtractGroup(1, group).empty()) {
        found = true;
        break;
      }
    if (!found) return false;
    int results = 0;
    // Every level-2 "infEvento" of the chosen group gets a new item, and results counts them so
    // the next step can tell when none was read.
    for (int n = 1; !Leitor.ExtractGroup(2, "infEvento", "", n).empty(); ++n, ++results)
      ReadResult(Leitor, retEvento.Add().RetInfEvento);
    // With no result read, one default item is appended, so retEvento gains an entry even then.
    if (results == 0) retEvento.Add();
    return true;
  } catch (const std::exception&) {
    // A value that does not convert ends the read; what was read before it stays.
    return false;
  }
}

}  // namespace morvRetEventoCTe
