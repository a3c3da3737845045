#include "converter/PagrelCTe.h"

#include "converter/PagrelCTePage.h"
#include "cte/CTeComponent.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Util.h"

namespace ZemoPagrelCTe {

namespace {

// Without the 44-digit key of a model-57 document the page is not a CT-e consultation page
// (another document's page, a portal error page); writing a document from it would give an Id
// of "CTe" alone and whatever the other labels happen to hold.
void CheckPageIsACTe(std::string_view reduced) {
  const std::string key = ZemoUtil::KeepOnlyDigits(CellValue("Chavedeacesso", reduced));
  if (key.size() != 44)
    throw Exception("A página não é a consulta de um CT-e: não traz a chave de acesso de 44 dígitos.");
  if (key.substr(20, 2) != "57")
    throw Exception("A página não é a consulta de um CT-e: a chave de acesso " + key +
                    " é de um documento de modelo " + key.substr(20, 2) + ".");
}

}  // namespace

std::string CTePageToXml(std::string page, std::vector<std::string>* alerts) {
  PageAccessKey.clear();
  std::string xml;
  std::string id;
  {
    ZemoCTe::TZemoCTe component(nullptr);
    std::string reduced = ReducePage(page);
    std::string().swap(page);  // frees it (assigning an empty text would keep the buffer)
    CheckPageIsACTe(reduced);
    ZemoCTeConhecimentos::Conhecimento& document = component.Conhecimentos().Add();
    morvCTe::TCTe& cte = document.CTe;
    ReadIdentification(reduced, cte);
    ReadComplement(reduced, cte);
    ReadIssuer(TagValue("DADOSDOEMITENTE", reduced), cte);
    ReadRecipient(TagValue("DADOSDODESTINATARIO", reduced), cte);
    ReadSender(reduced, cte);
    ReadOtherPayer(TagValue("DADOSDOTOMADOR", reduced), cte);
    ReadServiceValues(reduced, cte);
    ReadCargoAndTaxes(reduced, cte);
    // The model holds everything now; the texts go before the document is written twice.
    std::string().swap(reduced);

    component.Conhecimentos().GenerateAll();
    // Only the alerts of this first writing are wanted; its text would sit beside the second.
    std::string().swap(document.XmlText);
    if (alerts) {
      TStringList lines;
      lines.SetText(document.AlertText);
      for (int i = 0; i < lines.Count(); ++i) alerts->push_back(lines[i]);
    }
    cte.infCTe.ID = PageAccessKey;
    // The first generation stored the key's numeric code back into the model; a code of zeros
    // comes back as 0, which would make the next generation draw a random one.
    if (cte.Ide.cCT == 0) cte.Ide.cCT = -2;
    xml = document.GenerateXml();
    id = cte.infCTe.ID;
  }
  // The Id is the page's key even where the model gives the writer another one; only the
  // first occurrence, the Id of infCte, is replaced.
  const std::size_t at = id.empty() ? std::string::npos : xml.find(id);
  if (at != std::string::npos) xml.replace(at, id.size(), "CTe" + PageAccessKey);
  return xml;
}

}  // namespace ZemoPagrelCTe
