#pragma once
// The effect byte of a map slot: where and how its tile is drawn in the cell.
#include <cstdint>

namespace qm {

// Effect codes with a meaning of their own; every other value draws the tile over
// the whole cell unchanged.
enum EffectCode : std::uint8_t {
  EffectPositionFull = 0,
  EffectPositionUpperLeft = 1,
  EffectPositionUpperCenter = 2,
  EffectPositionUpperRight = 3,
  EffectPositionCenterLeft = 4,
  EffectPositionCenter = 5,
  EffectPositionCenterRight = 6,
  EffectPositionLowerLeft = 7,
  EffectPositionLowerCenter = 8,
  EffectPositionLowerRight = 9,
  EffectTiledFull = 10,
  EffectTiledHorizontalUpper = 11,
  EffectTiledHorizontalLower = 12,
  EffectTiledVerticalLeft = 13,
  EffectTiledVerticalRight = 14,
  EffectTiledUpperLeftDiagonal = 15,
  EffectTiledUpperRightDiagonal = 16,
  EffectTiledLowerRightDiagonal = 17,
  EffectTiledLowerLeftDiagonal = 18,
  EffectMaskUpperLeftDiagonal = 19,
  EffectMaskLowerRightDiagonal = 20,
  EffectMaskLowerLeftDiagonal = 21,
  EffectMaskUpperRightDiagonal = 22,
  EffectMaskCrossSection = 23,
  EffectMaskHorizontalSection = 24,
  EffectMaskVerticalSection = 25,
  EffectMaskUpperTSection = 26,
  EffectMaskLowerTSection = 27,
  EffectMaskLeftTSection = 28,
  EffectMaskRightTSection = 29,
  EffectMaskUpperLeftSection = 30,
  EffectMaskUpperRightSection = 31,
  EffectMaskLowerLeftSection = 32,
  EffectMaskLowerRightSection = 33,
  EffectTransparent10 = 34,
  EffectTransparent20 = 35,
  EffectTransparent30 = 36,
  EffectTransparent40 = 37,
  EffectTransparent50 = 38,
  EffectTransparent60 = 39,
  EffectTransparent70 = 40,
  EffectTransparent80 = 41,
  EffectTransparent90 = 42,
  EffectZoomUpperLeftQuarter = 43,
  EffectZoomUpperRightQuarter = 44,
  EffectZoomLowerLeftQuarter = 45,
  EffectZoomLowerRightQuarter = 46,
  EffectTiledHorizontalCenter = 47,
  EffectTiledVerticalCenter = 48,
  EffectMaskShadedVerticalSection = 55,
};

// Codes that edit the tile's alpha: the diagonal and wall-section masks, and the
// nine opacity steps.
constexpr bool IsMask(int effect) {
  return (effect >= EffectMaskUpperLeftDiagonal && effect <= EffectMaskLowerRightSection) ||
         effect == EffectMaskShadedVerticalSection;
}
constexpr bool IsOpacity(int effect) {
  return effect >= EffectTransparent10 && effect <= EffectTransparent90;
}
// Codes that draw one quarter of the tile over the whole cell.
constexpr bool IsZoom(int effect) {
  return effect >= EffectZoomUpperLeftQuarter && effect <= EffectZoomLowerRightQuarter;
}

}  // namespace qm
