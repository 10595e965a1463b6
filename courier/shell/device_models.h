#pragma once

#include <cstdint>
#include <string>

// The device model table and the names of the media categories, read by the main window.
// Neither keeps state.

// Picture file in the "Skins" folder of dataFolder for a TrackVault model code.
std::u16string DevicePictureName(std::int32_t modelCode);
// Index into the device tree's image list for a TrackVault model code.
std::int32_t DeviceImageIndex(std::int32_t modelCode);
// Name of a category kind (a list id's low word); empty for kinds without one, 5 included.
std::u16string CategoryName(std::uint32_t kind);
