/*
 * Checks how the connection flag, the settings and the worker's state turn into the main window's
 * texts, colours and enabled buttons. The functions under test work on plain values, so no window,
 * worker or database is needed here.
 */
#include "app/desktop_content.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

using State = WorkerControl::State;

TEST(DescribeMainWindowTest, ConnectedReadsBlueWithTheAliasAndHostInBlack) {
  const MainWindowContent content =
      DescribeMainWindow(true, SettingsValues{"VARADE3", "CAIXA01", "Item", ""}, State::Paused);
  EXPECT_EQ(content.status_text, "Banco de dados Conectado");
  EXPECT_EQ(content.status_colour, kBlue);
  EXPECT_EQ(content.database_host_text, "Alis: VARADE3 HostClone: CAIXA01");
  EXPECT_EQ(content.database_host_colour, kBlack);
}

TEST(DescribeMainWindowTest, DisconnectedReadsRedWithTheAliasAndHostGreyed) {
  const MainWindowContent content = DescribeMainWindow(false, SettingsValues{"", "", "", ""}, State::Running);
  EXPECT_EQ(content.status_text, "Banco de dados Disconectado");
  EXPECT_EQ(content.status_colour, kRed);
  // The labels stay when both values are empty, which leaves two spaces after the first colon: one
  // from its label and one before the next.
  EXPECT_EQ(content.database_host_text, "Alis:  HostClone: ");
  EXPECT_EQ(content.database_host_colour, kGrey);
}

struct ButtonsCase {
  State state;
  const char* caption;
  bool start_stop_enabled;
  bool config_enabled;
};

class WorkerButtonsTest : public ::testing::TestWithParam<ButtonsCase> {};

// "Iniciar" and the settings button wait until the worker has really stopped at its gate.
TEST_P(WorkerButtonsTest, FollowTheWorkersRealState) {
  const ButtonsCase& c = GetParam();
  MainWindowContent content;
  // Fills in the content it is given instead of returning a new one.
  DescribeWorkerButtons(c.state, content);
  EXPECT_EQ(content.start_stop_caption, c.caption);
  EXPECT_EQ(content.start_stop_enabled, c.start_stop_enabled);
  EXPECT_EQ(content.config_enabled, c.config_enabled);
}

// Pausing is the state between the two: the caption is still "Parar", but both buttons are off
// until the worker reaches its gate. The settings button is on only in Paused.
INSTANTIATE_TEST_SUITE_P(States, WorkerButtonsTest,
                         ::testing::Values(ButtonsCase{State::Paused, "Iniciar", true, true},
                                           ButtonsCase{State::Running, "Parar", true, false},
                                           ButtonsCase{State::Pausing, "Parar", false, false}));

TEST(SettingsNameAliasAndHostTest, BothAreNeeded) {
  // The kind and the filter are empty here too, so neither counts towards the answer.
  EXPECT_TRUE(SettingsNameAliasAndHost(SettingsValues{"A", "H", "", ""}));
  EXPECT_FALSE(SettingsNameAliasAndHost(SettingsValues{"", "H", "", ""}));
  EXPECT_FALSE(SettingsNameAliasAndHost(SettingsValues{"A", "", "", ""}));
  EXPECT_FALSE(SettingsNameAliasAndHost(SettingsValues{"", "", "", ""}));
}

}  // namespace
}  // namespace vigilato
