// The CT-e groups of identification, complement, parties, service values and taxes. Groups hold
// their sub-groups by value and their repeated groups as owned collections, so a group is never
// absent and copying one copies everything under it. The model checks and formats nothing: codes,
// sizes and layout ids belong to the writer.
#pragma once

#include <string>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"

namespace morvCTe {

using kivConversao::TkivCSTIcms;
using kivConversao::TkivProcessoEmissao;
using kivConversao::TkivTipoAmbiente;
using kivConversao::TkivTipoEmissao;
using kivConversao::TkivTipoImpressao;
using kivConversao::TmorvFormaPagamento;
using kivConversao::TmorvModal;
using kivConversao::TmorvModeloNF;
using kivConversao::TmorvRetira;
using kivConversao::TmorvTipoCTe;
using kivConversao::TmorvTipoDataPeriodo;
using kivConversao::TmorvTipoDocumento;
using kivConversao::TmorvTipoHorarioIntervalo;
using kivConversao::TmorvTipoServico;
using kivConversao::TmorvTomador;

// ---- Document Id ----

class TInfCTe {
 public:
  std::string ID;  // Id attribute of infCte: "CTe" followed by the 44-digit access key
};

// ---- Addresses ----

// The ten address fields shared by the taker, sender, shipper, receiver and recipient.
struct TEnderecoCompleto {
  std::string xLgr;     // street
  std::string nro;      // street number
  std::string xCpl;     // address complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code (7-digit national code)
  std::string xMun;     // municipality name
  int CEP = 0;          // postal code (8 digits)
  std::string UF;       // state abbreviation
  int cPais = 0;        // country code (1058 for Brazil)
  std::string xPais;    // country name
};

class TEnderToma : public TEnderecoCompleto {};
class TEnderReme : public TEnderecoCompleto {};
class TEnderExped : public TEnderecoCompleto {};
class TEnderReceb : public TEnderecoCompleto {};
class TEnderDest : public TEnderecoCompleto {};

class TEnderEmit {
 public:
  std::string xLgr;     // street
  std::string nro;      // street number
  std::string xCpl;     // address complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code (7-digit national code)
  std::string xMun;     // municipality name
  int CEP = 0;          // postal code (8 digits)
  std::string UF;       // state abbreviation
  std::string fone;     // telephone
};

// A pick-up or delivery place other than the party's own address.
struct TLocal {
  std::string CNPJCPF;  // tax number of the place's company or person
  std::string xNome;    // name
  std::string xLgr;     // street
  std::string nro;      // street number
  std::string xCpl;     // address complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code (7-digit national code)
  std::string xMun;     // municipality name
  std::string UF;       // state abbreviation
};

class TLocRet : public TLocal {};  // pick-up place of a paper invoice
class TLocEnt : public TLocal {};  // delivery place

// ---- Identification ----

class TToma03 {
 public:
  TmorvTomador Toma{};  // which party takes the service
};

class TToma4 {
 public:
  TmorvTomador toma{};    // taker kind (tmOutros for another party)
  std::string CNPJCPF;    // company (14 digits) or person (11 digits) tax number
  std::string IE;         // state registration ("ISENTO" when exempt)
  std::string xNome;      // name
  std::string xFant;      // trade name
  std::string fone;       // telephone
  TEnderToma enderToma;   // taker's address
  std::string email;      // e-mail address
};

class TIde {
 public:
  int cUF = 0;                          // numeric code of the issuer's state
  int cCT = 0;                          // numeric code that forms part of the access key
  int CFOP = 0;                         // fiscal operation code
  std::string natOp;                    // nature of the operation
  TmorvFormaPagamento forPag{};         // payment form
  std::string modelo;                   // document model ("57"), tag mod
  int serie = 0;                        // series
  int nCT = 0;                          // CT-e number
  TDateTime dhEmi = 0;                  // issue date and time
  TkivTipoImpressao tpImp{};            // print format of the DACTE
  TkivTipoEmissao tpEmis{};             // emission form
  int cDV = 0;                          // check digit of the access key
  TkivTipoAmbiente tpAmb{};             // environment
  TmorvTipoCTe tpCTe{};                 // normal, complement, annulment or substitute
  TkivProcessoEmissao procEmi{};        // emission process
  std::string verProc;                  // version of the issuing application
  std::string refCTe;                   // access key of the referenced CT-e
  int cMunEnv = 0;                      // municipality code where the CT-e is issued
  std::string xMunEnv;                  // its name
  std::string UFEnv;                    // its state
  TmorvModal modal{};                   // transport mode; selects the modal group
  TmorvTipoServico tpServ{};            // service type
  int cMunIni = 0;                      // municipality code where the service starts
  std::string xMunIni;                  // its name
  std::string UFIni;                    // its state
  int cMunFim = 0;                      // municipality code where the service ends
  std::string xMunFim;                  // its name
  std::string UFFim;                    // its state
  TmorvRetira retira{};                 // whether the receiver collects at the branch
  std::string xDetRetira;               // details of the collection
  TToma03 toma03;                       // service taker that is one of the parties
  TToma4 toma4;                         // service taker that is another party
  TDateTime dhCont = 0;                 // date and time of entry into contingency
  std::string xJust;                    // justification of the contingency
};

// ---- Complement ----

class TPassCollectionItem {
 public:
  std::string xPass;  // passage point
};
using TPassCollection = TCollection<TPassCollectionItem>;

class TFluxo {
 public:
  std::string xOrig;     // origin of the flow
  TPassCollection pass;  // passage points
  std::string xDest;     // destination of the flow
  std::string xRota;     // route
};

class TSemData {
 public:
  TmorvTipoDataPeriodo tpPer{};  // date kind
};

class TComData {
 public:
  TmorvTipoDataPeriodo tpPer{};  // date kind
  TDateTime dProg = 0;           // scheduled date
};

class TNoPeriodo {
 public:
  TmorvTipoDataPeriodo tpPer{};  // date kind
  TDateTime dIni = 0;            // first date
  TDateTime dFim = 0;            // last date
};

class TSemHora {
 public:
  TmorvTipoHorarioIntervalo tpHor{};  // time kind
};

class TComHora {
 public:
  TmorvTipoHorarioIntervalo tpHor{};  // time kind
  TDateTime hProg = 0;                // scheduled time (date part unused)
};

class TNoInter {
 public:
  TmorvTipoHorarioIntervalo tpHor{};  // time kind
  TDateTime hIni = 0;                 // first time (date part unused)
  TDateTime hFim = 0;                 // last time (date part unused)
};

// Delivery schedule. TipoData and TipoHora tell the writer which date and time group to write;
// all six groups exist whatever the choice.
class TEntrega {
 public:
  TmorvTipoDataPeriodo TipoData{};       // which date group the delivery carries
  TmorvTipoHorarioIntervalo TipoHora{};  // which time group the delivery carries
  TSemData semData;                      // without a date
  TComData comData;                      // on, by or from a date
  TNoPeriodo noPeriodo;                  // within a period
  TSemHora semHora;                      // without a time
  TComHora comHora;                      // at, by or from a time
  TNoInter noInter;                      // within a time interval
};

class TObsContCollectionItem {
 public:
  std::string xCampo;  // field name (written as an attribute)
  std::string xTexto;  // text
};
using TObsContCollection = TCollection<TObsContCollectionItem>;

class TObsFiscoCollectionItem {
 public:
  std::string xCampo;  // field name (written as an attribute)
  std::string xTexto;  // text
};
using TObsFiscoCollection = TCollection<TObsFiscoCollectionItem>;

class TCompl {
 public:
  std::string xCaracAd;          // additional characteristic of the transport
  std::string xCaracSer;         // additional characteristic of the service
  std::string xEmi;              // employee who issued the CT-e
  TFluxo fluxo;                  // flow of the cargo
  TEntrega Entrega;              // delivery schedule
  std::string origCalc;          // origin municipality for the freight calculation
  std::string destCalc;          // destination municipality for the freight calculation
  std::string xObs;              // general observations
  TObsContCollection ObsCont;    // taxpayer observations
  TObsFiscoCollection ObsFisco;  // observations for the tax authority
};

// ---- Parties ----

class TEmit {
 public:
  std::string CNPJ;      // company tax number (14 digits)
  std::string IE;        // state registration ("ISENTO" when exempt)
  std::string xNome;     // name
  std::string xFant;     // trade name
  TEnderEmit enderEmit;  // issuer's address
};

class TInfNFCollectionItem {
 public:
  std::string nRoma;       // packing-list number
  std::string nPed;        // order number
  TmorvModeloNF modelo{};  // invoice model, tag mod
  std::string serie;       // series
  std::string nDoc;        // invoice number
  TDateTime dEmi = 0;      // issue date
  Currency vBC;            // ICMS base
  Currency vICMS;          // ICMS amount
  Currency vBCST;          // ICMS ST base
  Currency vST;            // ICMS ST amount
  Currency vProd;          // products total
  Currency vNF;            // invoice total
  int nCFOP = 0;           // predominant fiscal operation code
  Currency nPeso;          // weight
  std::string PIN;         // SUFRAMA registration
  TLocRet locRet;          // pick-up place when other than the sender
};
using TInfNFCollection = TCollection<TInfNFCollectionItem>;

class TInfNFECollectionItem {
 public:
  std::string chave;  // 44-digit NF-e access key
  std::string PIN;    // SUFRAMA registration
};
using TInfNFECollection = TCollection<TInfNFECollectionItem>;

class TInfOutrosCollectionItem {
 public:
  TmorvTipoDocumento tpDoc{};  // document kind
  std::string descOutros;      // description
  std::string nDoc;            // number
  TDateTime dEmi = 0;          // issue date
  Currency vDocFisc;           // document value
};
using TInfOutrosCollection = TCollection<TInfOutrosCollectionItem>;

class TRem {
 public:
  std::string CNPJCPF;             // company (14 digits) or person (11 digits) tax number
  std::string IE;                  // state registration ("ISENTO" when exempt)
  std::string xNome;               // name
  std::string xFant;               // trade name
  std::string fone;                // telephone
  TEnderReme enderReme;            // sender's address
  std::string email;               // e-mail address
  TInfNFCollection infNF;          // paper invoices carried
  TInfNFECollection infNFe;        // electronic invoices carried
  TInfOutrosCollection infOutros;  // other documents carried
};

class TExped {
 public:
  std::string CNPJCPF;     // company (14 digits) or person (11 digits) tax number
  std::string IE;          // state registration ("ISENTO" when exempt)
  std::string xNome;       // name
  std::string fone;        // telephone
  TEnderExped enderExped;  // shipper's address
  std::string email;       // e-mail address
};

class TReceb {
 public:
  std::string CNPJCPF;     // company (14 digits) or person (11 digits) tax number
  std::string IE;          // state registration ("ISENTO" when exempt)
  std::string xNome;       // name
  std::string fone;        // telephone
  TEnderReceb enderReceb;  // receiver's address
  std::string email;       // e-mail address
};

class TDest {
 public:
  std::string CNPJCPF;   // company (14 digits) or person (11 digits) tax number
  std::string IE;        // state registration ("ISENTO" when exempt)
  std::string xNome;     // name
  std::string fone;      // telephone
  std::string ISUF;      // SUFRAMA registration
  TEnderDest enderDest;  // recipient's address
  std::string email;     // e-mail address
  TLocEnt locEnt;        // delivery place when other than the recipient
};

// ---- Service values ----

class TCompCollectionItem {
 public:
  std::string xNome;  // component name
  Currency vComp;     // component value
};
using TCompCollection = TCollection<TCompCollectionItem>;

class TvPrest {
 public:
  Currency vTPrest;      // total value of the service
  Currency vRec;         // amount receivable
  TCompCollection comp;  // value components
};

// ---- Taxes ----

class TCST00 {
 public:
  TkivCSTIcms CST{};  // tax situation
  Currency vBC;       // tax base
  Currency pICMS;     // rate, percent
  Currency vICMS;     // amount
};

class TCST20 {
 public:
  TkivCSTIcms CST{};  // tax situation
  Currency pRedBC;    // base reduction, percent
  Currency vBC;       // tax base
  Currency pICMS;     // rate, percent
  Currency vICMS;     // amount
};

class TCST45 {
 public:
  TkivCSTIcms CST{};  // tax situation (exempt, not taxed or deferred)
};

class TCST60 {
 public:
  TkivCSTIcms CST{};    // tax situation
  Currency vBCSTRet;    // base of the tax retained
  Currency vICMSSTRet;  // tax retained
  Currency pICMSSTRet;  // rate of the tax retained
  Currency vCred;       // granted or presumed credit
};

class TCST90 {
 public:
  TkivCSTIcms CST{};  // tax situation
  Currency pRedBC;    // base reduction, percent
  Currency vBC;       // tax base
  Currency pICMS;     // rate, percent
  Currency vICMS;     // amount
  Currency vCred;     // granted or presumed credit
};

class TICMSOutraUF {
 public:
  TkivCSTIcms CST{};       // tax situation
  Currency pRedBCOutraUF;  // base reduction, percent, for the tax due to another state
  Currency vBCOutraUF;     // tax base
  Currency pICMSOutraUF;   // rate, percent
  Currency vICMSOutraUF;   // amount
};

class TICMSSN {
 public:
  int indSN = 0;  // simple-regime indicator
};

// The ICMS groups of a CT-e; the writer picks the one to write by SituTrib, the others stay.
// CST 80 and 81 have no group of their own here: no part of the system reads or writes them.
class TICMS {
 public:
  TkivCSTIcms SituTrib{};    // tax situation that selects the group written
  TCST00 ICMS00;             // normal taxation
  TCST20 ICMS20;             // taxation with base reduction
  TCST45 ICMS45;             // exempt, not taxed or deferred (CST 40, 41, 51)
  TCST60 ICMS60;             // tax charged before by substitution
  TCST90 ICMS90;             // other situations
  TICMSOutraUF ICMSOutraUF;  // ICMS due to another state
  TICMSSN ICMSSN;            // issuer in the simple national regime
};

class TImp {
 public:
  TICMS ICMS;              // ICMS groups
  std::string infAdFisco;  // additional information for the tax authority
  Currency vTotTrib;       // approximate total of taxes
};

}  // namespace morvCTe
