// The CT-e event model and the event request "eventoCTe" (namespace morvEventoCTe): one event
// (TInfEvento) with its detail (TDetEvento) and correction list, the result of one event as an
// authority registers it (TRetInfEvento), and the request TEventoCTe, which writes one event.
#pragma once

#include <string>
#include <string_view>

#include "foundation/Collection.h"
#include "foundation/Conversao.h"
#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Gerador.h"

namespace morvEventoCTe {

using kivConversao::TkivTipoAmbiente;
using kivConversao::TkivTpEvento;
using kivConversao::TmorvModal;
using kivConversao::TmorvTomador;

// The failures of the event model; the message only.
class EventoException : public Exception { using Exception::Exception; };

// The condition of use a correction letter carries when none is given.
inline constexpr std::string_view kCondicaoDeUsoCCe =
    "A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a utilizacao de "
    "carta de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais relativos a prestacao "
    "de servico de transporte, desde que o erro nao esteja relacionado com: I - as variaveis que determinam o valor "
    "do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor da prestacao;II - a "
    "correcao de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do destinatario;III - a "
    "data de emissao ou de saida.";

// One corrected field of a correction letter.
class TInfCorrecaoCollectionItem {
 public:
  std::string grupoAlterado;  // group of the corrected field
  std::string campoAlterado;  // tag of the corrected field
  std::string valorAlterado;  // the corrected value
  int nroItemAlterado = 0;    // item of a repeated group; 0 for none
};
using TInfCorrecaoCollection = TCollection<TInfCorrecaoCollectionItem>;

// The detail of an event; each event type uses its own fields.
class TDetEvento {
 public:
  std::string descEvento;  // read from replies; the writer writes the type's description
  std::string nProt;       // cancellation: the CT-e's authorisation protocol
  std::string xJust;       // cancellation and EPEC: justification
  Currency vICMS;          // EPEC: tax value
  Currency vTPrest;        // EPEC: service value
  Currency vCarga;         // EPEC: cargo value
  TmorvTomador toma = kivConversao::tmRemetente;  // EPEC: service taker
  std::string UF;          // EPEC: taker's state abbreviation
  std::string CNPJCPF;     // EPEC: taker's CNPJ or CPF
  std::string IE;          // EPEC: taker's state registration
  TmorvModal modal = kivConversao::mdRodoviario;  // EPEC: transport mode
  std::string UFIni;       // EPEC: start state
  std::string UFFim;       // EPEC: end state
  std::string xRegistro;   // multimodal: registered occurrence
  std::string nDoc;        // multimodal: document number
  TInfCorrecaoCollection infCorrecao;  // correction letter: the corrected fields
  std::string xCondUso;    // correction letter: condition of use (see SetCondUso)

  // Stores the text, or kCondicaoDeUsoCCe when the text is empty.
  void SetCondUso(std::string_view text);
};

// The type of an event code as a reply writes it: the code table's type, or teDesconhecido for a
// code the table does not list or no code at all, which is never taken for another type.
TkivTpEvento EventTypeOfCode(std::string_view code);
// The description the request sends for the type (see TInfEvento::GetEventDescription); empty
// for a type without one.
std::string_view EventTypeDescription(TkivTpEvento type);

// One event about one CT-e.
class TInfEvento {
 public:
  std::string Id;  // "ID" + type code + key digits + two-digit sequence, set by the writer or read
  TkivTipoAmbiente tpAmb = kivConversao::taProducao;  // environment
  std::string CNPJ;       // author's CNPJ or CPF
  int cOrgao = 0;         // receiving authority; 0 takes it from the key (GetOrgao)
  std::string chCTe;      // the CT-e's access key
  TDateTime dhEvento = 0; // event time
  TkivTpEvento tpEvento = kivConversao::teCCe;  // event type; teDesconhecido for an unlisted code read
  std::string tpEventoCodigo;  // the type's code as a reply wrote it (set by the readers only)
  int nSeqEvento = 0;     // sequence of the event for this key
  std::string versaoEvento;  // detail version read from a reply
  TDetEvento detEvento;   // the detail

  // The authority to send to: for EPEC fixed by the key's first two digits (26, 35, 50, 51 give
  // 43; 0, 11-17, 21-25, 27-29, 31-33, 41-43, 52, 53 give 35; any other 0); otherwise cOrgao,
  // else the key's first two digits; raises EventoException "Campo cOrgao não informado." when
  // that is 0 too.
  int GetOrgao() const;
  // The six-digit code of the correction letter, cancellation, EPEC, multimodal and the two
  // passage registrations; any other type raises EventoException "Tipo do Evento não
  // Implementado!".
  std::string GetEventTypeCode() const;
  // The description of the same six types; any other raises EventoException "Descrição do Evento
  // não Implementado!" (a report of a read event uses EventTypeDescription instead).
  std::string GetEventDescription() const;
  // Always "2.00" (the request is written with "1.04").
  std::string GetEventVersion() const;
};

// The result of one event as the authority registered it.
class TRetInfEvento {
 public:
  std::string Id;
  TkivTipoAmbiente tpAmb = kivConversao::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chCTe;
  TkivTpEvento tpEvento = kivConversao::teCCe;  // teDesconhecido for an unlisted code read
  std::string tpEventoCodigo;  // the type's code as the reply wrote it
  std::string xEvento;
  int nSeqEvento = 0;
  TDateTime dhRegEvento = 0;
  std::string nProt;
  std::string XML;  // the result group it was read from (or the event document built from it)
};

// One event of the request with its result.
class TInfEventoCollectionItem {
 public:
  TInfEvento InfEvento;
  TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = TCollection<TInfEventoCollectionItem>;

// The event request. One request carries exactly one event: the first item of Evento. Callers
// fill that item, generate, and pair the reply's results with that item only; further items are
// never sent.
class TEventoCTe {
 public:
  kivGerador::TGerador Gerador;  // the request text and its alerts (kept between calls)
  int idLote = 0;                // batch number, held for the client
  TInfEventoCollection Evento;   // the events; assigning copies the items

  // The event the request sends: the first item of Evento; raises "List index out of bounds (0)"
  // when there is none.
  TInfEventoCollectionItem& SentEvent() { return Evento[0]; }
  const TInfEventoCollectionItem& SentEvent() const { return Evento[0]; }

  // Rewrites Gerador.ArquivoFormatoXML with the request for SentEvent(), setting its Id; true
  // when Gerador.ListaDeAlertas is empty afterwards. Raises EventoException for an event type
  // without a code or an authority that cannot be found (the text stays as far as written), and
  // the list-index error when Evento is empty.
  bool GenerateXml();
};

}  // namespace morvEventoCTe
