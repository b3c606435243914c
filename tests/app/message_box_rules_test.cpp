#include "app/message_box_rules.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vigilato {
namespace {

using M = MessageBoxMetrics;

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

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrepareMessageTest,
    ::testing::Values(
        PreparationCase{MessageKind::Erro, MessageIcon::Erro, false, false, false, false},
        PreparationCase{MessageKind::ErroVisita, MessageIcon::Erro, false, false, false, true},
        PreparationCase{MessageKind::Informacao, MessageIcon::Informacao, false, false, false, false},
        PreparationCase{MessageKind::ShowMessage, MessageIcon::Aviso, false, false, false, false},
        PreparationCase{MessageKind::SimNao, MessageIcon::Confirmacao, true, false, true, false},
        PreparationCase{MessageKind::SimNaoCancelar, MessageIcon::Confirmacao, true, true, true, false}));

TEST(LayOutMessageBoxTest, AMessageWidensTheBoxAndCentresTheLoneOkButton) {
  const MessageBoxLayout layout = LayOutMessageBox(false, 300, 60, M::kDesignedHeight);
  EXPECT_EQ(layout.width, 420);
  EXPECT_EQ(layout.height, M::kDesignedHeight + 20);
  EXPECT_EQ(layout.label_left, (420 - 300) / 2 + 20);
  ASSERT_TRUE(layout.ok_left.has_value());
  EXPECT_EQ(*layout.ok_left, (420 - M::kButtonWidth) / 2);
}

TEST(LayOutMessageBoxTest, AQuestionIsAtLeastWideEnoughForItsThreeButtons) {
  const MessageBoxLayout narrow = LayOutMessageBox(true, 100, 20, M::kDesignedHeight);
  EXPECT_EQ(narrow.width, M::kQuestionMinimumWidth);
  EXPECT_EQ(narrow.height, M::kDesignedHeight - 20);
  EXPECT_EQ(narrow.label_left, (M::kQuestionMinimumWidth - 100) / 2 + 10);
  EXPECT_FALSE(narrow.ok_left.has_value());
  EXPECT_EQ(LayOutMessageBox(true, 600, 20, M::kDesignedHeight).width, 720);
}

TEST(AnchorMessageBoxTest, TheDesignedSizeKeepsTheDesignedPlaces) {
  const MessageBoxAnchors anchors = AnchorMessageBox(M::kDesignedWidth, M::kDesignedHeight);
  EXPECT_EQ(anchors.ok_top, 73);
  EXPECT_EQ(anchors.nao_top, 79);
  EXPECT_EQ(anchors.cancelar_left, 259);
  EXPECT_EQ(anchors.cancelar_top, 79);
  EXPECT_EQ(anchors.logo_left, M::kDesignedWidth - M::kLogoWidth);
}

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

TEST(WithPlainLineBreaksTest, WindowsAndOldMacBreaksBecomeLineFeeds) {
  EXPECT_EQ(WithPlainLineBreaks("a\r\nb\rc\nd"), "a\nb\nc\nd");
  EXPECT_EQ(WithPlainLineBreaks("\r\n\r\n"), "\n\n");
  EXPECT_EQ(WithPlainLineBreaks("fim\r"), "fim\n");
}

TEST(MessageBoxRulesTest, TheForegroundTimerStopsAfterItsSixthTick) {
  EXPECT_FALSE(ForegroundTimerDone(5));
  EXPECT_TRUE(ForegroundTimerDone(6));
}

}  // namespace
}  // namespace vigilato
