#include "model/oemdev_model.h"

#include <gtest/gtest.h>

namespace {

// Who makes a booklet: each duplex choice on a model with and without the
// driver's booklet, and without a model record.
TEST(OemDevModel, WhoMakesTheBooklet) {
  DeviceDescription driver{}, device{};
  driver.BookletPrint = 1;
  struct Row {
    const DeviceDescription* desc;
    int duplex;
    bool byDriver, byDevice;
  };
  const Row rows[] = {
      {&driver, oemval::kDuplexBooklet, true, false},
      {&driver, oemval::kDuplexBookletNoReduction, true, false},
      {&driver, oemval::kDuplexTwoSided, false, false},
      {&device, oemval::kDuplexBooklet, false, true},
      {&device, oemval::kDuplexOneSided, false, false},
      {nullptr, oemval::kDuplexBookletNoReduction, false, true},
  };
  for (const Row& r : rows) {
    OEMDEV d{};
    d.nDuplex = BYTE(r.duplex);
    EXPECT_EQ(oemval::IsDriverBooklet(r.desc, d), r.byDriver) << r.duplex;
    EXPECT_EQ(oemval::IsDeviceBooklet(r.desc, d), r.byDevice) << r.duplex;
  }
  EXPECT_TRUE(oemval::DriverMakesBooklets(&driver));
  EXPECT_FALSE(oemval::DriverMakesBooklets(&device));
  EXPECT_FALSE(oemval::DriverMakesBooklets(nullptr));
}

}  // namespace
