/*
 * Tests how CTe event requests are written. AddEvent builds one event, and TEventoCTe::GenerateXml
 * turns it into text that is compared exactly with Head, the detail group and kTail; the result is
 * then checked against the schemas, after signing for the whole event. Other tests cover several
 * things: how the Id and the cOrgao come from the type, key, sequence and given authority; which
 * alerts land in Gerador.ListaDeAlertas and how GenerateXml's result follows them; the exceptions
 * for unimplemented types and for an empty event list; the type descriptions and the
 * condition-of-use text; and how the reply reader maps event codes to types.
 */
#include "services/EventoCTe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "services/RetEventoCTe.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace morvEventoCTe;
using namespace kivConversao;

namespace {

// Its first two digits, 35, become cOrgao when none is given, and the alert test breaks its last
// digit.
const std::string kKey = "35140311222333000181570010000001230123456789";  // valid, issued in SP
// The generator writes the namespace before the version. The failing cases expect the text to end
// right after this root.
const std::string kRoot = "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\">";
// The text that SetCondUso("") stores and that the correction letter writes in xCondUso.
const std::string kCondUso =
    "A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a utilizacao de carta "
    "de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais relativos a prestacao de servico "
    "de transporte, desde que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais "
    "como: base de calculo, aliquota, diferenca de preco, quantidade, valor da prestacao;II - a correcao de dados "
    "cadastrais que implique mudanca do emitente, tomador, remetente ou do destinatario;III - a data de emissao ou de "
    "saida.";

// A sound event of the type for the key above, sequence 1, authority from the key.
TInfEvento& AddEvent(TEventoCTe& request, TkivTpEvento type) {
  // The CNPJ is given with punctuation and written as digits only. dhEvento is written without
  // offset, and cOrgao is left unset, so the authority comes from the key.
  TInfEvento& e = request.Evento.Add().InfEvento;
  e.tpAmb = taHomologacao;
  e.CNPJ = "11.222.333/0001-81";
  e.chCTe = kKey;
  e.dhEvento = rtl::EncodeDate(2014, 3, 15) + rtl::EncodeTime(10, 20, 30, 0);
  e.tpEvento = type;
  e.nSeqEvento = 1;
  return e;
}

// The request up to the detail, as written for the event above.
std::string Head(const std::string& code, const std::string& orgao) {
  // The Id is "ID", the code, the key and the two-digit sequence "01". For kKey that makes 2 + 6 +
  // 44 + 2 = 54 characters.
  return kRoot + "<infEvento Id=\"ID" + code + kKey + "01\"><cOrgao>" + orgao +
         "</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chCTe>" + kKey +
         "</chCTe><dhEvento>2014-03-15T10:20:30</dhEvento><tpEvento>" + code +
         "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"1.04\">";
}
const std::string kTail = "</detEvento></infEvento></eventoCTe>";

TEST(EventoCTeTest, CorrectionLetterIsWrittenAndValidates) {
  TEventoCTe request;
  TInfEvento& e = AddEvent(request, teCCe);
  // The first item leaves nroItemAlterado unset and writes no such element; the second writes 2 as
  // "02".
  TInfCorrecaoCollectionItem& first = e.detEvento.infCorrecao.Add();
  first.grupoAlterado = "ide";
  first.campoAlterado = "natOp";
  // Written as "Prestacao &amp; cia": the accent is dropped and the ampersand escaped.
  first.valorAlterado = "Prestação & cia";
  TInfCorrecaoCollectionItem& second = e.detEvento.infCorrecao.Add();
  second.grupoAlterado = "infQ";
  second.campoAlterado = "qCarga";
  second.valorAlterado = "10.5";
  second.nroItemAlterado = 2;
  e.detEvento.SetCondUso("");

  // GenerateXml returns false when alerts were listed, and they are printed on failure.
  ASSERT_TRUE(request.GenerateXml()) << request.Gerador.ListaDeAlertas.Text();
  const std::string xml = request.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(xml, Head("110110", "35") +
                     "<evCCeCTe><descEvento>Carta de Correcao</descEvento>"
                     "<infCorrecao><grupoAlterado>ide</grupoAlterado><campoAlterado>natOp</campoAlterado>"
                     "<valorAlterado>Prestacao &amp; cia</valorAlterado></infCorrecao>"
                     "<infCorrecao><grupoAlterado>infQ</grupoAlterado><campoAlterado>qCarga</campoAlterado>"
                     "<valorAlterado>10.5</valorAlterado><nroItemAlterado>02</nroItemAlterado></infCorrecao>"
                     "<xCondUso>" + kCondUso + "</xCondUso></evCCeCTe>" + kTail);
  EXPECT_EQ(e.Id, "ID110110" + kKey + "01");
  // The whole event validates only after signing with e.Id as the reference. The detail group is
  // checked on its own document against a schema from the test data.
  EXPECT_EQ(zemotest::SchemaErrors(servicestest::Signed(xml, "eventoCTe", e.Id), "cte-1.04/eventoCTe_v1.04.xsd"),
            std::vector<std::string>{});
  EXPECT_EQ(zemotest::SchemaErrors(servicestest::DetailDocument(xml, "evCCeCTe"),
                                   "../tests/data/services/evCCeCTe.xsd"),
            std::vector<std::string>{});
}

TEST(EventoCTeTest, EpecIsWrittenAndValidates) {
  TEventoCTe request;
  TInfEvento& e = AddEvent(request, teEPEC);
  // The written cOrgao is 43 despite this 35.
  e.cOrgao = 35;  // EPEC ignores it: the key's state decides
  TDetEvento& d = e.detEvento;
  d.xJust = "Sistema fora do ar desde as 10h";
  // Currency values are written with two decimals: 100 becomes "100.00" and 1500.5 becomes
  // "1500.50".
  d.vICMS = Currency::Parse("12.34");
  d.vTPrest = Currency::Parse("100");
  d.vCarga = Currency::Parse("1500.5");
  // tmDestinatario is written as toma 3 inside toma04, and mdRodoviario as modal "01".
  d.toma = tmDestinatario;
  d.UF = "SP";
  d.CNPJCPF = "11.222.333/0001-81";
  d.IE = "ISENTO";
  d.modal = mdRodoviario;
  d.UFIni = "SP";
  d.UFFim = "RJ";

  ASSERT_TRUE(request.GenerateXml()) << request.Gerador.ListaDeAlertas.Text();
  const std::string xml = request.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(xml, Head("110113", "43") +
                     "<evEPECCTe><descEvento>EPEC</descEvento><xJust>Sistema fora do ar desde as 10h</xJust>"
                     "<vICMS>12.34</vICMS><vTPrest>100.00</vTPrest><vCarga>1500.50</vCarga>"
                     "<toma04><toma>3</toma><UF>SP</UF><CNPJ>11222333000181</CNPJ><IE>ISENTO</IE></toma04>"
                     "<modal>01</modal><UFIni>SP</UFIni><UFFim>RJ</UFFim></evEPECCTe>" + kTail);
  EXPECT_EQ(zemotest::SchemaErrors(servicestest::Signed(xml, "eventoCTe", e.Id), "cte-1.04/eventoCTe_v1.04.xsd"),
            std::vector<std::string>{});
  EXPECT_EQ(zemotest::SchemaErrors(servicestest::DetailDocument(xml, "evEPECCTe"), "cte-1.04/evEPECCTe_v1.04.xsd"),
            std::vector<std::string>{});
}

TEST(EventoCTeTest, OtherDetailGroups) {
  struct Row {
    TkivTpEvento type;
    std::string code;
    std::function<void(TDetEvento&)> fill;
    std::string detail;
  };
  // Cancellation drops the accent from xJust, nDoc is optional in the multimodal group, and the
  // passage registrations write nothing between detEvento's tags.
  const std::vector<Row> rows = {
      {teCancelamento, "110111",
       [](TDetEvento& d) {
         d.nProt = "135140000012345";
         d.xJust = "Erro na emissão do conhecimento";
       },
       "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>135140000012345</nProt>"
       "<xJust>Erro na emissao do conhecimento</xJust></evCancCTe>"},
      {teMultiModal, "110160",
       [](TDetEvento& d) {
         d.xRegistro = "Transbordo no porto de Santos";
         d.nDoc = "123";
       },
       "<evRegMultimodal><descEvento>Ocorrencias de Transito</descEvento>"
       "<xRegistro>Transbordo no porto de Santos</xRegistro><nDoc>123</nDoc></evRegMultimodal>"},
      {teMultiModal, "110160", [](TDetEvento& d) { d.xRegistro = "Transbordo no porto de Santos"; },
       "<evRegMultimodal><descEvento>Ocorrencias de Transito</descEvento>"
       "<xRegistro>Transbordo no porto de Santos</xRegistro></evRegMultimodal>"},
      // The passage registrations carry no detail group and no description.
      {teRegistroPassagem, "310620", [](TDetEvento& d) { d.xJust = "not written at all"; }, ""},
      {teRegistroPassagemBRId, "510620", [](TDetEvento&) {}, ""},
  };
  for (const Row& row : rows) {
    TEventoCTe request;
    // Each row fills the detail of a fresh event, so no setting leaks between rows.
    row.fill(AddEvent(request, row.type).detEvento);
    EXPECT_TRUE(request.GenerateXml()) << row.code << request.Gerador.ListaDeAlertas.Text();
    EXPECT_EQ(request.Gerador.ArquivoFormatoXML, Head(row.code, "35") + row.detail + kTail) << row.code;
  }
}

// The Id, the authority and the sequence of the event, and the two failures they can raise.
TEST(EventoCTeTest, IdAuthorityAndSequence) {
  // The same key with its first two digits replaced, to steer the authority.
  const std::string key26 = "26" + kKey.substr(2);
  const std::string key31 = "31" + kKey.substr(2);
  const std::string key99 = "99" + kKey.substr(2);
  struct Row {
    TkivTpEvento type;
    std::string key;
    int cOrgao;
    int sequence;
    std::string id;     // expected Id ("" when the type has no code)
    std::string orgao;  // expected cOrgao element text
    std::string error;  // expected EventoException message
  };
  // Sequences are zero-padded to two digits, and 100 is written in full. EPEC writes 43 for keys
  // from 26 and 35 whatever cOrgao says, 35 for 31, and 0 for 99. Other types take the given
  // cOrgao or else the key's head. A key with the "CTe" prefix or the head "00" and no cOrgao
  // raises; the closure and driver-inclusion types raise before any Id.
  const std::vector<Row> rows = {
      {teCCe, kKey, 0, 1, "ID110110" + kKey + "01", "35", ""},
      {teCCe, kKey, 43, 1, "ID110110" + kKey + "01", "43", ""},
      {teCCe, kKey, 0, 0, "ID110110" + kKey + "00", "35", ""},
      {teCCe, kKey, 0, 12, "ID110110" + kKey + "12", "35", ""},
      {teCancelamento, kKey, 0, 100, "ID110111" + kKey + "100", "35", ""},
      {teEPEC, key26, 26, 1, "ID110113" + key26 + "01", "43", ""},
      {teEPEC, "35" + kKey.substr(2), 35, 1, "ID110113" + kKey + "01", "43", ""},
      {teEPEC, key31, 0, 1, "ID110113" + key31 + "01", "35", ""},
      {teEPEC, key99, 0, 1, "ID110113" + key99 + "01", "0", ""},
      {teEPEC, "", 0, 1, "ID11011301", "35", ""},
      {teMultiModal, key99, 0, 1, "ID110160" + key99 + "01", "99", ""},
      {teRegistroPassagem, kKey, 0, 1, "ID310620" + kKey + "01", "35", ""},
      {teRegistroPassagemBRId, kKey, 0, 1, "ID510620" + kKey + "01", "35", ""},
      // A key given with its prefix: the Id keeps the digits, the key's head is no state.
      {teCCe, "CTe" + kKey, 0, 1, "ID110110" + kKey + "01", "", "Campo cOrgao não informado."},
      {teCCe, "CTe" + kKey, 35, 1, "ID110110" + kKey + "01", "35", ""},
      {teCancelamento, "00" + kKey.substr(2), 0, 1, "ID11011100" + kKey.substr(2) + "01", "", "Campo cOrgao não informado."},
      {teEncerramento, kKey, 35, 1, "", "", "Tipo do Evento não Implementado!"},
      {teInclusaoCondutor, kKey, 35, 1, "", "", "Tipo do Evento não Implementado!"},
  };
  for (const Row& row : rows) {
    TEventoCTe request;
    TInfEvento& e = AddEvent(request, row.type);
    e.chCTe = row.key;
    e.cOrgao = row.cOrgao;
    e.nSeqEvento = row.sequence;
    const std::string where = row.id + " " + row.error;
    if (row.error.empty()) {
      // The return value is not checked here; only the Id and the cOrgao element are.
      request.GenerateXml();
      EXPECT_EQ(e.Id, row.id) << where;
      EXPECT_NE(request.Gerador.ArquivoFormatoXML.find("<cOrgao>" + row.orgao + "</cOrgao>"), std::string::npos) << where;
      continue;
    }
    try {
      request.GenerateXml();
      ADD_FAILURE() << "no exception: " << where;
    } catch (const EventoException& error) {
      EXPECT_EQ(error.Message(), row.error);
      // The text stays as far as it was written: the root, and the event group when the Id
      // could be built.
      const std::string written = row.id.empty() ? kRoot : kRoot + "<infEvento Id=\"" + row.id + "\">";
      EXPECT_EQ(request.Gerador.ArquivoFormatoXML, written) << where;
      // The Id stays as built even after the exception, and stays "" for a type without a code.
      EXPECT_EQ(e.Id, row.id) << where;
    }
  }
}

TEST(EventoCTeTest, AlertsOfFailureCases) {
  const std::string id = "ID110113" + kKey + "01";
  // Every alert is "TAG:", the open tags down to the failing group, " ID:", the field's identifier
  // and the message.
  const std::string path = "TAG:" + kRoot + "<infEvento Id=\"" + id + "\">";
  const std::string toma = path + "<detEvento versaoEvento=\"1.04\"><evEPECCTe><toma04>";
  const std::string detail = path + "<detEvento versaoEvento=\"1.04\"><evEPECCTe>";
  struct Row {
    const char* name;
    std::function<void(TInfEvento&)> change;
    std::vector<std::string> alerts;
  };
  // A CPF-shaped author is checked as a CPF and a bad CNPJ as a CNPJ, while twelve digits raise
  // nothing. A bad key check digit raises an alert whose path carries the Id built from that key,
  // and an empty UFIni raises two alerts.
  const std::vector<Row> rows = {
      {"sound", [](TInfEvento&) {}, {}},
      {"author CPF", [](TInfEvento& e) { e.CNPJ = "123.456.789-00"; }, {path + " ID:HP11/CPF(CPF) - Conteúdo inválido."}},
      {"author CNPJ", [](TInfEvento& e) { e.CNPJ = "11222333000182"; },
       {path + " ID:HP10/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
      {"author of 12 digits", [](TInfEvento& e) { e.CNPJ = "112223330001"; }, {}},
      {"key check digit", [](TInfEvento& e) { e.chCTe = kKey.substr(0, 43) + "0"; },
       {"TAG:" + kRoot + "<infEvento Id=\"ID110113" + kKey.substr(0, 43) + "001\"> ID:EP08/chCTe() - Chave de CTe inválida."}},
      {"sequence 100", [](TInfEvento& e) { e.nSeqEvento = 100; }, {}},
      {"taker state", [](TInfEvento& e) { e.detEvento.UF = "XX"; },
       {toma + " ID:EP10/UF(Sigla da UF) - Conteúdo inválido."}},
      {"start state empty", [](TInfEvento& e) { e.detEvento.UFIni = ""; },
       {detail + " ID:EP15/UFIni(Sigla da UF) - Nenhum valor informado.",
        detail + " ID:EP15/UFIni(Sigla da UF) - Conteúdo inválido."}},
      {"taker registration", [](TInfEvento& e) { e.detEvento.IE = "110042491114"; },
       {toma + " ID:EP13/IE(Inscrição Estadual) - Conteúdo inválido."}},
      {"taker CPF", [](TInfEvento& e) { e.detEvento.CNPJCPF = "12345678900"; },
       {toma + " ID:EP12/CPF(CPF) - Conteúdo inválido."}},
      {"justification short", [](TInfEvento& e) { e.detEvento.xJust = "curta"; },
       {detail + " ID:EP04/xJust() - Tamanho menor que o mínimo permitido [curta]."}},
      {"value with three decimals", [](TInfEvento& e) { e.detEvento.vICMS = Currency::Parse("1.234"); },
       {detail + " ID:EP05/vICMS(Valor do ICMS) - Numero máximo de casas decimais permitidas 2."}},
  };
  // The base EPEC differs from the written test: the taker is the sender, and the trip starts and
  // ends in SP.
  for (const Row& row : rows) {
    TEventoCTe request;
    TInfEvento& e = AddEvent(request, teEPEC);
    TDetEvento& d = e.detEvento;
    d.xJust = "Sistema fora do ar desde as 10h";
    d.vICMS = Currency::Parse("12.34");
    d.toma = tmRemetente;
    d.UF = "SP";
    d.CNPJCPF = "11222333000181";
    d.modal = mdRodoviario;
    d.UFIni = "SP";
    d.UFFim = "SP";
    row.change(e);
    const bool ok = request.GenerateXml();
    std::vector<std::string> alerts;
    for (int i = 0; i < request.Gerador.ListaDeAlertas.Count(); ++i) alerts.push_back(request.Gerador.ListaDeAlertas[i]);
    if (std::string(row.name) == "sequence 100") {
      // A 55-character Id raises no Id alert; the sequence field its size alert.
      ASSERT_EQ(alerts.size(), 1u);
      // 2 + 6 + 44 + 3 = 55 characters, because sequence 100 takes three digits.
      EXPECT_EQ(e.Id.size(), 55u);
      EXPECT_NE(alerts[0].find(" ID:EP11/nSeqEvento() - Tamanho maior que o máximo permitido [100]."), std::string::npos)
          << alerts[0];
    } else {
      EXPECT_EQ(alerts, row.alerts) << row.name;
    }
    // GenerateXml returns true exactly when no alert was listed.
    EXPECT_EQ(ok, alerts.empty()) << row.name;
  }
}

TEST(EventoCTeTest, ShortIdIsAnAlert) {
  TEventoCTe request;
  // The key "35" gives the Id "ID1101103501", 12 characters, which raises the Id alert and makes
  // GenerateXml return false.
  AddEvent(request, teCCe).chCTe = "35";
  request.Evento[0].InfEvento.detEvento.SetCondUso("");
  EXPECT_FALSE(request.GenerateXml());
  EXPECT_EQ(request.Gerador.ListaDeAlertas[0],
            "TAG:" + kRoot + "<infEvento Id=\"ID1101103501\"> ID:EP04/ID() - ID de Evento inválido.");
}

// One request carries one event: the first. The others are neither written nor given an Id.
TEST(EventoCTeTest, OnlyTheFirstEventIsSent) {
  TEventoCTe request;
  AddEvent(request, teCancelamento).detEvento.nProt = "135140000012345";
  request.Evento[0].InfEvento.detEvento.xJust = "Erro na emissao do conhecimento";
  TInfEvento& other = AddEvent(request, teCCe);
  other.chCTe = "31" + kKey.substr(2);
  // SentEvent is the first entry of the list.
  EXPECT_EQ(&request.SentEvent(), &request.Evento[0]);
  EXPECT_TRUE(request.GenerateXml());
  // The second event's code never appears in the written text.
  EXPECT_EQ(request.Gerador.ArquivoFormatoXML.find("110110"), std::string::npos);
  EXPECT_EQ(request.Evento[0].InfEvento.Id, "ID110111" + kKey + "01");
  EXPECT_EQ(other.Id, "");

  // With no event at all, GenerateXml raises the list's index error for index 0 rather than an
  // EventoException.
  TEventoCTe empty;
  try {
    empty.GenerateXml();
    ADD_FAILURE() << "no exception";
  } catch (const EListError& error) {
    EXPECT_EQ(error.Message(), "List index out of bounds (0)");
  }
}

TEST(EventoCTeTest, ModelRules) {
  TDetEvento detail;
  detail.SetCondUso("");
  // SetCondUso("") stores the default text, and any other value replaces it as given.
  EXPECT_EQ(detail.xCondUso, kCondUso);
  detail.SetCondUso("Outra condicao");
  EXPECT_EQ(detail.xCondUso, "Outra condicao");

  TInfEvento event;
  // A fresh event reports version "2.00".
  EXPECT_EQ(event.GetEventVersion(), "2.00");
  const struct {
    TkivTpEvento type;
    const char* description;  // "" raises
  } rows[] = {
      {teCCe, "Carta de Correcao"},
      {teCancelamento, "Cancelamento"},
      {teEPEC, "EPEC"},
      {teMultiModal, "Ocorrencias de Transito"},
      {teRegistroPassagem, "Registro de Passagem"},
      {teRegistroPassagemBRId, "Registro de Passagem BRId"},
      {teManifDestCiencia, ""},
      {teEPECNFe, ""},
      {teDesconhecido, ""},
  };
  // The free function and the event's method give the same text. Where the function gives "", the
  // method raises instead.
  for (const auto& row : rows) {
    event.tpEvento = row.type;
    EXPECT_EQ(EventTypeDescription(row.type), row.description);
    if (*row.description) {
      EXPECT_EQ(event.GetEventDescription(), row.description);
      continue;
    }
    try {
      event.GetEventDescription();
      ADD_FAILURE() << row.type;
    } catch (const EventoException& error) {
      EXPECT_EQ(error.Message(), "Descrição do Evento não Implementado!");
    }
  }
}

// A type the code table does not list is never written: its request raises before any Id.
TEST(EventoCTeTest, UnlistedTypeIsNotWritten) {
  TEventoCTe request;
  AddEvent(request, teDesconhecido);
  try {
    request.GenerateXml();
    ADD_FAILURE() << "no exception";
  } catch (const EventoException& error) {
    EXPECT_EQ(error.Message(), "Tipo do Evento não Implementado!");
  }
  // The exception comes before the Id is built, so the event keeps an empty Id.
  EXPECT_EQ(request.Evento[0].InfEvento.Id, "");
}

// The readers keep every code as written and take none they do not know for another type (the
// code table alone answers the correction letter for those), nor a missing code.
TEST(EventoCTeTest, ReadEventTypesKeepTheirCodes) {
  const struct {
    const char* code;
    TkivTpEvento type;
  } rows[] = {{"110110", teCCe},          {"110111", teCancelamento}, {"110112", teEncerramento},
              {"310610", teDesconhecido}, {"510630", teDesconhecido}, {"", teDesconhecido}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(EventTypeOfCode(row.code), row.type);
    // With no code, the tpEvento element is left out entirely rather than written empty.
    const std::string tag = *row.code ? std::string("<tpEvento>") + row.code + "</tpEvento>" : std::string();
    morvRetEventoCTe::TRetEventoCTe reply;
    // A minimal procEventoCTe that carries the code both in the sent event and in the result, so
    // both readers are checked.
    reply.Leitor.Arquivo = "<procEventoCTe><eventoCTe><infEvento Id=\"ID1\"><chCTe>" + kKey + "</chCTe>" + tag +
                           "<nSeqEvento>1</nSeqEvento></infEvento></eventoCTe><retEventoCTe><infEvento><cStat>135"
                           "</cStat>" + tag + "<xEvento>Evento do fisco</xEvento></infEvento></retEventoCTe>"
                           "</procEventoCTe>";
    ASSERT_TRUE(reply.ReadXml());
    // The type comes from the code table, while tpEventoCodigo keeps the code text unchanged,
    // including the unknown codes and "".
    EXPECT_EQ(reply.InfEvento.tpEvento, row.type);
    EXPECT_EQ(reply.InfEvento.tpEventoCodigo, row.code);
    const TRetInfEvento& result = reply.retEvento[0].RetInfEvento;
    EXPECT_EQ(result.tpEvento, row.type);
    EXPECT_EQ(result.tpEventoCodigo, row.code);
    EXPECT_EQ(result.xEvento, "Evento do fisco");
  }
}

}  // namespace
