/*
 * Checks the message box's decisions as plain values: what each kind of message shows, how the box
 * is sized round its text, where the buttons go, and what keys, line breaks and timer ticks lead
 * to. The first two rules run from tables, one parameterised test per row; the others are single
 * tests with literal expectations. No test shares state with another, so they can run in any
 * order. Expected pixels are written out, so a changed metric shows up as a failing row.
 */
#include "app/message_box_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace vigilato {
namespace {

using M = MessageBoxMetrics;

// Rows fill this by position and the last four members are all bool, so a changed member order
// would still compile and silently test the wrong flag. OK has no column because the test expects
// it for every kind.
struct PreparationCase {
  MessageKind kind;
  MessageIcon icon;
  bool cancelar;
  bool nao;
  bool question;
  bool remote_support;
};

class PrepareMessageTest : public ::testing::TestWithParam<PreparationCase> {};

TEST_P(PrepareMessageTest, ShowsItsIconAndButtons) {
  const PreparationCase& c = GetParam();
  const MessagePreparation p = PrepareMessage(c.kind);
  EXPECT_EQ(p.icon, c.icon);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(std::tie(p.cancelar, p.nao, p.question, p.remote_support),
            std::tie(c.cancelar, c.nao, c.question, c.remote_support));
}

// SimNao offers cancelar but not nao; only SimNaoCancelar has all three buttons. ErroVisita
// differs from Erro in remote support alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrepareMessageTest,
    ::testing::Values(
        PreparationCase{MessageKind::Erro, MessageIcon::Erro, false, false, false, false},
        PreparationCase{MessageKind::ErroVisita, MessageIcon::Erro, false, false, false, true},
        PreparationCase{MessageKind::Informacao, MessageIcon::Informacao, false, false, false, false},
        PreparationCase{MessageKind::ShowMessage, MessageIcon::Aviso, false, false, false, false},
        PreparationCase{MessageKind::SimNao, MessageIcon::Confirmacao, true, false, true, false},
        PreparationCase{MessageKind::SimNaoCancelar, MessageIcon::Confirmacao, true, true, true, false}));

struct LayoutCase {
  const char* name;
  bool question;
  int label_width;
  int label_height;
  int width;  // expected
  int height;
  int label_left;
  // Empty for a question, whose OK button is not centred alone.
  std::optional<int> ok_left;
};

class LayOutMessageBoxTest : public ::testing::TestWithParam<LayoutCase> {};

// The box is 120 pixels wider than its text (a question at least 521) and grows by the text's height
// less 40; the text is centred with an offset; only a lone OK button is centred.
TEST_P(LayOutMessageBoxTest, FollowsTheLabel) {
  const LayoutCase& c = GetParam();
  const MessageBoxLayout layout =
      LayOutMessageBox(c.question, c.label_width, c.label_height, M::kDesignedHeight);
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);
  EXPECT_EQ(layout.label_left, c.label_left);
  EXPECT_EQ(layout.ok_left, c.ok_left);
}

// Message: 300 + 120 = 420 wide, the text at (420 - 300) / 2 + 20 = 80. NarrowQuestion is held at
// 521, its text at (521 - 100) / 2 + 10 = 220, so a question's offset is 10, not 20. A text of 401
// meets the minimum exactly.
INSTANTIATE_TEST_SUITE_P(
    Labels, LayOutMessageBoxTest,
    ::testing::Values(LayoutCase{"Message", false, 300, 60, 420, 184, 80, 82},
                      LayoutCase{"ThreeLineMessage", false, 200, 57, 320, 181, 80, 32},
                      // A short text: the OK picture is wider than the box and hangs over both edges.
                      LayoutCase{"ShortMessage", false, 30, 16, 150, 140, 80, -53},
                      LayoutCase{"NarrowQuestion", true, 100, 20, 521, 144, 220, std::nullopt},
                      LayoutCase{"QuestionAtTheMinimum", true, 401, 20, 521, 144, 70, std::nullopt},
                      LayoutCase{"WideQuestion", true, 600, 20, 720, 144, 70, std::nullopt}),
    [](const ::testing::TestParamInfo<LayoutCase>& param_info) {
      // GoogleTest takes this as part of the test name, so each row's name must be unique and free
      // of spaces and punctuation.
      return std::string(param_info.param.name);
    });

TEST(AnchorMessageBoxTest, TheDesignedSizeKeepsTheDesignedPlaces) {
  const MessageBoxAnchors anchors = AnchorMessageBox(M::kDesignedWidth, M::kDesignedHeight);
  EXPECT_EQ(anchors.ok_top, 73);
  EXPECT_EQ(anchors.nao_top, 79);
  EXPECT_EQ(anchors.cancelar_left, 259);
  EXPECT_EQ(anchors.cancelar_top, 79);
  EXPECT_EQ(anchors.logo_left, M::kDesignedWidth - M::kLogoWidth);
}

// Growth moves a button by the same amount: 30 more in height takes OK from 73 to 103, and 100
// more in width takes cancelar from 259 to 359.
TEST(AnchorMessageBoxTest, TheButtonsFollowTheBottomAndRightEdges) {
  const MessageBoxAnchors anchors = AnchorMessageBox(M::kDesignedWidth + 100, M::kDesignedHeight + 30);
  EXPECT_EQ(anchors.ok_top, 103);
  EXPECT_EQ(anchors.nao_top, 109);
  EXPECT_EQ(anchors.cancelar_left, 359);
  EXPECT_EQ(anchors.cancelar_top, 109);
}

TEST(ResultForKeyTest, EnterAndSpaceConfirmEscapeCancelsOthersDoNothing) {
  EXPECT_EQ(ResultForKey(MessageKey::Enter), MessageResult::mrOk);
  EXPECT_EQ(ResultForKey(MessageKey::Space), MessageResult::mrOk);
  EXPECT_EQ(ResultForKey(MessageKey::Escape), MessageResult::mrCancel);
  EXPECT_FALSE(ResultForKey(MessageKey::Other).has_value());
}

// A CR LF pair counts as one break, so two pairs give two line feeds, not four; a lone CR converts
// even as the last character.
TEST(WithPlainLineBreaksTest, WindowsAndOldMacBreaksBecomeLineFeeds) {
  EXPECT_EQ(WithPlainLineBreaks("a\r\nb\rc\nd"), "a\nb\nc\nd");
  EXPECT_EQ(WithPlainLineBreaks("\r\n\r\n"), "\n\n");
  EXPECT_EQ(WithPlainLineBreaks("fim\r"), "fim\n");
}

TEST(MessageBoxRulesTest, TheLogoOpensTheRemoteSupportPage) {
  EXPECT_EQ(RemoteSupportAddress(), "http://cliente.varnel.com.br/visitavirtual");
}

// Ticks 5 and 6 pin both sides of the limit.
TEST(MessageBoxRulesTest, TheForegroundTimerStopsAfterItsSixthTick) {
  EXPECT_FALSE(ForegroundTimerDone(5));
  EXPECT_TRUE(ForegroundTimerDone(6));
}

}  // namespace
}  // namespace vigilato
