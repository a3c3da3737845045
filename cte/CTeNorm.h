// The CT-e groups of the normal and substitute document (containers, prior documents, cargo,
// insurance, the five modals, dangerous goods, new vehicles, billing, substitution) and of the
// complementary and annulment documents. Every group exists in every document; the type and
// modal of the identification tell the writer which of them to write.
#pragma once

#include <string>

#include "cte/CTeGroups.h"

namespace morvCTe {

using kivConversao::TmorvDirecao;
using kivConversao::TmorvLotacao;
using kivConversao::TmorvProp;
using kivConversao::TmorvRspSeg;
using kivConversao::TmorvTipoCarroceria;
using kivConversao::TmorvTipoDocumentoAnterior;
using kivConversao::TmorvTipoNavegacao;
using kivConversao::TmorvTipoPropriedade;
using kivConversao::TmorvTipoRodado;
using kivConversao::TmorvTipoTrafego;
using kivConversao::TmorvTipoVeiculo;
using kivConversao::TmorvTrafegoMutuo;
using kivConversao::UnidMed;

// ---- Containers and prior documents of a normal CT-e ----

class TlacContQtCollectionItem {
 public:
  std::string nLacre;  // seal number
};
using TlacContQtCollection = TCollection<TlacContQtCollectionItem>;

class TInfcontQtCollectionItem {
 public:
  std::string nCont;               // container number
  TlacContQtCollection lacContQt;  // seals of the container
  TDateTime dPrev = 0;             // expected delivery date
};
using TInfcontQtCollection = TCollection<TInfcontQtCollectionItem>;

class TidDocAntPapCollectionItem {
 public:
  TmorvTipoDocumentoAnterior tpDoc{};  // document kind
  std::string serie;                   // series
  std::string subser;                  // sub-series
  int nDoc = 0;                        // document number
  TDateTime dEmi = 0;                  // issue date
};
using TidDocAntPapCollection = TCollection<TidDocAntPapCollectionItem>;

class TidDocAntEleCollectionItem {
 public:
  std::string chave;  // 44-digit access key of the prior CT-e
};
using TidDocAntEleCollection = TCollection<TidDocAntEleCollectionItem>;

class TidDocAntCollectionItem {
 public:
  TidDocAntPapCollection idDocAntPap;  // paper documents
  TidDocAntEleCollection idDocAntEle;  // electronic documents
};
using TidDocAntCollection = TCollection<TidDocAntCollectionItem>;

class TemiDocAntCollectionItem {
 public:
  std::string CNPJCPF;           // tax number of the issuer of the prior documents
  std::string IE;                // its state registration
  std::string UF;                // its state
  std::string xNome;             // its name
  TidDocAntCollection idDocAnt;  // identification groups of its documents
};
using TemiDocAntCollection = TCollection<TemiDocAntCollectionItem>;

class TInfCTeNorm {
 public:
  TInfcontQtCollection contQt;     // containers
  TemiDocAntCollection emiDocAnt;  // issuers of prior transport documents
};

// ---- Cargo and insurance ----

class TInfQCollectionItem {
 public:
  UnidMed cUnid{};    // unit of measure
  std::string tpMed;  // kind of measure (free text)
  Currency qCarga;    // quantity
};
using TInfQCollection = TCollection<TInfQCollectionItem>;

class TInfCarga {
 public:
  Currency vCarga;       // total value of the goods
  std::string proPred;   // predominant product
  std::string xOutCat;   // other characteristics of the cargo
  TInfQCollection infQ;  // quantities of the cargo
};

class TInfSegCollectionItem {
 public:
  TmorvRspSeg respSeg{};  // who is responsible for the insurance
  std::string xSeg;       // insurer's name
  std::string nApol;      // policy number
  std::string nAver;      // endorsement number
  Currency vCarga;        // value of the goods for the endorsement
};
using TInfSegCollection = TCollection<TInfSegCollectionItem>;

// ---- Road modal ----

class TEmiOCC {
 public:
  std::string CNPJ;  // issuer's company tax number
  std::string cInt;  // issuer's internal code
  std::string IE;    // state registration
  std::string UF;    // state
  std::string fone;  // telephone
};

class TOccCollectionItem {
 public:
  std::string serie;   // series of the order
  int nOcc = 0;        // order number
  TDateTime dEmi = 0;  // issue date
  TEmiOCC EmiOCC;      // issuer of the order
};
using TOccCollection = TCollection<TOccCollectionItem>;

class TValePedCollectionItem {
 public:
  std::string CNPJForn;  // supplier's company tax number
  std::string nCompra;   // purchase number
  std::string CNPJPg;    // payer's company tax number
};
using TValePedCollection = TCollection<TValePedCollectionItem>;

class Tprop {
 public:
  std::string CNPJCPF;  // owner's tax number
  std::string RNTRC;    // owner's road-carrier registration
  std::string xNome;    // owner's name
  std::string IE;       // state registration
  std::string UF;       // state
  TmorvProp tpProp{};   // owner kind
};

class TVeicCollectionItem {
 public:
  std::string cInt;              // internal code of the vehicle
  std::string RENAVAM;           // vehicle registration number
  std::string placa;             // licence plate
  int tara = 0;                  // tare weight
  int capKG = 0;                 // capacity in kilograms
  int capM3 = 0;                 // capacity in cubic metres
  TmorvTipoPropriedade tpProp{};  // own vehicle or another owner's
  TmorvTipoVeiculo tpVeic{};     // traction unit or trailer
  TmorvTipoRodado tpRod{};       // wheelset type
  TmorvTipoCarroceria tpCar{};   // body type
  std::string UF;                // state of registration
  Tprop Prop;                    // owner, when the vehicle belongs to another
};
using TVeicCollection = TCollection<TVeicCollectionItem>;

class TLacresCollectionItem {
 public:
  std::string nLacre;  // seal number
};
using TLacresCollection = TCollection<TLacresCollectionItem>;

class TMotoCollectionItem {
 public:
  std::string xNome;  // driver's name
  std::string CPF;    // driver's person tax number (11 digits)
};
using TMotoCollection = TCollection<TMotoCollectionItem>;

class TRodo {
 public:
  std::string RNTRC;           // national road-carrier registration
  TDateTime dPrev = 0;         // expected delivery date
  TmorvLotacao Lota{};         // full-load indicator
  std::string CIOT;            // transport-operation code
  TOccCollection Occ;          // collection orders
  TValePedCollection valePed;  // toll vouchers
  TVeicCollection veic;        // vehicles
  TLacresCollection Lacres;    // seals (tag lacRodo)
  TMotoCollection moto;        // drivers
};

// ---- Air modal ----

class Ttarifa {
 public:
  std::string CL;    // tariff class
  std::string cTar;  // tariff code
  Currency vTar;     // tariff value
};

class TnatCarga {
 public:
  std::string xDime;  // dimensions
  int cInfManu = 0;   // handling-information code
  std::string cIMP;   // special-cargo code
};

class Taereo {
 public:
  int nMinu = 0;        // number of the waybill form
  std::string nOCA;     // operational number of the air waybill
  TDateTime dPrev = 0;  // expected delivery date
  std::string xLAgEmi;  // issuing agent
  std::string IdT;      // identification
  Ttarifa tarifa;       // tariff
  TnatCarga natCarga;   // nature of the cargo
};

// ---- Waterway modal ----

class TbalsaCollectionItem {
 public:
  std::string xBalsa;  // barge identification
};
using TbalsaCollection = TCollection<TbalsaCollectionItem>;

class TLacreCollectionItem {
 public:
  std::string nLacre;  // seal number
};
using TLacreCollection = TCollection<TLacreCollectionItem>;

class TinfNFContCollectionItem {
 public:
  std::string serie;  // series
  std::string nDoc;   // invoice number
  Currency unidRat;   // apportioned quantity
};
using TinfNFContCollection = TCollection<TinfNFContCollectionItem>;

class TinfNFeContCollectionItem {
 public:
  std::string chave;  // 44-digit NF-e access key
  Currency unidRat;   // apportioned quantity
};
using TinfNFeContCollection = TCollection<TinfNFeContCollectionItem>;

class TdetContCollectionItem {
 public:
  std::string nCont;                 // container identification
  TLacreCollection Lacre;            // seals
  TinfNFContCollection infNFCont;    // paper invoices in the container
  TinfNFeContCollection infNFeCont;  // NF-e in the container
};
using TdetContCollection = TCollection<TdetContCollectionItem>;

class Taquav {
 public:
  Currency vPrest;               // value of the service
  Currency vAFRMM;               // AFRMM value
  std::string nBooking;          // booking number
  std::string nCtrl;             // control number
  std::string xNavio;            // ship's name
  std::string nViag;             // voyage number
  TmorvDirecao direc{};          // direction
  std::string prtEmb;            // port of embarkation
  std::string prtTrans;          // port of transshipment
  std::string prtDest;           // port of destination
  TmorvTipoNavegacao tpNav{};    // navigation type
  std::string irin;              // ship's IRIN
  TbalsaCollection balsa;        // barges
  TdetContCollection detCont;    // containers
};

// ---- Railway modal ----

class TtrafMut {
 public:
  TmorvTrafegoMutuo respFat{};  // railway responsible for billing
  TmorvTrafegoMutuo ferrEmi{};  // railway that issues the CT-e
};

class TEnderFerro {
 public:
  std::string xLgr;     // street
  std::string nro;      // street number
  std::string xCpl;     // address complement
  std::string xBairro;  // district
  int cMun = 0;         // municipality code (7-digit national code)
  std::string xMun;     // municipality name
  int CEP = 0;          // postal code (8 digits)
  std::string UF;       // state abbreviation
};

// The other railway involved (written as the group ferroEnv).
class TferroSub {
 public:
  std::string CNPJ;        // company tax number
  std::string cInt;        // internal code
  std::string IE;          // state registration
  std::string xNome;       // name
  TEnderFerro EnderFerro;  // address
};

class TlacDetVagCollectionItem {
 public:
  std::string nLacre;  // seal number
};
using TlacDetVagCollection = TCollection<TlacDetVagCollectionItem>;

class TcontVagCollectionItem {
 public:
  std::string nCont;    // container number
  TDateTime dPrev = 0;  // expected delivery date
};
using TcontVagCollection = TCollection<TcontVagCollectionItem>;

class TratNFCollectionItem {
 public:
  std::string serie;  // series
  std::string nDoc;   // invoice number
  Currency pesoRat;   // apportioned weight
};
using TratNFCollection = TCollection<TratNFCollectionItem>;

class TratNFeCollectionItem {
 public:
  std::string chave;  // 44-digit NF-e access key
  Currency pesoRat;   // apportioned weight
};
using TratNFeCollection = TCollection<TratNFeCollectionItem>;

class TdetVagCollectionItem {
 public:
  int nVag = 0;                    // wagon number
  Currency cap;                    // capacity
  std::string tpVag;               // wagon type
  Currency pesoR;                  // actual weight
  Currency pesoBC;                 // weight for the freight calculation
  TlacDetVagCollection lacDetVag;  // seals
  TcontVagCollection contVag;      // containers
  TratNFCollection ratNF;          // apportioned paper invoices
  TratNFeCollection ratNFe;        // apportioned NF-e
};
using TdetVagCollection = TCollection<TdetVagCollectionItem>;

class Tferrov {
 public:
  TmorvTipoTrafego tpTraf{};  // traffic type
  TtrafMut trafMut;           // mutual-traffic data
  std::string fluxo;          // flow identification
  std::string idTrem;         // train identification
  Currency vFrete;            // freight value
  TferroSub ferroEnv;         // other railway involved
  TdetVagCollection detVag;   // wagons
};

// ---- Pipeline modal ----

class Tduto {
 public:
  double vTar = 0;     // tariff value: six decimals, more than Currency keeps
  TDateTime dIni = 0;  // start of the service
  TDateTime dFim = 0;  // end of the service
};

// ---- Dangerous goods and new vehicles ----

class TperiCollectionItem {
 public:
  std::string nONU;         // UN number
  std::string xNomeAE;      // shipping name
  std::string xClaRisco;    // risk class
  std::string grEmb;        // packing group
  std::string qTotProd;     // total quantity of the product
  std::string qVolTipo;     // quantity and kind of volumes
  std::string pontoFulgor;  // flash point
};
using TperiCollection = TCollection<TperiCollectionItem>;

class TveicNovosCollectionItem {
 public:
  std::string chassi;  // chassis number
  std::string cCor;    // colour code
  std::string xCor;    // colour name
  std::string cMod;    // model code
  Currency vUnit;      // unit value
  Currency vFrete;     // freight value
};
using TveicNovosCollection = TCollection<TveicNovosCollectionItem>;

// ---- Billing ----

class TFat {
 public:
  std::string nFat;  // invoice number
  Currency vOrig;    // value before discount
  Currency vDesc;    // discount
  Currency vLiq;     // net value
};

class TDupCollectionItem {
 public:
  std::string nDup;     // instalment number
  TDateTime dVenc = 0;  // due date
  Currency vDup;        // instalment value
};
using TDupCollection = TCollection<TDupCollectionItem>;

class TCobr {
 public:
  TFat Fat;            // invoice
  TDupCollection Dup;  // instalments
};

// ---- Substitution ----

class TrefNF {
 public:
  std::string CNPJ;    // issuer's company tax number
  std::string modelo;  // document model
  int serie = 0;       // series
  int subserie = 0;    // sub-series
  int nro = 0;         // document number
  Currency valor;      // document value
  TDateTime dEmi = 0;  // issue date
};

class TtomaICMS {
 public:
  std::string refNFe;  // access key of the taker's NF-e
  TrefNF refNF;        // the taker's paper document
  std::string refCte;  // access key of the taker's CT-e
};

class TtomaNaoICMS {
 public:
  std::string refCteAnu;  // access key of the annulment CT-e
};

class TinfCTeSub {
 public:
  std::string chCte;         // access key of the CT-e being substituted
  TtomaICMS tomaICMS;        // taker that pays ICMS: its document
  TtomaNaoICMS tomaNaoICMS;  // taker that does not pay ICMS: its annulment CT-e
};

// ---- Complementary CT-e ----

class TcompCompCollectionItem {
 public:
  std::string xNome;  // component name
  Currency vComp;     // component value
};
using TcompCompCollection = TCollection<TcompCompCollectionItem>;

class TvPresComp {
 public:
  Currency vTPrest;              // total complementary value
  TcompCompCollection compComp;  // value components
};

// The ICMS groups of a complemented CT-e: the same groups as TICMS.
class TICMSComp {
 public:
  TkivCSTIcms SituTrib{};    // tax situation that selects the group written
  TCST00 ICMS00;             // normal taxation
  TCST20 ICMS20;             // taxation with base reduction
  TCST45 ICMS45;             // exempt, not taxed or deferred
  TCST60 ICMS60;             // tax charged before by substitution
  TCST90 ICMS90;             // other situations
  TICMSOutraUF ICMSOutraUF;  // ICMS due to another state
  TICMSSN ICMSSN;            // issuer in the simple national regime
};

class TImpComp {
 public:
  TICMSComp ICMSComp;      // ICMS groups
  std::string InfAdFisco;  // additional information for the tax authority
  Currency vTotTrib;       // approximate total of taxes
};

class TinfCTeCompCollectionItem {
 public:
  std::string Chave;      // access key of the complemented CT-e
  TvPresComp vPresComp;   // complementary service values
  TImpComp impComp;       // complementary taxes
};
using TinfCTeCompCollection = TCollection<TinfCTeCompCollectionItem>;

// ---- Annulment ----

class TInfCTeAnuEnt {
 public:
  std::string chCTe;   // access key of the CT-e being annulled
  TDateTime dEmi = 0;  // date of the taker's declaration
};

}  // namespace morvCTe
