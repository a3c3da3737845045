// The taxpayer-register reply, its "infCons" group with one record per taxpayer (namespace
// morvRetConsCad).
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/DateTime.h"
#include "foundation/Leitor.h"
#include "services/MessageHelpers.h"

namespace morvRetConsCad {

// One taxpayer record.
class TInfCadCollectionItem {
 public:
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;
  int CNAE = 0;
  TDateTime dIniAtiv = 0;
  TDateTime dUltSit = 0;
  TDateTime dBaixa = 0;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};
using TInfCadCollection = TCollection<TInfCadCollectionItem>;

class TRetConsCad {
 public:
  kivLeitor::TLeitor Leitor{ZemoServiceMessages::kReplyTagCase};  // the caller puts the reply into Leitor.Arquivo
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  TDateTime dhCons = 0;
  int cUF = 0;
  TInfCadCollection InfCad;  // assigning copies the items

  // Reads "infCons": the query's fields (searched in the whole group, records included) and one
  // record per "infCad", each appended to InfCad; one empty record is appended when none was
  // read. False when the group is absent or a value fails to convert.
  bool ReadXml();
};

}  // namespace morvRetConsCad
