#pragma once

#include "engine/FileService.h"

#include <cstdint>

// Writes size bytes at offset of file, with content of the run runId of their own: the push that
// drives a drive's own cache out before the samples are read back. part keeps each stretch's
// content apart from every other's and from the samples'.
int writePushPart(TestFile& file, std::int64_t offset, std::int64_t size, std::uint64_t runId,
                  std::uint32_t part);
