// TNFe: one NF-e in memory, a tree of groups whose fields bear the layout's tag names. The page
// reader fills it and the writer reads it; the model itself validates and converts nothing. It
// only derives the layout version and its attribute text.
//
// Every group is held by value and every repeated group is a TCollection of its item, so the
// whole tree exists from construction to destruction and a new collection item comes with its
// sub-groups. Assigning a collection copies its items, nested groups included, and never shares
// them with the given collection. Every field starts at zero unless stated otherwise.
#pragma once

#include <string>
#include <string_view>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/ConversaoNFe.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/Signature.h"
#include "nfe/NFeDet.h"
#include "nfe/NFeTotal.h"
#include "nfe/ProcNFe.h"

namespace kivNFe {

// What a foreign address carries instead of a Brazilian municipality and state.
inline constexpr int ForeignMunicipalityCode = 9999999;
inline constexpr std::string_view ForeignMunicipalityName = "EXTERIOR";
inline constexpr std::string_view ForeignStateCode = "EX";

// `value` formatted with a one-section mask of '0' (digit always shown) and '#' (digit shown
// when significant) placeholders, '.' before the decimals and ',' for thousands grouping; "."
// is the decimal separator and "," the thousands separator whatever the locale. Rounds half
// away from zero on the value's 15 significant digits.
std::string FormatFloatDot(std::string_view mask, double value);

// Id and layout version of the document.
class TInfNFe {
 public:
  std::string ID;  // "NFe" + the 44-digit access key once the writer has run

  // The stored version when it is above 0, 2.00 otherwise (0, negative or not a number).
  double Versao() const;
  // Stores the version as given; the reading rule above applies afterwards.
  void SetVersao(double value) { versao_ = value; }
  // The attribute text versao="N.NN" of the version read through Versao().
  std::string VersaoStr() const;

 private:
  double versao_ = 0;
};

// Referenced paper fiscal note, model 1.
class TRefNF {
 public:
  int cUF = 0;        // state code
  std::string AAMM;   // year and month of issue (YYMM)
  std::string CNPJ;   // issuer
  int modelo = 0;     // model
  int serie = 0;      // series
  int nNF = 0;        // number
};

// Referenced rural producer's note.
class TRefNFP {
 public:
  int cUF = 0;          // state code
  std::string AAMM;     // year and month of issue (YYMM)
  std::string CNPJCPF;  // issuer
  std::string IE;       // issuer's state registration
  std::string modelo;   // model (a text here)
  int serie = 0;        // series
  int nNF = 0;          // number
};

// Referenced fiscal-coupon (ECF) document.
class TRefECF {
 public:
  kivConversao::TkivECFModRef modelo{};  // ECF model
  std::string nECF;                      // ECF's sequential number
  std::string nCOO;                      // operation counter
};

// One referenced document; several kinds may be filled at once.
class TNFrefCollectionItem {
 public:
  std::string refNFe;  // access key of a referenced NF-e
  std::string refCTe;  // access key of a referenced CT-e
  TRefNF RefNF;        // referenced paper note, model 1
  TRefNFP RefNFP;      // referenced rural producer's note
  TRefECF RefECF;      // referenced fiscal coupon
};
using TNFrefCollection = TCollection<TNFrefCollectionItem>;

// Identification (ide).
class TIde {
 public:
  int cUF = 0;                                         // issuer's state code
  int cNF = 0;                                         // numeric code of the key (writer sets it)
  std::string natOp;                                   // nature of the operation
  kivConversao::TkivIndicadorPagamento indPag{};       // payment indicator
  int modelo = 0;                                      // 55 (NF-e) or 65 (consumer NF-e)
  int serie = 0;                                       // series
  int nNF = 0;                                         // document number
  TDateTime dEmi = 0;                                  // date (and time) of issue
  TDateTime dSaiEnt = 0;                               // date (and time) of exit or entry
  TDateTime hSaiEnt = 0;                               // time of exit or entry (below 3.00)
  kivConversao::TkivTipoNFe tpNF{};                    // entry or exit
  kivConversao::TkivDestinoOperacao idDest{};          // destination of the operation
  int cMunFG = 0;                                      // municipality of the taxable event
  TNFrefCollection NFref;                              // referenced documents
  kivConversao::TkivTipoImpressao tpImp{};             // printing format
  kivConversao::TkivTipoEmissao tpEmis{};              // emission form
  int cDV = 0;                                         // check digit of the key (set by the writer)
  kivConversao::TkivTipoAmbiente tpAmb{};              // production or homologation
  kivConversao::TkivFinalidadeNFe finNFe{};            // purpose of issue
  kivConversao::TkivConsumidorFinal indFinal{};        // final-consumer indicator
  kivConversao::TkivPresencaComprador indPres{};       // buyer-presence indicator
  kivConversao::TkivProcessoEmissao procEmi{};         // issuing process
  std::string verProc;                                 // version of the issuing process
  TDateTime dhCont = 0;                                // start of contingency
  std::string xJust;                                   // reason for contingency
};

// The address shape shared by the issuer and the recipient.
struct TEnderecoNFe {
  std::string xLgr;     // street
  std::string nro;      // number
  std::string xCpl;     // complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code
  std::string xMun;     // municipality name
  std::string UF;       // state abbreviation
  int CEP = 0;          // postal code
  int cPais = 0;        // country code
  std::string xPais;    // country name
  std::string fone;     // telephone
};

// Issuer's address.
class TenderEmit : public TEnderecoNFe {};

// Recipient's address.
class TenderDest : public TEnderecoNFe {};

// Issuer (emit).
class TEmit {
 public:
  std::string CNPJCPF;                                        // CNPJ or CPF
  std::string xNome;                                          // company name
  std::string xFant;                                          // trade name
  TenderEmit EnderEmit;                                       // address
  std::string IE;                                             // state registration or "ISENTO"
  std::string IEST;                                           // registration as tax substitute
  std::string IM;                                             // municipal registration
  std::string CNAE;                                           // economic-activity code
  kivConversao::TkivCRT CRT = kivConversao::crtRegimeNormal;  // tax regime
};

// Issue by a public agency (avulsa).
class TAvulsa {
 public:
  std::string CNPJ;     // agency
  std::string xOrgao;   // agency name
  std::string matr;     // agent's registration
  std::string xAgente;  // agent's name
  std::string fone;     // telephone
  std::string UF;       // state
  std::string nDAR;     // number of the collection document
  TDateTime dEmi = 0;   // date of issue of the collection document
  Currency vDAR;        // value of the collection document
  std::string repEmi;   // issuing tax office
  TDateTime dPag = 0;   // payment date
};

// Recipient (dest).
class TDest {
 public:
  std::string CNPJCPF;                        // CNPJ or CPF
  std::string idEstrangeiro;                  // foreign recipient's identification
  std::string xNome;                          // name
  TenderDest EnderDest;                       // address
  kivConversao::TkivindIEDest indIEDest{};    // state-registration indicator
  std::string IE;                             // state registration or "ISENTO"
  std::string ISUF;                           // SUFRAMA registration
  std::string IM;                             // municipal registration
  std::string Email;                          // e-mail address (tag email)
};

// Pick-up place (retirada).
class TRetirada {
 public:
  std::string CNPJCPF;  // CNPJ or CPF
  std::string xLgr;     // street
  std::string nro;      // number
  std::string xCpl;     // complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code
  std::string xMun;     // municipality name
  std::string UF;       // state
};

// Delivery place (entrega).
class TEntrega {
 public:
  std::string CNPJCPF;  // CNPJ or CPF
  std::string xLgr;     // street
  std::string nro;      // number
  std::string xCpl;     // complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code
  std::string xMun;     // municipality name
  std::string UF;       // state
};

// Person authorised to obtain the XML.
class TautXMLCollectionItem {
 public:
  std::string CNPJCPF;  // CNPJ or CPF
};
using TautXMLCollection = TCollection<TautXMLCollectionItem>;

// The document.
class TNFe {
 public:
  // An empty document whose two addresses are Brazilian ("BRASIL", 1058, "SEM NUMERO").
  TNFe();

  kivConversao::TkivSchema schema{};    // schema family (the writer keeps its own)
  TInfNFe infNFe;                       // Id and version
  TIde Ide;                             // identification
  TEmit Emit;                           // issuer
  TAvulsa Avulsa;                       // issue by a public agency
  TDest Dest;                           // recipient
  TRetirada Retirada;                   // pick-up place
  TEntrega Entrega;                     // delivery place
  TautXMLCollection autXML;             // persons authorised to obtain the XML
  TDetCollection Det;                   // items
  TTotal Total;                         // totals
  TTransp Transp;                       // transport
  TCobr Cobr;                           // billing
  TpagCollection pag;                   // payments
  TInfAdic InfAdic;                     // additional information
  TExporta exporta;                     // export
  TCompra compra;                       // purchase
  TCana cana;                           // sugar-cane supply
  kivSignature::TSignature signature;   // XML-Signature element
  kivProcNFe::TProcNFe procNFe;         // processing protocol
};

}  // namespace kivNFe
