#pragma once

#include <cstdint>
#include <optional>
#include <string>

// st_dev of the file system holding path; nullopt when path cannot be reached.
std::optional<std::uint64_t> deviceIdOf(const std::string& path);

// The user's home folder: $HOME, else the password database's entry; empty when neither says.
std::string homeFolder();
