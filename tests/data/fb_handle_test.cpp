// The holder of a Firebird interface, on the client library's own objects: it lets go of each exactly
// once, and never of one a call has already ended.
#include "data/fb_handle.h"

#include <gtest/gtest.h>

#include <utility>

#include "data/fb_status.h"

namespace vigilato {
namespace {

// A metadata builder with one reference of the test's own besides the one given to the holder:
// releasing that last one tells how many the holder left (zero once it is gone).
class FbHandleTest : public ::testing::Test {
 protected:
  FbHandleTest() {
    FbStatus status;
    builder_ = FbMaster()->getMetadataBuilder(status.get(), 1);
    status.Check();
    builder_->addRef();
  }

  // Releases the test's own reference; the number left is the holder's.
  int ReferencesLeftAfterTheTests() { return builder_->release(); }

  Firebird::IMetadataBuilder* builder_ = nullptr;
};

TEST_F(FbHandleTest, ReleasesItsReferenceOnceWhenItGoes) {
  { const FbHandle<Firebird::IMetadataBuilder> handle(builder_); }
  EXPECT_EQ(ReferencesLeftAfterTheTests(), 0);
}

TEST_F(FbHandleTest, AMoveHandsTheReferenceOverWithoutReleasingIt) {
  FbHandle<Firebird::IMetadataBuilder> second;
  {
    FbHandle<Firebird::IMetadataBuilder> first(builder_);
    second = std::move(first);
    EXPECT_FALSE(first);
  }
  EXPECT_EQ(second.get(), builder_);
  second.Reset();
  EXPECT_EQ(ReferencesLeftAfterTheTests(), 0);
}

TEST_F(FbHandleTest, AfterAnEndingCallItReleasesOnlyWhenTheCallFailed) {
  {
    FbHandle<Firebird::IMetadataBuilder> ended(builder_);
    ended.AfterEndingCall(false);  // as if the call had released it
    EXPECT_FALSE(ended);
  }
  builder_->addRef();
  {
    FbHandle<Firebird::IMetadataBuilder> failed(builder_);
    failed.AfterEndingCall(true);
    EXPECT_FALSE(failed);
  }
  // The first holder left its reference (the "ended" call stands in for it), the second released its.
  EXPECT_EQ(ReferencesLeftAfterTheTests(), 1);
  builder_->release();
}

}  // namespace
}  // namespace vigilato
