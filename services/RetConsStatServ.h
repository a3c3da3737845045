// The service-status reply "retConsStatServCte" (namespace morvRetConsStatServ).
#pragma once

#include <string>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetConsStatServ {

class TRetConsStatServ {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  int tMed = 0;             // the authority's average processing time
  TDateTime dhRetorno = 0;  // expected return of the service
  std::string xObs;

  // Reads "retConsStatServCte"; false when absent or a value fails to convert.
  bool ReadXml();
};

}  // namespace morvRetConsStatServ
