// The NF-e page converter's entry and builder: the page cut into its sections in page order,
// each section handed to its reader, the products cut into items, and the filled model written
// as XML.
#include "nfe/Pagrel.h"

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "nfe/NFeW.h"

namespace ZemoPagrel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where the first item starts in the products part: past the section title and the column
// headers of the product table.
constexpr std::size_t kFirstItemPosition = 88;

// Splits `rest` at the title (matched ignoring case): returns the text before it and leaves
// `rest` starting at the title. Not found: returns the empty text and leaves `rest` as it is.
std::string_view SplitView(std::string_view title, std::string_view& rest) {
  const std::size_t at = FindIgnoringCase(rest, title);
  if (at == npos) return {};
  const std::string_view before = rest.substr(0, at);
  rest.remove_prefix(at);
  return before;
}

// A page is an NF-e page only when it shows the 44-digit key of a model-55 document.
void CheckAccessKey(const kivNFe::TNFe& nfe) {
  const std::string& key = nfe.infNFe.ID;
  if (key.size() != 44 || key.substr(20, 2) != "55")
    throw Exception("A página não é a consulta de uma NF-e: não mostra uma chave de acesso de 44 dígitos do modelo 55.");
}

// An invoice always has items; when none shows its product code or description the readers did
// not find the products part (a page of another shape, or cut off), and a document with empty
// items would be written as if it were the page's.
void CheckSomeItemWasRead(const kivNFe::TNFe& nfe) {
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    const kivNFe::TProd& prod = nfe.Det[i].Prod;
    if (!rtl::Trim(prod.cProd).empty() || !rtl::Trim(prod.xProd).empty()) return;
  }
  throw Exception("A página não mostra nenhum item da NF-e que possa ser lido: não foram encontrados o "
                  "código e a descrição de nenhum produto.");
}

}  // namespace

std::string NFePageToXml(std::string page, std::vector<std::string>* alerts) {
  const std::string reduced = ReduceNFePage(page);
  std::string().swap(page);  // frees it (assigning an empty text would keep the buffer)
  return BuildNFeXmlFromPageText(reduced, alerts);
}

std::vector<std::string_view> SplitItemTexts(std::string_view products) {
  std::vector<std::string_view> items;
  std::string_view rest = products.size() >= kFirstItemPosition ? products.substr(kFirstItemPosition - 1)
                                                                : std::string_view();
  for (int n = 2; n <= kMaxItems + 1; ++n) {
    const std::string marker = std::string(kEntrySeparator) + rtl::IntToStr(n) + std::string(kEntrySeparator);
    const std::size_t at = rest.find(marker);
    if (at == npos) {
      items.push_back(rest);
      return items;
    }
    items.push_back(rest.substr(0, at));
    rest.remove_prefix(at);
  }
  // The rest, from the marker after the last item kept, is dropped.
  return items;
}

void FillNFeFromPageText(std::string_view text, kivNFe::TNFe& nfe) {
  std::string_view rest = text;
  const std::string_view identification = SplitView("Dados do Emitente", rest);
  ReadNFeIdentification(identification, rest, nfe);
  CheckAccessKey(nfe);
  ReadNFeFiscoInfo(rest, nfe);

  const bool sender = rest.find("Dados do Remetente") != npos;
  const std::string_view issuer = SplitView(sender ? "Dados do Remetente" : "Dados do destinatário", rest);
  ReadNFeIssuer(issuer, nfe);

  const std::string_view recipient = SplitView("Dados do Transporte", rest);
  ReadNFeRecipient(recipient, nfe);
  ReadNFeTotals(recipient, nfe);

  const std::string_view transport = SplitView("Dados dos Produtos e Serviços", rest);
  ReadNFeTransport(transport, nfe);
  ReadNFeDuplicates(transport, nfe);
  ReadNFeAvulsa(transport, nfe);
  ReadNFeContributorInfo(transport, nfe);

  for (const std::string_view itemText : SplitItemTexts(rest)) {
    kivNFe::TDetCollectionItem& item = nfe.Det.Add();
    ReadNFeItem(itemText, nfe.Det.Count(), item);
  }
}

std::string BuildNFeXmlFromPageText(std::string_view text, std::vector<std::string>* alerts) {
  kivNFe::TNFe nfe;
  FillNFeFromPageText(text, nfe);
  CheckSomeItemWasRead(nfe);
  // The document is written with what the page shows; the alerts go to the caller.
  kivNFeW::TNFeW writer(nfe);
  writer.GenerateXml();
  if (alerts) {
    const TStringList& list = writer.Gerador.ListaDeAlertas;
    for (int i = 0; i < list.Count(); ++i) alerts->push_back(list[i]);
  }
  return writer.Gerador.ArquivoFormatoXML;
}

}  // namespace ZemoPagrel
