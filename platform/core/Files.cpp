/*
 * Deletes and copies files named in either path form, and sleeps, each behind a process-wide hook
 * that tests can install. The hooks are function-local statics, created on first use;
 * setDeleteHook and setSleepHook replace them, and an empty function restores the plain behaviour.
 */
#include "platform/core/Files.h"

#include "platform/core/Paths.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

DeleteHook& deleteHook()
{
    static DeleteHook hook;
    return hook;
}

SleepHook& sleepHook()
{
    static SleepHook hook;
    return hook;
}

} // namespace

bool deleteFile(std::string_view path)
{
    const fs::path p = toNativePath(path);
    if (p.empty())
        return false;
    // The hook sees the native path and can veto the delete before the file system is touched.
    if (deleteHook() && !deleteHook()(p))
        return false;
    struct stat st
    {
    };
    // lstat is used rather than stat, so a symbolic link is removed itself and not followed; a
    // directory or a missing file fails.
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(p.c_str()) == 0;
}

bool copyFile(std::string_view from, std::string_view to, bool failIfExists)
{
    const fs::path src = toNativePath(from);
    const fs::path dst = toNativePath(to);
    std::error_code ec;
    if (src.empty() || dst.empty() || !fs::is_regular_file(src, ec))
        return false;
    if (failIfExists && fs::exists(dst, ec))
        return false;
    // The temporary sits beside the target ("x.txt" becomes ".x.txt.copy"), so the final rename
    // stays within one directory.
    fs::path temp = dst;
    temp.replace_filename(std::string(".").append(dst.filename().string()).append(".copy"));
    fs::remove(temp, ec);
    if (!fs::copy_file(src, temp, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::permissions(temp, fs::status(src, ec).permissions(), ec);
    fs::last_write_time(temp, fs::last_write_time(src, ec), ec);
    // A size mismatch, or an error from the size checks, discards the temporary and leaves the
    // target untouched.
    if (fs::file_size(temp, ec) != fs::file_size(src, ec) || ec) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, dst, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void sleepMs(int ms)
{
    if (sleepHook()) {
        sleepHook()(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void setDeleteHook(DeleteHook hook)
{
    deleteHook() = std::move(hook);
}

void setSleepHook(SleepHook hook)
{
    sleepHook() = std::move(hook);
}

} // namespace platform
