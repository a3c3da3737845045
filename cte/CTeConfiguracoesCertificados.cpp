// The members of TCertificadosConf that reach the certificate store. They stand apart from the
// rest of the settings so that a program that never asks for a certificate (the converter) does
// not link the store and the cryptographic library behind it.
#include "cte/CTeConfiguracoes.h"
#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "services/Certificados.h"
#include "services/CertificadosToken.h"

namespace ZemoCTeConfiguracoes {

// The three certificate values come from the certificate in the store; the lookup fills them
// on first use, while they are still 0 or empty.
TDateTime TCertificadosConf::DataVenc() {
  if (DFeUtil::IsEmpty(numeroSerie_)) return 0;
  if (dataVenc_ == 0) GetCertificate();
  return dataVenc_;
}

std::string TCertificadosConf::SubjectName() {
  if (DFeUtil::IsEmpty(numeroSerie_)) return {};
  if (subjectName_.empty()) GetCertificate();
  return subjectName_;
}

std::string TCertificadosConf::CNPJ() {
  if (DFeUtil::IsEmpty(numeroSerie_)) return {};
  if (cnpj_.empty()) GetCertificate();
  return cnpj_;
}

ZemoCertificados::PCertificado TCertificadosConf::GetCertificate() {
  const std::string serial = NumeroSerie();
  if (serial.empty()) throw Exception("Número de Série do Certificado Digital não especificado !");
  const std::string module = rtl::Trim(ModuloPKCS11);
  ZemoCertificados::PCertificado found =
      module.empty() ? ZemoCertificados::FindCertificate(PathCertificados(), serial, Senha)
                     : ZemoCertificados::FindTokenCertificate(module, rtl::Trim(RotuloToken), serial, Senha);
  if (!found) throw Exception("Certificado Digital não encontrado!");
  dataVenc_ = found->DataVenc();
  subjectName_ = found->SubjectName();
  if (!found->CNPJ().empty()) cnpj_ = found->CNPJ();
  return found;
}

// The lookup picks the store, so it is the one that knows both caches.
void TCertificadosConf::ClearCache() {
  ZemoCertificados::ClearCache();
  ZemoCertificados::ClearTokenCache();
}

}  // namespace ZemoCTeConfiguracoes
