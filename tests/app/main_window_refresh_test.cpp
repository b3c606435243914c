// What the shown main window reads again every second, as every shell draws it: the connection line
// follows the worker's reports while it runs (a database that came up after start-up shows connected),
// and a status value has its whole text on hover wherever it does not show whole.
#include "app/main_window_refresh.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/database_module.h"

namespace vigilato {
namespace {

using State = WorkerControl::State;

TEST(MainWindowRefresh, TheConnectionLineFollowsTheWorkerEverySecond) {
  struct Case {
    const char* name;
    State state;
    std::optional<bool> reported;
    const char* status_text;
    Colour colour;
    const char* start_stop;
  };
  const Case cases[] = {
      {"connected by the worker after start-up found the database down", State::Running, true,
       "Banco de dados Conectado", kBlue, "Parar"},
      {"the worker lost the database", State::Running, false, "Banco de dados Disconectado", kRed, "Parar"},
      {"pausing, as the worker last saw it", State::Pausing, true, "Banco de dados Conectado", kBlue,
       "Parar"},
      {"paused: the database module itself, closed", State::Paused, true, "Banco de dados Disconectado", kRed,
       "Iniciar"},
  };
  const TDM closed;
  SettingsValues values;
  values.AliasOrv = "POSTO";
  values.HostClone = "CAIXA1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerStatusSnapshot status;
    status.connected = c.reported;
    const MainWindowRefresh refresh = RefreshMainWindow(c.state, status, closed, values, "LOG");
    EXPECT_EQ(refresh.window.status_text, c.status_text);
    EXPECT_EQ(refresh.window.status_colour, c.colour);
    EXPECT_EQ(refresh.window.database_host_text, "Alis: POSTO HostClone: CAIXA1");
    EXPECT_EQ(refresh.window.start_stop_caption, c.start_stop);
    EXPECT_EQ(refresh.status_area, DescribeStatusArea(c.state, status, "LOG"));
  }
}

TEST(MainWindowRefresh, AValueHasItsWholeTextOnHoverWhereverItIsCut) {
  struct Case {
    const char* name;
    StatusAreaLine line;
    bool cut_on_screen;
    std::string hover;
  };
  const Case cases[] = {
      {"cut by the model",
       {"Último erro:", "12:00:00 Erro…", "12:00:00 Erro longo"},
       false,
       "12:00:00 Erro longo"},
      {"cut by the model and the screen",
       {"Último erro:", "12:00:00 Erro…", "12:00:00 Erro longo"},
       true,
       "12:00:00 Erro longo"},
      {"whole in the model, cut by a wider font",
       {"Logs:", "C:\\Vigilato\\LOG", ""},
       true,
       "C:\\Vigilato\\LOG"},
      {"shown whole", {"Logs:", "C:\\Vigilato\\LOG", ""}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusValueHover(c.line, c.cut_on_screen), c.hover);
  }
}

}  // namespace
}  // namespace vigilato
