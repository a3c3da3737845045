#include "converter/PagrelCTe.h"

#include "converter/PagrelCTePage.h"
#include "foundation/Exceptions.h"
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

std::string CTePageToXml(const std::string& page) {
  PageAccessKey.clear();
  const std::string reduced = ReducePage(page);
  CheckPageIsACTe(reduced);
  morvCTe::TCTe cte;
  ReadIdentification(reduced, cte);
  ReadComplement(reduced, cte);
  ReadIssuer(TagValue("DADOSDOEMITENTE", reduced), cte);
  ReadRecipient(TagValue("DADOSDODESTINATARIO", reduced), cte);
  ReadSender(reduced, cte);
  ReadOtherPayer(TagValue("DADOSDOTOMADOR", reduced), cte);
  ReadServiceValues(reduced, cte);
  ReadCargoAndTaxes(reduced, cte);
  throw Exception("A conversão de páginas de CT-e ainda não está disponível nesta versão.");
}

}  // namespace ZemoPagrelCTe
