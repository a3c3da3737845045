#include "nfe/Pagrel.h"

#include "foundation/Exceptions.h"

namespace ZemoPagrel {

std::string NFePageToXml(const std::string& /*page*/) {
  throw Exception("A conversão de páginas de NF-e ainda não está disponível nesta versão.");
}

}  // namespace ZemoPagrel
