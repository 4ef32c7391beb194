#include "platform/VolumeLabels.h"

#include "Volume.h"

// On Windows a drive's source is its root folder.
std::string volumeLabelOf(const std::string& source) {
    const std::optional<VolumeFacts> volume = volumeFactsOf(source);
    return volume ? volume->label : std::string();
}
