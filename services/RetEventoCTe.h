// The event reply (namespace morvRetEventoCTe): the echoed event, when the text holds one, and
// the result of every event the authority answered.
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"
#include "services/EventoCTe.h"

namespace morvRetEventoCTe {

using morvEventoCTe::TInfEvento;
using morvEventoCTe::TRetInfEvento;

// One result of the reply.
class TRetInfEventoCollectionItem {
 public:
  TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TCollection<TRetInfEventoCollectionItem>;

class TRetEventoCTe {
 public:
  int idLote = 0;               // held for the user
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  kivConversao::TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // held for the user
  std::string verAplic;         // held for the user
  int cOrgao = 0;               // held for the user
  int cStat = 0;                // held for the user
  std::string xMotivo;          // held for the user
  TInfEvento InfEvento;         // the echoed event ("eventoCTe"), with its detail and corrections
  TRetInfEventoCollection retEvento;  // the results, in reply order
  std::string XML;              // set by the user

  // Reads Leitor.Arquivo: the echoed event when there is one, then every "infEvento" of the
  // first of "retEnvEvento", "retEventoCTe", "retEvento" found, each appended to retEvento (one
  // empty result when there is none; corrections are appended too). True when a result group
  // was found; false when none was, or when a value failed to convert, the values read until
  // then kept.
  bool ReadXml();
};

// The event replies a situation-query reply lists, one per "procEventoCTe".
class TRetEventoCTeCollectionItem {
 public:
  TRetEventoCTe RetEventoCTe;
};
using TRetEventoCTeCollection = TCollection<TRetEventoCTeCollectionItem>;

}  // namespace morvRetEventoCTe
