/*
 * Makes ICC profiles with Little CMS and returns them as bytes; both makers pass their new handle
 * to saved_profile, which closes it.
 */
#include "support/icc_profiles.h"

#include <gtest/gtest.h>

namespace pellora::testing {

std::vector<std::uint8_t> saved_profile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size, which the second call needs.
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

std::vector<std::uint8_t> srgb_profile() { return saved_profile(cmsCreate_sRGBProfile()); }

std::vector<std::uint8_t> grey_profile() {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  std::vector<std::uint8_t> bytes = saved_profile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  cmsFreeToneCurve(gamma);
  return bytes;
}

}  // namespace pellora::testing
