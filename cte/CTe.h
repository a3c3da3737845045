// The CT-e of layout "1.04" in memory: a tree of groups named after the layout's tags. The root
// owns every group by value, so no group is ever absent; the model checks and formats nothing.
#pragma once

#include <string_view>

#include "cte/CTeGroups.h"
#include "cte/CTeNorm.h"
#include "cte/ProcCTe.h"
#include "foundation/Conversao.h"
#include "foundation/Signature.h"

namespace morvCTe {

// Placeholders the writer puts in an address outside the country.
inline constexpr int ForeignMunicipalityCode = 9999999;
inline constexpr std::string_view ForeignMunicipalityName = "EXTERIOR";
inline constexpr std::string_view ForeignStateCode = "EX";

// The root. The groups the layout nests inside infCTeNorm (cargo, insurance, the modals,
// dangerous goods, new vehicles, billing, substitution) are kept here; the writer places them.
class TCTe {
 public:
  kivConversao::TkivSchema schema{};         // schema variant (TsPL005c)
  TInfCTe infCTe;                            // Id of the document
  TIde Ide;                                  // identification
  TCompl Compl;                              // complementary data
  TEmit Emit;                                // issuer
  TRem Rem;                                  // sender with its documents
  TExped Exped;                              // shipper
  TReceb Receb;                              // receiver
  TDest Dest;                                // recipient
  TvPrest vPrest;                            // service values
  TImp Imp;                                  // taxes
  TInfCTeNorm infCTeNorm;                    // containers and prior documents
  TInfCarga infCarga;                        // cargo
  TInfSegCollection infSeg;                  // insurance list
  TRodo Rodo;                                // road modal
  Taereo Aereo;                              // air modal
  Taquav Aquav;                              // waterway modal
  Tferrov Ferrov;                            // railway modal
  Tduto duto;                                // pipeline modal
  TperiCollection peri;                      // dangerous goods
  TveicNovosCollection veicNovos;            // new vehicles carried
  TCobr cobr;                                // billing
  TinfCTeSub infCTeSub;                      // substitution data
  TinfCTeCompCollection InfCTeComp;          // complemented CT-e list
  TInfCTeAnuEnt InfCTeAnuEnt;                // annulment data
  morvProcCTe::TProcCTe procCTe;             // authorisation protocol
  kivSignature::TSignature signature;        // XML-Signature element
};

}  // namespace morvCTe
