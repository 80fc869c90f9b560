// Conversions between IEEE singles and the units' Pic32 float.
#pragma once

#include "device/memory/position_records.h"

// Zero (also -0.0) becomes four zero bytes; NaN and infinities keep exponent 255.
Pic32 FloatToPic32(float Value);
// False with NaN in AResult for exponent 255 and for denormals; any zero becomes +0.0.
bool TryPic32ToFloat(const Pic32& Value, float& AResult);
// NaN for a value TryPic32ToFloat refuses.
float Pic32ToFloat(const Pic32& Value);
