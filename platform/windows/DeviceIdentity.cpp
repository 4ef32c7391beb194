#include "platform/DeviceIdentity.h"

#include "Wide.h"

#include <windows.h>
#include <winioctl.h>

#include <vector>

namespace {

// A string the storage descriptor holds at offset, its padding trimmed; empty when it has none.
std::string descriptorText(const std::vector<unsigned char>& buffer, DWORD offset) {
    if (offset == 0 || offset >= buffer.size()) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(buffer.data() + offset);
    std::string value(text, strnlen(text, buffer.size() - offset));
    const std::size_t first = value.find_first_not_of(' ');
    const std::size_t last = value.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

} // namespace

// On Windows a drive's source is its root folder; the storage driver describes the disk under
// it, asked through the volume opened without access rights, as any user may.
DeviceIdentity deviceIdentityOf(const std::string& source, std::uint64_t) {
    if (source.size() < 2 || source[1] != ':') {
        return {};
    }
    const std::wstring device = L"\\\\.\\" + wide(source.substr(0, 2));
    const HANDLE volume = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) {
        return {};
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<unsigned char> buffer(4096);
    DWORD returned = 0;
    const bool described =
        DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                        static_cast<DWORD>(buffer.size()), &returned, nullptr) &&
        returned >= sizeof(STORAGE_DEVICE_DESCRIPTOR);
    CloseHandle(volume);
    if (!described) {
        return {};
    }
    buffer.resize(returned);
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
    return {descriptorText(buffer, descriptor->VendorIdOffset),
            descriptorText(buffer, descriptor->ProductIdOffset),
            descriptorText(buffer, descriptor->SerialNumberOffset)};
}
