// Every picture converted at build time is in the program and decodes at the size it is drawn at.
#include <gtest/gtest.h>

#include "desktop/win32/picture.h"
#include "desktop/win32/win32_resources.h"

namespace vigilato::win32_shell {
namespace {

TEST(PictureTest, EveryPictureDecodesAtItsDesignedSizeAndAtTwiceThat) {
  for (const int resource :
       {IDP_AVISO, IDP_BANNER, IDP_BOTAO_CANCELAR, IDP_BOTAO_NAO, IDP_BOTAO_OK, IDP_CANCELAR, IDP_CONFIRMACAO,
        IDP_CONFIRMAR, IDP_ERRO, IDP_INFORMACAO, IDP_VISITA_VIRTUAL}) {
    SCOPED_TRACE(resource);
    const SIZE own = DesignedPictureSize(resource);
    ASSERT_GT(own.cx, 0);
    ASSERT_GT(own.cy, 0);
    for (const int factor : {1, 2}) {
      const Picture picture(resource, own.cx * factor, own.cy * factor);
      EXPECT_FALSE(picture.Empty());
      EXPECT_EQ(picture.Width(), own.cx * factor);
    }
  }
  EXPECT_EQ(DesignedPictureSize(IDP_ERRO).cx, 44);
}

}  // namespace
}  // namespace vigilato::win32_shell
