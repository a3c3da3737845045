// NF-e items: the product or service of each item with its detail groups (import declarations,
// export, vehicle, medicine, weapon, fuel) and its taxes. Included by nfe/NFe.h.
//
// Every group is held by value and every repeated group is a TCollection of its item, so a new
// item comes with all its sub-groups and empty collections, and copying a collection copies
// every nested group and collection with it. Every field starts at zero (empty text, 0, the
// zero date, the first value of its enumeration).
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/ConversaoNFe.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"

namespace kivNFe {

// NVE code of a product.
class TNVECollectionItem {
 public:
  std::string NVE;  // NVE code
};
using TNVECollection = TCollection<TNVECollectionItem>;

// One addition of an import declaration.
class TAdiCollectionItem {
 public:
  int nAdicao = 0;            // number of the addition
  int nSeqAdic = 0;           // sequence number of the item within the addition
  std::string cFabricante;    // foreign manufacturer's code
  Currency vDescDI;           // discount of the item within the addition
  std::string nDraw;          // drawback act number
};
using TAdiCollection = TCollection<TAdiCollectionItem>;

// One import declaration (DI) with its additions.
class TDICollectionItem {
 public:
  std::string nDi;                                         // declaration number (tag nDI)
  TDateTime dDi = 0;                                       // declaration date (tag dDI)
  std::string xLocDesemb;                                  // place of customs clearance
  std::string UFDesemb;                                    // state of customs clearance
  TDateTime dDesemb = 0;                                   // date of customs clearance
  kivConversao::TkivTipoViaTransp tpViaTransp{};           // international transport route
  Currency vAFRMM;                                         // merchant-marine freight surcharge
  kivConversao::TkivTipoIntermedio tpIntermedio{};         // form of the import
  std::string CNPJ;                                        // purchaser or orderer
  std::string UFTerceiro;                                  // state of the purchaser or orderer
  std::string cExportador;                                 // exporter's code
  TAdiCollection adi;                                      // additions
};
using TDICollection = TCollection<TDICollectionItem>;

// Export detail of an item.
class TdetExportCollectionItem {
 public:
  std::string nDraw;  // drawback number
  std::string nRE;    // export registration
  std::string chNFe;  // access key of the export NF-e
  Currency qExport;   // quantity actually exported
};
using TdetExportCollection = TCollection<TdetExportCollectionItem>;

// New-vehicle details of a product.
class TveicProd {
 public:
  kivConversao::TkivTipoOperacao tpOP{};         // kind of operation
  std::string chassi;                            // chassis
  std::string cCor;                              // maker's colour code
  std::string xCor;                              // colour description
  std::string pot;                               // power
  std::string Cilin;                             // cylinder capacity
  std::string pesoL;                             // net weight
  std::string pesoB;                             // gross weight
  std::string nSerie;                            // serial number
  std::string tpComb;                            // fuel code (written as it stands)
  std::string nMotor;                            // engine number
  std::string CMT;                               // maximum traction capacity
  std::string dist;                              // distance between axles
  int anoMod = 0;                                // model year
  int anoFab = 0;                                // manufacturing year
  std::string tpPint;                            // paint kind
  int tpVeic = 0;                                // vehicle kind
  int espVeic = 0;                               // vehicle species
  std::string VIN;                               // VIN condition
  kivConversao::TkivCondicaoVeiculo condVeic{};  // vehicle condition
  std::string cMod;                              // model code
  std::string cCorDENATRAN;                      // DENATRAN colour code
  int lota = 0;                                  // passenger capacity
  int tpRest = 0;                                // restriction

  // "NN - NAME" for a fuel code 1 to 18 (read as an integer, unreadable text counting as 0);
  // tpComb itself for any other code.
  std::string CombDescricao() const;
};

// One medicine batch.
class TmedCollectionItem {
 public:
  std::string nLote;  // batch number
  Currency qLote;     // quantity in the batch
  TDateTime dFab = 0; // manufacturing date
  TDateTime dVal = 0; // expiry date
  Currency vPMC;      // maximum consumer price
};
using TmedCollection = TCollection<TmedCollectionItem>;

// One firearm.
class TarmaCollectionItem {
 public:
  kivConversao::TkivTipoArma tpArma{};  // permitted or restricted use
  std::string nSerie;                   // serial number
  std::string nCano;                    // barrel number
  std::string descr;                    // description
};
using TarmaCollection = TCollection<TarmaCollectionItem>;

// CIDE of a fuel.
class TCIDE {
 public:
  Currency qBCProd;    // taxable quantity
  Currency vAliqProd;  // rate per unit
  Currency vCIDE;      // CIDE value
};

// ICMS of a fuel (layouts below 2.00).
class TICMSComb {
 public:
  Currency vBCICMS;    // ICMS base
  Currency vICMS;      // ICMS value
  Currency vBCICMSST;  // ICMS-ST base
  Currency vICMSST;    // ICMS-ST value
};

// Interstate ICMS of a fuel (layouts below 2.00).
class TICMSInter {
 public:
  Currency vBCICMSSTDest;  // ICMS-ST base of the destination state
  Currency vICMSSTDest;    // ICMS-ST value of the destination state
};

// ICMS of the consuming state of a fuel (layouts below 2.00).
class TICMSCons {
 public:
  Currency vBCICMSSTCons;  // ICMS-ST base of the consuming state
  Currency vICMSSTCons;    // ICMS-ST value of the consuming state
  std::string UFcons;      // consuming state
};

// Fuel details of a product.
class TComb {
 public:
  int cProdANP = 0;      // ANP product code
  Currency pMixGN;       // natural-gas mix percentage
  std::string CODIF;     // CODIF authorisation code
  Currency qTemp;        // quantity at ambient temperature
  std::string UFcons;    // consuming state
  TCIDE CIDE;            // CIDE
  TICMSComb ICMS;        // ICMS of the fuel
  TICMSInter ICMSInter;  // interstate ICMS
  TICMSCons ICMSCons;    // ICMS of the consuming state
};

// Product or service of an item.
class TProd {
 public:
  std::string cProd;                                // product code
  int nItem = 0;                                    // item number (the det attribute nItem)
  std::string cEAN;                                 // bar code
  std::string xProd;                                // description
  std::string NCM;                                  // NCM code
  TNVECollection NVE;                               // NVE codes
  std::string EXTIPI;                               // EX_TIPI
  std::string CFOP;                                 // operation code, stored as given
  std::string uCom;                                 // commercial unit
  Currency qCom;                                    // commercial quantity
  // Unit values carry up to ten decimals in the layout, beyond what Currency holds exactly.
  double vUnCom = 0;                                // commercial unit value
  Currency vProd;                                   // gross total value
  std::string cEANTrib;                             // taxable-unit bar code
  std::string uTrib;                                // taxable unit
  Currency qTrib;                                   // taxable quantity
  double vUnTrib = 0;                               // taxable unit value
  Currency vFrete;                                  // freight
  Currency vSeg;                                    // insurance
  Currency vDesc;                                   // discount
  Currency vOutro;                                  // other charges
  kivConversao::TkivIndicadorTotal IndTot{};        // whether the item adds to the total (indTot)
  TDICollection DI;                                 // import declarations
  std::string xPed;                                 // purchase order
  int nItemPed = 0;                                 // item of the purchase order
  TdetExportCollection detExport;                   // export details
  TveicProd veicProd;                               // new-vehicle details
  TmedCollection med;                               // medicine batches
  TarmaCollection arma;                             // firearms
  TComb comb;                                       // fuel
  std::string nRECOPI;                              // RECOPI number
  std::string nFCI;                                 // FCI control number
};

// ICMS of an item, every situation's fields side by side.
class TICMS {
 public:
  kivConversao::TkivOrigemMercadoria orig{};            // origin of the goods
  kivConversao::TkivCSTIcms CST{};                      // tax situation
  kivConversao::TkivCSOSNIcms CSOSN{};                  // simple-regime situation
  kivConversao::TkivDeterminacaoBaseIcms modBC{};       // how the base is set
  Currency pRedBC;                                      // base reduction percentage
  Currency vBC;                                         // base
  Currency pICMS;                                       // rate
  Currency vICMS;                                       // value
  kivConversao::TkivDeterminacaoBaseIcmsST modBCST{};   // how the ST base is set
  Currency pMVAST;                                      // added-value margin of ST
  Currency pRedBCST;                                    // ST base reduction percentage
  Currency vBCST;                                       // ST base
  Currency pICMSST;                                     // ST rate
  Currency vICMSST;                                     // ST value
  std::string UFST;                                     // state owing the ST
  Currency pBCOp;                                       // own-operation base percentage
  Currency vBCSTRet;                                    // ST base withheld earlier
  Currency vICMSSTRet;                                  // ST withheld earlier
  kivConversao::TkivMotivoDesoneracaoICMS motDesICMS{}; // reason for relief
  Currency pCredSN;                                     // simple-regime credit rate
  Currency vCredICMSSN;                                 // simple-regime credit
  Currency vBCSTDest;                                   // ST base of the destination state
  Currency vICMSSTDest;                                 // ST of the destination state
  Currency vICMSDeson;                                  // ICMS relieved
  Currency vICMSOp;                                     // ICMS of the operation
  Currency pDif;                                        // deferral percentage
  Currency vICMSDif;                                    // ICMS deferred
};

// IPI of an item.
class TIPI {
 public:
  std::string clEnq;                 // framework class for cigarettes and drinks
  std::string CNPJProd;              // producer
  std::string cSelo;                 // control-seal code
  int qSelo = 0;                     // control-seal quantity
  std::string cEnq;                  // legal-framework code
  kivConversao::TkivCstIpi CST{};    // tax situation
  Currency vBC;                      // base
  Currency qUnid;                    // quantity in the standard unit
  Currency vUnid;                    // value per unit
  Currency pIPI;                     // rate
  Currency vIPI;                     // value
};

// Import tax of an item.
class TII {
 public:
  Currency vBc;       // base (written as vBC)
  Currency vDespAdu;  // customs expenses
  Currency vII;       // import tax
  Currency vIOF;      // IOF
};

// PIS of an item.
class TPIS {
 public:
  kivConversao::TkivCstPis CST{};  // tax situation
  Currency vBC;                    // base
  Currency pPIS;                   // rate
  Currency vPIS;                   // value
  Currency qBCProd;                // quantity sold
  Currency vAliqProd;              // rate per unit
};

// PIS by tax substitution of an item.
class TPISST {
 public:
  Currency vBc;        // base
  Currency pPis;       // rate
  Currency qBCProd;    // quantity sold
  Currency vAliqProd;  // rate per unit
  Currency vPIS;       // value
};

// COFINS of an item.
class TCOFINS {
 public:
  kivConversao::TkivCstCofins CST{};  // tax situation
  Currency vBC;                       // base
  Currency pCOFINS;                   // rate
  Currency vCOFINS;                   // value
  Currency vBCProd;                   // base by quantity
  Currency vAliqProd;                 // rate per unit
  Currency qBCProd;                   // quantity sold
};

// COFINS by tax substitution of an item.
class TCOFINSST {
 public:
  Currency vBC;        // base
  Currency pCOFINS;    // rate
  Currency qBCProd;    // quantity sold
  Currency vAliqProd;  // rate per unit
  Currency vCOFINS;    // value
};

// ISSQN of a service item.
class TISSQN {
 public:
  Currency vBC;                                      // base
  Currency vAliq;                                    // rate
  Currency vISSQN;                                   // value
  int cMunFG = 0;                                    // municipality of the taxable event
  std::string cListServ;                             // service-list item
  kivConversao::TkivISSQNcSitTrib cSitTrib{};        // tax situation (layouts below 3.10)
  Currency vDeducao;                                 // deduction
  Currency vOutro;                                   // other retentions
  Currency vDescIncond;                              // unconditional discount
  Currency vDescCond;                                // conditional discount
  kivConversao::TkivindISSRet indISSRet{};           // whether ISS is withheld
  Currency vISSRet;                                  // ISS withheld
  kivConversao::TkivindISS indISS{};                 // ISS enforceability
  std::string cServico;                              // municipal service code
  int cMun = 0;                                      // municipality of incidence
  int cPais = 0;                                     // country where the service is rendered
  std::string nProcesso;                             // suspension process number
  kivConversao::TkivindIncentivo indIncentivo{};     // tax incentive
};

// Taxes of an item.
class TImposto {
 public:
  Currency vTotTrib;   // approximate total of taxes
  TICMS ICMS;          // ICMS
  TIPI IPI;            // IPI
  TII II;              // import tax
  TPIS PIS;            // PIS
  TPISST PISST;        // PIS by substitution
  TCOFINS COFINS;      // COFINS
  TCOFINSST COFINSST;  // COFINS by substitution
  TISSQN ISSQN;        // ISSQN
};

// One item of the document.
class TDetCollectionItem {
 public:
  TProd Prod;              // product or service
  TImposto Imposto;        // taxes
  Currency pDevol;         // percentage of goods returned
  Currency vIPIDevol;      // IPI returned
  std::string infAdProd;   // additional product information
};
using TDetCollection = TCollection<TDetCollectionItem>;

}  // namespace kivNFe
