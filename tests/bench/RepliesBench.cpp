// Cost of reading the authorities' largest replies by their number of repeated groups: a batch
// result with 500 to 4,000 protocols, a situation answer with 100 to 400 events, a register answer
// with 250 to 1,000 taxpayers, and the authorised-document builder looking for the last protocol
// of a saved batch result. Every group is found once, so the time must grow in proportion to the
// groups (Complexity() reports the fit; 4,000 protocols cost about four times 1,000).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "cte/ProcCTe.h"
#include "foundation/AccessKey.h"
#include "services/RetConsCad.h"
#include "services/RetConsReciCTe.h"
#include "services/RetConsSitCTe.h"

namespace {

namespace fs = std::filesystem;

// A distinct valid key per document: the document number and its numeric code change, the check
// digit is computed.
std::string Key(int number) {
  // The body has 43 digits: a fixed 25-digit prefix, the number in 9 digits, a 1, then 10000000
  // plus the number in 8 digits (for Key(1), ...000000001 1 10000001). The check digit computed
  // over it makes the 44-digit key.
  char body[64];
  std::snprintf(body, sizeof body, "3514031122233300018157001%09d1%08d", number, 10000000 + number);
  int digit = 0;
  // A false return means the body was rejected, and the benchmark stops with a logic_error rather
  // than time keys that are not valid.
  if (!kivAuxiliar::AccessKeyCheckDigit(digit, body)) throw std::logic_error("key body of 43 digits");
  return std::string(body) + std::to_string(digit);
}

// Protocol n carries the key of document n and uses 135140000000000 + n both in its Id and as
// nProt, so protocol 4000 has nProt 135140000004000.
std::string Protocol(int n) {
  const std::string number = std::to_string(135140000000000LL + n);
  return "<protCTe versao=\"1.04\"><infProt Id=\"CTe" + number + "\"><tpAmb>2</tpAmb><verAplic>SP-CTe-21-01-2014"
         "</verAplic><chCTe>" + Key(n) + "</chCTe><dhRecbto>2014-03-15T09:00:00</dhRecbto><nProt>" + number +
         "</nProt><digVal>b3JpZ2luYWwgZGlnZXN0IHZhbHVl</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do "
         "CT-e</xMotivo></infProt></protCTe>\r\n";
}

// A processed batch (cStat 104) followed by protocols 1 to `protocols` in order, one per line.
std::string BatchResult(int protocols) {
  std::string reply =
      "<retConsReciCTe versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb><verAplic>"
      "SP-CTe-21-01-2014</verAplic><nRec>351000000012345</nRec><cStat>104</cStat><xMotivo>Lote processado"
      "</xMotivo><cUF>35</cUF>\r\n";
  for (int n = 1; n <= protocols; ++n) reply += Protocol(n);
  return reply + "</retConsReciCTe>\r\n";
}

// Every event refers to the document of Key(1). The sequence n tells the events apart in the event
// Id, nSeqEvento and the correction text, and the registration reply takes 135140000100000 + n as
// its protocol number.
std::string Event(int n) {
  const std::string key = Key(1);
  const std::string sequence = std::to_string(n);
  const std::string number = std::to_string(135140000100000LL + n);
  return "<procEventoCTe versao=\"1.04\"><eventoCTe versao=\"1.04\"><infEvento Id=\"ID110110" + key + sequence +
         "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chCTe>" + key +
         "</chCTe><dhEvento>2014-03-16T08:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>" + sequence +
         "</nSeqEvento><detEvento versaoEvento=\"1.04\"><evCCeCTe><descEvento>Carta de Correcao</descEvento>"
         "<infCorrecao><grupoAlterado>ide</grupoAlterado><campoAlterado>xObs</campoAlterado><valorAlterado>"
         "Correção " + sequence + "</valorAlterado></infCorrecao><xCondUso>A Carta de Correcao e disciplinada "
         "pelo Art. 58-B do CONVENIO/SINIEF 06/89</xCondUso></evCCeCTe></detEvento></infEvento></eventoCTe>"
         "<retEventoCTe versao=\"1.04\"><infEvento Id=\"ID" + number + "\"><tpAmb>2</tpAmb><verAplic>SP-CTe"
         "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo>"
         "<chCTe>" + key + "</chCTe><tpEvento>110110</tpEvento><xEvento>Carta de Correcao</xEvento><nSeqEvento>" +
         sequence + "</nSeqEvento><dhRegEvento>2014-03-16T08:00:05-03:00</dhRegEvento><nProt>" + number +
         "</nProt></infEvento></retEventoCTe></procEventoCTe>\r\n";
}

// The situation answer holds the protocol of document 1 before its events, so the reply has one
// protocol and `events` event groups.
std::string Situation(int events) {
  std::string reply =
      "<retConsSitCTe versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb><verAplic>"
      "SP-CTe-21-01-2014</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo><cUF>35</cUF>\r\n" +
      Protocol(1);
  for (int n = 1; n <= events; ++n) reply += Event(n);
  return reply + "</retConsSitCTe>\r\n";
}

// The IE is 110042490000 + n and is repeated in IEAtual, and n also varies the trade name and
// street number, so no two taxpayers are the same.
std::string Taxpayer(int n) {
  const std::string ie = std::to_string(110042490000LL + n);
  return "<infCad><IE>" + ie + "</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1"
         "</indCredNFe><indCredCTe>4</indCredCTe><xNome>Transportes Reunidos Ltda</xNome><xFant>Filial " +
         std::to_string(n) + "</xFant><xRegApur>NORMAL - REGIME PERIODICO DE APURACAO</xRegApur><CNAE>4930202"
         "</CNAE><dIniAtiv>2001-05-10</dIniAtiv><dUltSit>2010-01-02</dUltSit><IEUnica>N</IEUnica><IEAtual>" + ie +
         "</IEAtual><ender><xLgr>Rua Augusta</xLgr><nro>" + std::to_string(n) + "</nro><xCpl>sala 2</xCpl>"
         "<xBairro>Consolacao</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><CEP>01305000</CEP></ender>"
         "</infCad>\r\n";
}

// A register answer with `taxpayers` infCad groups inside infCons, under the NF-e namespace,
// unlike the two CT-e replies.
std::string Register(int taxpayers) {
  std::string reply =
      "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><verAplic>SP-NFe"
      "</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro com uma ocorrência</xMotivo><UF>SP</UF>"
      "<CNPJ>11222333000181</CNPJ><dhCons>2014-03-15T10:20:30</dhCons><cUF>35</cUF>\r\n";
  for (int n = 1; n <= taxpayers; ++n) reply += Taxpayer(n);
  return reply + "</infCons></retConsCad>\r\n";
}

// Reads the reply into a new object per iteration, as a service client does, and checks that
// every group was read.
template <class Reply, class Count>
void ReadReplies(benchmark::State& state, const std::string& text, int groups, Count count) {
  // A fresh reply object per iteration, as the service client uses. The first read that fails, or
  // that yields a count other than `groups`, marks the run as an error and ends the loop.
  for (auto _ : state) {
    Reply reply;
    reply.Leitor.Arquivo = text;
    if (!reply.ReadXml() || count(reply) != groups) {
      state.SkipWithError("the reply was not read whole");
      break;
    }
  }
  // The reply's size is reported beside the time, and `groups` is the N that Complexity() fits
  // against.
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetComplexityN(groups);
}

void BM_BatchResultByProtocols(benchmark::State& state) {
  const int protocols = static_cast<int>(state.range(0));
  ReadReplies<morvRetConsReciCTe::TRetConsReciCTe>(state, BatchResult(protocols), protocols,
                                                   [](const auto& r) { return r.ProtCTe.Count(); });
}

void BM_SituationByEvents(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  ReadReplies<morvRetConsSitCTe::TRetConsSitCTe>(state, Situation(events), events,
                                                 [](const auto& r) { return r.procEventoCTe.Count(); });
}

void BM_RegisterByTaxpayers(benchmark::State& state) {
  const int taxpayers = static_cast<int>(state.range(0));
  ReadReplies<morvRetConsCad::TRetConsCad>(state, Register(taxpayers), taxpayers,
                                           [](const auto& r) { return r.InfCad.Count(); });
}

// The builder reads the saved CT-e and the saved batch result from files; the document's protocol
// is the last one of the reply.
void BM_AuthorisedDocumentByProtocols(benchmark::State& state) {
  const int protocols = static_cast<int>(state.range(0));
  // The folder is named after the process id, so two benchmark processes running at once do not
  // share the files.
  const fs::path folder = fs::temp_directory_path() / ("zemo-bench-replies-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The saved CT-e takes the key of the last protocol of the reply, so the match is at the end.
  // With 4000 protocols the expected nProt is 135140000004000.
  const std::string key = Key(protocols);
  {
    std::ofstream cte(folder / "cte.xml", std::ios::binary);
    cte << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte "
           "versao=\"1.04\" Id=\"CTe" << key << "\"><ide><cUF>35</cUF></ide></infCte></CTe>\r\n";
    std::ofstream reply(folder / "pro-rec.xml", std::ios::binary);
    reply << BatchResult(protocols);
  }
  for (auto _ : state) {
    morvProcCTe::TProcCTe builder;
    builder.PathCTe = (folder / "cte.xml").string();
    builder.PathRetConsReciCTe = (folder / "pro-rec.xml").string();
    if (!builder.GenerateXml() || builder.nProt != std::to_string(135140000000000LL + protocols)) {
      state.SkipWithError("the document's protocol was not found");
      break;
    }
  }
  // This is also reached after a skipped run, since the error only breaks out of the loop.
  fs::remove_all(folder);
  state.SetComplexityN(protocols);
}

// Complexity() fits the times against the groups of each argument; with a linear cost, 4000
// protocols take about eight times as long as 500.
BENCHMARK(BM_BatchResultByProtocols)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SituationByEvents)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RegisterByTaxpayers)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
// The builder is measured at two sizes only, each writing and removing its own folder outside the
// timed loop.
BENCHMARK(BM_AuthorisedDocumentByProtocols)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
