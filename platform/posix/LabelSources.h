#pragma once

#include <string>

// The label in the superblock of a device, read with libblkid; empty when there is none or the
// device cannot be read.
std::string probedVolumeLabel(const std::string& device);

// A by-label link name with its "\x20"-style escapes turned back into characters.
std::string decodeLabelLinkName(const std::string& name);
