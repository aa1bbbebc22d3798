#pragma once

#include "platform/core/Paths.h" // fileExists

#include <filesystem>
#include <functional>
#include <string_view>

// File operations as the program uses them on Windows (DeleteFile, CopyFile, Sleep), over
// paths in either form. Deleting and waiting have seams: tests make a file undeletable (CI
// runs as root, where permissions would not stop it) and skip the waits.
namespace platform {

// False when the file could not be deleted (or the seam refused it).
bool deleteFile(std::string_view path);
// Copies contents and modification time; with failIfExists an existing target is a failure.
// The target is written under a temporary name and renamed, so it is never half a copy.
bool copyFile(std::string_view from, std::string_view to, bool failIfExists);
void sleepMs(int ms);

// Called before each delete; returning false makes it fail with the file left in place.
using DeleteHook = std::function<bool(const std::filesystem::path& nativePath)>;
void setDeleteHook(DeleteHook hook);
using SleepHook = std::function<void(int ms)>;
void setSleepHook(SleepHook hook);

} // namespace platform
