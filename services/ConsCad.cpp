/*
 * Writes the ConsCad query into Gerador: the root at version 2.00, then infCons with the fixed
 * service CONS-CAD, the state and at most one identification, and returns true only when no alert
 * was raised.
 */
#include "services/ConsCad.h"

#include "foundation/Rtl.h"
#include "nfe/NFeW.h"
#include "services/MessageHelpers.h"

namespace morvConsCad {

using kivGerador::fkString;

namespace {
constexpr int kBrazil = 1058;
bool Filled(const std::string& text) { return !rtl::Trim(text).empty(); }
}  // namespace

bool TConsCad::GenerateXml() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.WriteGroup(ZemoServiceMessages::RootGroup("ConsCad", kivNFeW::NFeNamespace, "2.00"));
  Gerador.WriteGroup("infCons");
  Gerador.WriteField(fkString, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
  Gerador.WriteField(fkString, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
  // IE wins over CNPJ, and CNPJ over CPF; a value of blanks alone counts as unfilled, so the next
  // one is tried.
  if (Filled(IE))
    Gerador.WriteField(fkString, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
  else if (Filled(CNPJ))
    Gerador.WriteCnpjCpfField("GP07", "GP08", CNPJ, kBrazil);
  else if (Filled(CPF))
    Gerador.WriteCnpjCpfField("GP07", "GP08", CPF, kBrazil);
  Gerador.WriteGroup("/infCons");
  Gerador.WriteGroup("/ConsCad");
  return Gerador.ListaDeAlertas.Count() == 0;
}

}  // namespace morvConsCad
