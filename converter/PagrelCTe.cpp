#include "converter/PagrelCTe.h"

#include "foundation/Exceptions.h"

namespace ZemoPagrelCTe {

std::string CTePageToXml(const std::string& /*page*/) {
  throw Exception("A conversão de páginas de CT-e ainda não está disponível nesta versão.");
}

}  // namespace ZemoPagrelCTe
