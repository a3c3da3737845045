// Small helpers of the CT-e group-writer tests: dates, alert lists and valid identifiers.
#pragma once

#include <string>
#include <vector>

#include "cte/CTeW.h"
#include "foundation/AccessKey.h"
#include "foundation/DateTime.h"

namespace ctewtest {

inline TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, 0);
}

inline std::vector<std::string> Alerts(const morvCTeW::TCTeW& w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.Gerador.ListaDeAlertas.Count(); ++i) out.push_back(w.Gerador.ListaDeAlertas[i]);
  return out;
}

// The 44 digits of a valid key of model `model` issued by the CNPJ in May 2012.
inline std::string KeyDigits(int model, int number, const std::string& cnpj = "11444777000161") {
  std::string key;
  kivAuxiliar::BuildNFeAccessKey(key, 35, 10000000 + number, model, 1, number, 1, At(2012, 5, 2), cnpj);
  return key.substr(3);
}

// The default alert line.
inline std::string Alert(const std::string& path, const std::string& id, const std::string& tag,
                         const std::string& description, const std::string& message) {
  return "TAG:" + path + " ID:" + id + "/" + tag + "(" + description + ") - " + message + ".";
}

inline const std::string kTooMany = "Número de ocorrências maior que o máximo permitido - Máximo ";

}  // namespace ctewtest
