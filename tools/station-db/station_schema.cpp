#include "station_schema.h"

namespace vigilato::station_db {

const std::vector<std::string>& SchemaStatements() {
  // NUMERIC(15,4) is stored as DOUBLE PRECISION in dialect 1, as in the stations' own databases.
  static const std::vector<std::string> statements = {
      "CREATE TABLE TAB_PARAMETRO_SISTEMA ("
      " COD_PARAMETRO INTEGER NOT NULL,"
      " VAL_PARAMETRO VARCHAR(250),"
      " CONSTRAINT PK_TAB_PARAMETRO_SISTEMA PRIMARY KEY (COD_PARAMETRO))",

      "CREATE TABLE TAB_PARAMETRO_HOST ("
      " COD_PARAMETRO INTEGER NOT NULL,"
      " NOM_HOST VARCHAR(60) NOT NULL,"
      " VAL_PARAMETRO VARCHAR(250),"
      " CONSTRAINT PK_TAB_PARAMETRO_HOST PRIMARY KEY (COD_PARAMETRO, NOM_HOST))",

      "CREATE TABLE TAB_ITEM ("
      " COD_BARRA VARCHAR(20) NOT NULL,"
      " DES_ITEM VARCHAR(60),"
      " IND_COMBUSTIVEL CHAR(1) DEFAULT 'N',"
      " COD_NCM VARCHAR(10),"
      " DES_SUBGRUPO_ITEM VARCHAR(40),"
      " VAL_PRECO_A NUMERIC(15,4),"
      " VAL_PRECO_B NUMERIC(15,4),"
      " VAL_PRECO_C NUMERIC(15,4),"
      " VAL_PRECO_D NUMERIC(15,4),"
      " VAL_PRECO_E NUMERIC(15,4),"
      " CONSTRAINT PK_TAB_ITEM PRIMARY KEY (COD_BARRA))",

      "CREATE INDEX IX_TAB_ITEM_COMBUSTIVEL ON TAB_ITEM (IND_COMBUSTIVEL)",

      "CREATE TABLE TAB_TANQUE ("
      " COD_TANQUE INTEGER NOT NULL,"
      " DES_PRODUTO VARCHAR(40),"
      " CONSTRAINT PK_TAB_TANQUE PRIMARY KEY (COD_TANQUE))",

      "CREATE TABLE TAB_BICO ("
      " COD_BICO INTEGER NOT NULL,"
      " COD_BARRA VARCHAR(20),"
      " IND_DESATIVADO CHAR(1) DEFAULT 'N',"
      " COD_TANQUE INTEGER,"
      " VAL_ACRESCIMO NUMERIC(15,4),"
      " CONSTRAINT PK_TAB_BICO PRIMARY KEY (COD_BICO))",

      "CREATE INDEX IX_TAB_BICO_COD_BARRA ON TAB_BICO (COD_BARRA)",

      "CREATE TABLE TAB_MONITORAMENTO_PRECO ("
      " COD_BARRA VARCHAR(20) NOT NULL,"
      " IND_APP CHAR(2) NOT NULL,"
      " IND_NOTIFICADO CHAR(1),"
      " IND_ITEM_NOVO CHAR(1),"
      " VAL_ULTIMO_PRECO NUMERIC(15,4),"
      " DTA_ALTERACAO DATE,"
      " CONSTRAINT PK_TAB_MONITORAMENTO_PRECO PRIMARY KEY (COD_BARRA, IND_APP))",

      "CREATE INDEX IX_TAB_MONITORAMENTO_NOTIFICADO ON TAB_MONITORAMENTO_PRECO (IND_NOTIFICADO)",

      // The standard selling price of an item: its first price column, plus the nozzle's surcharge
      // when a nozzle of the item is given (stations price a fuel at the pump differently). No row for
      // an unknown barcode; a row with a NULL price when the item has none. Customer, host, payment
      // form and day are accepted as the station's procedure takes them.
      "CREATE PROCEDURE SP_OBTEM_PRECO_PADRAO ("
      " CODCLIENTE INTEGER,"
      " CODBARRA VARCHAR(20),"
      " CODBICO INTEGER,"
      " NOMHOST VARCHAR(60),"
      " CODFORMAPAGTO INTEGER,"
      " DATA DATE)"
      " RETURNS (PRECOPADRAO NUMERIC(15,4))"
      " AS"
      " BEGIN"
      "   FOR SELECT I.VAL_PRECO_A + COALESCE((SELECT FIRST 1 B.VAL_ACRESCIMO FROM TAB_BICO B"
      "     WHERE B.COD_BICO = :CODBICO AND B.COD_BARRA = I.COD_BARRA), 0)"
      "     FROM TAB_ITEM I WHERE I.COD_BARRA = :CODBARRA INTO :PRECOPADRAO DO"
      "     SUSPEND;"
      " END",
  };
  return statements;
}

}  // namespace vigilato::station_db
