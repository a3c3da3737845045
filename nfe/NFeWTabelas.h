// Field tables of the item-tax groups (internal to the NF-e writer). A row holds one field's
// layout columns and reads its value from the model group, so that a tax situation is a list of
// rows and one loop writes any of them.
#pragma once

#include <span>
#include <string_view>

#include "foundation/Gerador.h"

namespace kivNFeW::tabelas {

// How a row's value is written. Rate is the item-tax percentage, whose decimals follow the
// layout version (four from 3.10 on, two before); the other forms keep the row's sizes.
enum class Forma { Texto, Inteiro, Valor, Quantidade, Aliquota };

template <class Grupo>
struct Campo {
  std::string_view id;
  std::string_view tag;
  Forma forma;
  int minimo;
  int maximo;
  int ocorrencia;  // 1 mandatory, 0 optional
  std::string_view descricao;
  kivGerador::TFieldValue (*valor)(const Grupo&);
};

// Writes one row with the group's value; `versao310` chooses the rate's decimals.
template <class Grupo>
void EscreverCampo(kivGerador::TGerador& gerador, const Campo<Grupo>& campo, const Grupo& grupo, bool versao310) {
  using namespace kivGerador;
  FieldKind kind = fkString;
  int minimo = campo.minimo;
  int maximo = campo.maximo;
  switch (campo.forma) {
    case Forma::Texto: kind = fkString; break;
    case Forma::Inteiro: kind = fkInteger; break;
    case Forma::Valor: kind = fkDecimal2; break;
    case Forma::Quantidade: kind = fkDecimal4; break;
    case Forma::Aliquota:
      kind = versao310 ? fkDecimal4 : fkDecimal2;
      minimo = 1;
      maximo = versao310 ? 6 : 5;
      break;
  }
  gerador.WriteField(kind, campo.id, campo.tag, minimo, maximo, campo.ocorrencia, campo.valor(grupo), campo.descricao);
}

// Writes the rows in order.
template <class Grupo>
void EscreverCampos(kivGerador::TGerador& gerador, std::span<const Campo<Grupo>> campos, const Grupo& grupo,
                    bool versao310) {
  for (const Campo<Grupo>& campo : campos) EscreverCampo(gerador, campo, grupo, versao310);
}

}  // namespace kivNFeW::tabelas
