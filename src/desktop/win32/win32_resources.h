// Identifiers of the program's resources, shared by the resource script and the code.
#pragma once

#define IDI_VIGILATO 1
#define IDI_TRAY_RUNNING 2
#define IDI_TRAY_PAUSED 3
#define IDI_TRAY_FAILING 4

#define IDP_AVISO 101
#define IDP_BANNER 102
#define IDP_BOTAO_CANCELAR 103
#define IDP_BOTAO_NAO 104
#define IDP_BOTAO_OK 105
#define IDP_CANCELAR 106
#define IDP_CONFIRMACAO 107
#define IDP_CONFIRMAR 108
#define IDP_ERRO 109
#define IDP_INFORMACAO 110
#define IDP_VISITA_VIRTUAL 111
