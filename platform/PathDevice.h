#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The folder that holds the operating system: "/" on POSIX, the Windows folder on Windows.
std::string systemFolder();

// The identity of the file system holding path (st_dev; on Windows the volume serial number);
// nullopt when path cannot be reached.
std::optional<std::uint64_t> deviceIdOf(const std::string& path);

// The user's home folder: $HOME, else the password database's entry; empty when neither says.
std::string homeFolder();
