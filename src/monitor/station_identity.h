// Who the station is, to its database and to the price service: the values the worker's two steps read
// from the station's parameters, loaded together by DMConectar.
#pragma once

#include <cstdint>
#include <string>

namespace vigilato {

class TDM;

struct StationIdentity {
  std::string nom_host_trabalho;  // the host this computer works as (the setting HostClone)
  std::string orv;                // the product the station runs
  std::int32_t cod_consumidor_padrao = 0;
  std::int32_t cod_forma_pagto_padrao = 0;
  std::string tipo_preco_padrao;  // read for the retail product only; others keep an earlier load's
  std::string token_integracao;
  std::string codigo_empresa;

  friend bool operator==(const StationIdentity&, const StationIdentity&) = default;
};

// Reads the parameters of the connected station into `identity`, for its host (nom_host_trabalho), one
// after another: when a read fails, the values read before it are already in `identity`. Database
// errors raise DatabaseError.
void LoadStationIdentity(TDM& dm, StationIdentity& identity);

}  // namespace vigilato
