// The section readers of the NF-e page: each fills its groups of the model by label search in
// its own section of the separated page text, so that a label is only ever looked for where
// that section's values stand.
#include "foundation/Conversao.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "nfe/Pagrel.h"

namespace ZemoPagrel {

using namespace kivConversao;
using kivNFe::TNFe;

namespace {

constexpr std::size_t npos = std::string_view::npos;


// The totals' title as an entry of its own, where the recipient's part moves on to the totals.
constexpr std::string_view kTotalsTitle = "|&|Totais|&|";

std::string Chars(std::string_view text, int first, int last) { return rtl::Copy(text, first, last - first + 1); }

// The entry at the start of `rest` (up to its first separator, empty when there is none); `rest`
// moves past that separator, or becomes empty when there is none.
std::string TakeEntry(std::string_view& rest) {
  const std::size_t at = rest.find(kEntrySeparator);
  if (at == npos) {
    rest = {};
    return {};
  }
  std::string entry(rest.substr(0, at));
  rest.remove_prefix(at + kEntrySeparator.size());
  return entry;
}

// The text after the first separator; all of it when there is none.
std::string_view AfterSeparator(std::string_view text) {
  const std::size_t at = text.find(kEntrySeparator);
  return at == npos ? text : text.substr(at + kEntrySeparator.size());
}

// The text up to the first separator; empty when there is none.
std::string_view UpToSeparator(std::string_view text) {
  const std::size_t at = text.find(kEntrySeparator);
  return at == npos ? std::string_view() : text.substr(0, at);
}

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  return rtl::StringReplace(text, from, to, false, false);
}

// Delivery or pick-up place: both groups have the same fields.
template <class Place>
void ReadPlace(std::string_view text, Place& place) {
  const PageLabels x(text);
  place.CNPJCPF = ZemoUtil::KeepOnlyDigits(x.F({"CNPJ / CPF", "CNPJ/CPF", "CNPJ", "CPF"}));
  const StreetAndNumber address = SplitStreetAndNumber(x.L("Logradouro"));
  place.xLgr = address.street;
  // The layout requires a number; a place shown without one gets the model's word for it.
  place.nro = address.hasNumber ? address.number : std::string("SEM NUMERO");
  place.xBairro = x.F({"Bairro/Distrito", "Bairro / Distrito", "Bairro"});
  place.cMun = IntegerOr(x.L("Município", 7), 0);
  place.xMun = Chars(x.L("Município"), 10, 69);
  place.UF = x.L("|&|UF");
}

}  // namespace

void ReadNFeIdentification(std::string_view part, std::string_view fromIssuer, TNFe& nfe) {
  const PageLabels p(part);
  bool ok = false;
  nfe.infNFe.ID = ZemoUtil::KeepOnlyDigits(p.L("Chave de acesso"));
  nfe.Ide.nNF = IntegerOr(ZemoUtil::KeepOnlyDigits(p.L("|Número")), 0);
  nfe.Ide.procEmi = CodeToEmissionProcess(ok, rtl::Trim(p.L("Processo ", 2)));
  nfe.Ide.verProc = p.L("Versão do Processo");
  // A version written with a decimal dot ("3.10") keeps its value.
  nfe.infNFe.SetVersao(ParsePageNumber(ReplaceFirst(p.L("Versão XML"), ".", ",")));
  nfe.Ide.tpEmis = CodeToEmissionType(ok, ZemoUtil::OnlyDigits(p.L("Tipo de Emissão")));
  nfe.Ide.dEmi = ReadPageDate(p.L("Data de Emissão"), "Data de Emissão");
  nfe.Ide.dSaiEnt = ReadPageDate(ReplaceFirst(p.L("Data/Hora Saída/Entrada"), " às", " "), "Data/Hora Saída/Entrada");
  nfe.Ide.hSaiEnt = nfe.Ide.dSaiEnt;
  nfe.Ide.tpImp = CodeToPrintFormat(ok, rtl::Trim(LabelValue(fromIssuer, "Formato de Impressão DANFE", 2)));
  nfe.Ide.finNFe = CodeToNFePurpose(ok, p.L("Finalidade", 1));
  nfe.Ide.natOp = p.L("Natureza da Operação");
  nfe.Ide.tpNF = CodeToNFeType(ok, p.L("Tipo da Operação", 2));
  nfe.Ide.indPag = CodeToPaymentIndicator(ok, p.L("Forma de Pagamento", 2));
  const std::string keyDigits = ZemoUtil::OnlyDigits(nfe.infNFe.ID);
  nfe.Ide.modelo = IntegerOr(Chars(keyDigits, 21, 22), 0);
  nfe.Ide.serie = IntegerOr(Chars(keyDigits, 23, 25), 0);
  const std::string digest = p.L("Digest Value da NF-e");
  nfe.signature.DigestValue = digest;
  nfe.signature.X509Certificate = digest;
  nfe.signature.SignatureValue = digest;
  nfe.procNFe.verAplic = p.L("Versão do Processo");
  nfe.procNFe.chNFe = ZemoUtil::KeepOnlyDigits(p.L("Chave de acesso"));
  nfe.procNFe.digVal = digest;

  // The protocol comes from the events table: past its title and three column headers, the
  // first row is the authorisation, and a cancellation row follows when there is one. Without
  // the table no protocol is read (any other cells there would be taken for one).
  // The event names are matched ignoring case: some pages show them in capitals.
  const std::size_t title = FindIgnoringCase(part, "Eventos da NF-e");
  std::string_view events;
  if (title != npos) {
    events = part.substr(title);
    for (int k = 0; k < 4; ++k) events = AfterSeparator(events);
  }
  if (FindIgnoringCase(events, "Cancelamento ") != npos) {
    nfe.procNFe.xMotivo = "Cancelamento de NF-e homologado";
    nfe.procNFe.cStat = 101;
    static constexpr std::string_view kCancelled = "Cancelamento pelo emitente";
    const std::size_t cancel = FindIgnoringCase(events, kCancelled);
    if (cancel != npos) events.remove_prefix(cancel + kCancelled.size());
  } else {
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = FindIgnoringCase(UpToSeparator(events), "Autorização de Uso") != npos
                              ? "Autorizado o uso da NF-e"
                              : "Motivo Desconhecido";
  }
  events = AfterSeparator(events);
  nfe.procNFe.nProt = std::string(UpToSeparator(events));
  events = AfterSeparator(events);
  nfe.procNFe.dhRecbto =
      ReadPageDate(ReplaceFirst(UpToSeparator(events), " às ", " "), "Data Autorização (Eventos da NF-e)");
}

void ReadNFeFiscoInfo(std::string_view fromIssuer, TNFe& nfe) {
  const std::string_view x = FromTitle(fromIssuer, "Informações Adicionais de Interesse do Fisco");
  if (!x.empty()) nfe.InfAdic.infAdFisco = LabelValue(x, "Descrição", 0);
}

void ReadNFeIssuer(std::string_view part, TNFe& nfe) {
  const PageLabels s(part);
  kivNFe::TEmit& emit = nfe.Emit;
  kivNFe::TenderEmit& address = emit.EnderEmit;
  emit.xNome = s.L("Nome / Razão Social");
  emit.xFant = s.L("Nome Fantasia");
  // A person issuing shows "CPF" where a company shows "CNPJ".
  emit.CNPJCPF = ZemoUtil::KeepOnlyDigits(s.F({"CNPJ", "CPF"}));
  const std::string street = s.L("Endereço");
  const StreetAndNumber split = SplitStreetAndNumber(street);
  address.xLgr = split.street;
  if (split.hasNumber) address.nro = rtl::Trim(split.number);
  address.xBairro = s.F({"Bairro/Distrito", "Bairro / Distrito"});
  address.CEP = IntegerOr(ZemoUtil::KeepOnlyDigits(s.L("CEP")), 0);
  address.cMun = IntegerOr(s.L("Município", 7), 0);
  nfe.Ide.cUF = IntegerOr(s.L("Município", 2), 0);
  address.xMun = Chars(s.L("Município"), 10, 69);
  address.fone = ZemoUtil::KeepOnlyLettersAndDigits(s.F({" Fone/Fax", "Telefone"}));
  address.UF = s.L("|UF");
  address.cPais = IntegerOr(s.L("País", 4), 1058);
  address.xPais = Chars(s.L("País"), 8, 67);
  emit.IE = ZemoUtil::KeepOnlyLettersAndDigits(s.L("Inscrição Estadual"));
  bool ok = false;
  emit.CRT = CodeToTaxRegime(ok, Chars(s.L("Código de Regime Tributário"), 1, 1));
  nfe.Ide.cMunFG = IntegerOr(s.L("Município da Ocorrência do Fato Gerador do ICMS"), 0);
}

void ReadNFeRecipient(std::string_view part, TNFe& nfe) {
  // Each block (recipient, pick-up place, delivery place) ends where the next one or the totals
  // begin, and its labels are looked up only inside it: a recipient shown with "CPF" must not
  // take the "CNPJ" of the delivery place that follows.
  const std::size_t pickUp = part.find("Local de Retirada");
  const std::size_t delivery = part.find("Local de Entrega");
  // The totals begin at their title, after the separator that ends the entry before it.
  std::size_t totals = part.find(kTotalsTitle);
  if (totals != npos) totals += kEntrySeparator.size();
  const auto blockEnd = [&](std::size_t from) {
    std::size_t end = part.size();
    for (const std::size_t next : {pickUp, delivery, totals})
      if (next != npos && next > from && next < end) end = next;
    return end;
  };
  if (delivery != npos) ReadPlace(part.substr(delivery, blockEnd(delivery) - delivery), nfe.Entrega);
  if (pickUp != npos) ReadPlace(part.substr(pickUp, blockEnd(pickUp) - pickUp), nfe.Retirada);
  const std::string_view s = part.substr(0, blockEnd(0));

  const PageLabels r(s);
  kivNFe::TDest& dest = nfe.Dest;
  kivNFe::TenderDest& address = dest.EnderDest;
  dest.xNome = r.L("Nome / Razão social");
  dest.Email = r.F({"E-mail"});
  dest.CNPJCPF = ZemoUtil::KeepOnlyDigits(r.F({"CNPJ/CPF", "CNPJ", "CPF"}));
  const StreetAndNumber split = SplitStreetAndNumber(r.L("Endereço"));
  address.xLgr = split.street;
  if (split.hasNumber) address.nro = split.number;
  address.xBairro = r.F({"Bairro/Distrito", "Bairro / Distrito"});
  address.CEP = IntegerOr(ZemoUtil::KeepOnlyDigits(r.L("CEP")), 0);
  address.cMun = IntegerOr(r.L("Município", 7), 0);
  address.xMun = Chars(r.L("Município"), 10, 69);
  address.fone = ZemoUtil::KeepOnlyLettersAndDigits(r.F({" Fone/Fax", "Telefone"}));
  address.UF = r.L("|&|UF");
  address.cPais = IntegerOr(r.L("País", 4), 1058);
  address.xPais = Chars(r.L("País"), 8, 67);
  // Only an entry that starts with the label: the indicator's own text ("... possuir Inscrição
  // Estadual no Cadastro ...") would otherwise give its tail as the registration.
  dest.IE = ZemoUtil::KeepOnlyLettersAndDigits(r.L("|Inscrição Estadual"));
  bool ok = false;
  const int indicator = IntegerOr(ZemoUtil::KeepOnlyDigits(r.L("Indicador IE", 3)), 1);
  const TkivindIEDest value = CodeToRecipientIeIndicator(ok, rtl::IntToStr(indicator));
  if (ok) dest.indIEDest = value;
}

void ReadNFeTotals(std::string_view part, TNFe& nfe) {
  const PageLabels s(part);
  kivNFe::TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = s.N("Base de Cálculo ICMS");
  tot.vICMS = s.N("Valor do ICMS");
  tot.vBCST = s.N("Base de Cálculo ICMS ST");
  tot.vST = s.N("Valor ICMS Substituição");
  tot.vProd = s.NF({"Valor Total dos Produtos", "Valor dos Produtos"});
  tot.vFrete = s.N("Valor do Frete");
  tot.vSeg = s.N("Valor do Seguro");
  tot.vOutro = s.N("Outras Despesas Acessórias");
  tot.vIPI = s.N("Valor Total do IPI");
  tot.vNF = s.N(" Valor Total da NFe");
  tot.vDesc = s.NF({"Valor Total dos Descontos", "Valor dos Descontos"});
  tot.vII = s.N("Valor do II");
  tot.vPIS = s.N("Valor do PIS");
  tot.vCOFINS = s.N("Valor da COFINS");
}

void ReadNFeTransport(std::string_view part, TNFe& nfe) {
  const PageLabels s(part);
  kivNFe::TTransp& transp = nfe.Transp;
  bool ok = false;
  transp.modFrete = CodeToFreightMode(ok, rtl::Trim(s.L("Modalidade do Frete", 2)));
  if (part.find("Transportador") != npos) {
    transp.Transporta.CNPJCPF = ZemoUtil::KeepOnlyDigits(s.L("CNPJ"));
    transp.Transporta.xNome = s.L("Razão Social / Nome");
    transp.Transporta.IE = s.L("Inscrição Estadual");
    transp.Transporta.xEnder = s.L("Endereço Completo");
    transp.Transporta.xMun = s.L("Município");
    transp.Transporta.UF = s.L("UF");
    // A vehicle group is written only for a vehicle the page shows, and its state is the one
    // shown with the plate, not the carrier's.
    const std::size_t plate = FindIgnoringAsciiCase(part, "Placa");
    const std::string placa = s.L("Placa");
    if (!placa.empty()) {
      transp.veicTransp.placa = placa;
      transp.veicTransp.UF = LabelValue(part.substr(plate), "UF", 0);
    }
  }
  const std::size_t volumes = FindIgnoringAsciiCase(part, "VOLUMES");
  if (volumes != npos) {
    // Past the word and the separator after it.
    const PageLabels v(part.substr(volumes + 10 < part.size() ? volumes + 10 : part.size()));
    kivNFe::TVolCollectionItem& vol = transp.Vol.Add();
    vol.qVol = IntegerOr(v.L("Quantidade"), 0);
    vol.esp = v.L("Espécie");
    vol.marca = v.F({"Marca dos Volumes", "Marca"});
    vol.nVol = v.L("Numeração");
    vol.pesoL = v.N("Peso Líquido");
    vol.pesoB = v.N("Peso Bruto");
  }
}

void ReadNFeDuplicates(std::string_view part, TNFe& nfe) {
  const std::size_t title = FindIgnoringCase(part, "Duplicatas");
  if (title == npos) return;
  std::string_view d = part.substr(title);
  const std::size_t end = d.find("Informações Adicionais");
  d = end == npos ? std::string_view() : d.substr(0, end);
  // Past the column headers.
  const std::size_t headers = d.find("Valor|&|");
  if (headers != npos) d.remove_prefix(headers + std::string_view("Valor|&|").size());
  // Three entries per instalment; a remainder without a separator holds no instalment.
  while (d.size() > 4 && d.find(kEntrySeparator) != npos) {
    kivNFe::TDupCollectionItem& dup = nfe.Cobr.Dup.Add();
    dup.nDup = TakeEntry(d);
    dup.dVenc = ReadPageDate(TakeEntry(d), "Vencimento (Duplicatas)");
    dup.vDup = ParsePageAmount(TakeEntry(d));
  }
}

void ReadNFeAvulsa(std::string_view part, TNFe& nfe) {
  const std::string_view x = FromTitle(part, "Dados de Nota Fiscal Avulsa");
  if (x.empty()) return;
  const PageLabels a(x);
  kivNFe::TAvulsa& avulsa = nfe.Avulsa;
  avulsa.xOrgao = a.L("|Órgão Emitente");
  avulsa.CNPJ = ZemoUtil::KeepOnlyDigits(a.L("|CNPJ"));
  avulsa.repEmi = a.L("|Repartição Fiscal do Emitente");
  avulsa.matr = a.L("|Matrícula do Funcionário");
  avulsa.xAgente = a.L("|Nome do Funcionário");
  avulsa.fone = a.L("|Fone / Fax");
  avulsa.UF = a.L("|UF");
  avulsa.nDAR = a.L("|Número do Documento Arrecadação");
  // Read like every other amount of the page, thousands dots included.
  avulsa.vDAR = a.N("|Valor Total do Documento Arrecadação");
  avulsa.dEmi = ReadPageDate(a.L("|Data de Emissão do Documento Arrecadação"), "Data de Emissão do Documento Arrecadação");
}

void ReadNFeContributorInfo(std::string_view part, TNFe& nfe) {
  const std::string_view x = FromTitle(part, "Informações Complementares de Interesse do Contribuinte");
  if (!x.empty()) nfe.InfAdic.infCpl = LabelValue(x, "Descrição|&|", 0);
}

}  // namespace ZemoPagrel
