// NF-e groups after the items: totals, transport, billing, payments, additional information,
// export, purchase and sugar-cane supply. Included by nfe/NFe.h.
//
// Held by value like the items: a collection copy copies every nested group, and every field
// starts at zero.
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/ConversaoNFe.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"

namespace kivNFe {

// ICMS totals of the document.
class TICMSTot {
 public:
  Currency vBC;         // ICMS base
  Currency vICMS;       // ICMS
  Currency vICMSDeson;  // ICMS relieved
  Currency vBCST;       // ICMS-ST base
  Currency vST;         // ICMS-ST
  Currency vProd;       // products and services
  Currency vFrete;      // freight
  Currency vSeg;        // insurance
  Currency vDesc;       // discount
  Currency vII;         // import tax
  Currency vIPI;        // IPI
  Currency vPIS;        // PIS
  Currency vCOFINS;     // COFINS
  Currency vOutro;      // other charges
  Currency vNF;         // document total
  Currency vTotTrib;    // approximate total of taxes
};

// ISSQN totals of the document.
class TISSQNtot {
 public:
  Currency vServ;                                // services not subject to ICMS
  Currency vBC;                                  // ISS base
  Currency vISS;                                 // ISS
  Currency vPIS;                                 // PIS on services
  Currency vCOFINS;                              // COFINS on services
  TDateTime dCompet = 0;                         // date the service was rendered
  Currency vDeducao;                             // deduction
  Currency vOutro;                               // other retentions
  Currency vDescIncond;                          // unconditional discount
  Currency vDescCond;                            // conditional discount
  Currency vISSRet;                              // ISS withheld
  kivConversao::TkivRegTribISSQN cRegTrib{};     // special tax regime
};

// Taxes withheld.
class TretTrib {
 public:
  Currency vRetPIS;     // PIS withheld
  Currency vRetCOFINS;  // COFINS withheld
  Currency vRetCSLL;    // CSLL withheld
  Currency vBCIRRF;     // IRRF base
  Currency vIRRF;       // IRRF withheld
  Currency vBCRetPrev;  // social-security base
  Currency vRetPrev;    // social security withheld
};

// Totals of the document.
class TTotal {
 public:
  TICMSTot ICMSTot;    // ICMS totals
  TISSQNtot ISSQNtot;  // ISSQN totals
  TretTrib retTrib;    // taxes withheld
};

// Carrier.
class TTransporta {
 public:
  std::string CNPJCPF;  // CNPJ or CPF
  std::string xNome;    // name
  std::string IE;       // state registration
  std::string xEnder;   // full address
  std::string xMun;     // municipality name
  std::string UF;       // state
};

// ICMS withheld on transport.
class TretTransp {
 public:
  Currency vServ;       // service value
  Currency vBCRet;      // base of the withholding
  Currency pICMSRet;    // rate of the withholding
  Currency vICMSRet;    // ICMS withheld
  std::string CFOP;     // operation code
  int cMunFG = 0;       // municipality of the taxable event
};

// Transport vehicle.
class TveicTransp {
 public:
  std::string placa;  // plate
  std::string UF;     // state
  std::string RNTC;   // national carrier registration
};

// Trailer.
class TreboqueCollectionItem {
 public:
  std::string placa;  // plate
  std::string UF;     // state
  std::string RNTC;   // national carrier registration
};
using TreboqueCollection = TCollection<TreboqueCollectionItem>;

// Seal of a volume.
class TLacresCollectionItem {
 public:
  std::string nLacre;  // seal number
};
using TLacresCollection = TCollection<TLacresCollectionItem>;

// Transported volume with its seals.
class TVolCollectionItem {
 public:
  int qVol = 0;              // quantity
  std::string esp;           // species
  std::string marca;         // brand
  std::string nVol;          // numbering
  Currency pesoL;            // net weight
  Currency pesoB;            // gross weight
  TLacresCollection Lacres;  // seals
};
using TVolCollection = TCollection<TVolCollectionItem>;

// Transport.
class TTransp {
 public:
  kivConversao::TkivModalidadeFrete modFrete{};  // freight mode
  TTransporta Transporta;                        // carrier
  TretTransp retTransp;                          // ICMS withheld on transport
  TveicTransp veicTransp;                        // vehicle
  TVolCollection Vol;                            // volumes
  TreboqueCollection Reboque;                    // trailers
  std::string vagao;                             // wagon
  std::string balsa;                             // ferry
};

// Invoice.
class TFat {
 public:
  std::string nFat;  // invoice number
  Currency vOrig;    // original value
  Currency vDesc;    // discount
  Currency vLiq;     // net value
};

// Instalment.
class TDupCollectionItem {
 public:
  std::string nDup;     // instalment number
  TDateTime dVenc = 0;  // due date
  Currency vDup;        // value
};
using TDupCollection = TCollection<TDupCollectionItem>;

// Billing.
class TCobr {
 public:
  TFat Fat;            // invoice
  TDupCollection Dup;  // instalments
};

// One payment.
class TpagCollectionItem {
 public:
  kivConversao::TkivFormaPagamento tPag{};   // payment method
  Currency vPag;                             // amount
  std::string CNPJ;                          // card operator
  kivConversao::TkivBandeiraCartao tBand{};  // card brand
  std::string cAut;                          // authorisation number
};
using TpagCollection = TCollection<TpagCollectionItem>;

// Free-use field for the taxpayer.
class TobsContCollectionItem {
 public:
  std::string xCampo;  // field name
  std::string xTexto;  // field content
};
using TobsContCollection = TCollection<TobsContCollectionItem>;

// Free-use field for the tax authority.
class TobsFiscoCollectionItem {
 public:
  std::string xCampo;  // field name
  std::string xTexto;  // field content
};
using TobsFiscoCollection = TCollection<TobsFiscoCollectionItem>;

// Referenced legal process.
class TprocRefCollectionItem {
 public:
  std::string nProc;                               // process number
  kivConversao::TkivIndicadorProcesso indProc{};   // origin of the process
};
using TprocRefCollection = TCollection<TprocRefCollectionItem>;

// Additional information.
class TInfAdic {
 public:
  std::string infAdFisco;        // information of interest to the tax authority
  std::string infCpl;            // complementary information
  TobsContCollection obsCont;    // taxpayer's free fields
  TobsFiscoCollection obsFisco;  // tax authority's free fields
  TprocRefCollection procRef;    // referenced processes
};

// Export.
class TExporta {
 public:
  std::string UFembarq;      // state of shipment (layouts below 3.10)
  std::string xLocEmbarq;    // place of shipment (layouts below 3.10)
  std::string UFSaidaPais;   // state of exit from the country (layout 3.10 on)
  std::string xLocExporta;   // place of export (layout 3.10 on)
  std::string xLocDespacho;  // place of dispatch (layout 3.10 on)
};

// Purchase.
class TCompra {
 public:
  std::string xNEmp;  // purchase commitment note
  std::string xPed;   // order
  std::string xCont;  // contract
};

// Daily supply of sugar cane.
class TForDiaCollectionItem {
 public:
  int dia = 0;    // day
  Currency qtde;  // quantity
};
using TForDiaCollection = TCollection<TForDiaCollectionItem>;

// Deduction from the sugar-cane supply.
class TDeducCollectionItem {
 public:
  std::string xDed;  // description
  Currency vDed;     // value
};
using TDeducCollection = TCollection<TDeducCollectionItem>;

// Sugar-cane supply.
class TCana {
 public:
  std::string safra;         // harvest
  std::string ref;           // reference month and year
  TForDiaCollection fordia;  // daily supplies
  // Quantities carry up to ten decimals in the layout, beyond what Currency holds exactly.
  double qTotMes = 0;        // total of the month
  double qTotAnt = 0;        // total before
  double qTotGer = 0;        // grand total
  TDeducCollection deduc;    // deductions
  Currency vFor;             // value of the supplies
  Currency vTotDed;          // total of the deductions
  Currency vLiqFor;          // net value of the supplies
};

}  // namespace kivNFe
