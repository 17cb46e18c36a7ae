// A fresh directory for one test under the system's temporary directory,
// named PREFIX-XXXXXX so that one left by a killed test shows whose it is.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_files {

// Removed with everything in it at the end; path is empty when the directory
// could not be made.
struct temp_dir {
    std::string path;
    explicit temp_dir(const char* prefix)
    {
        std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(t.data()))
            path = t;
    }
    ~temp_dir()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::string operator/(const char* name) const { return path + "/" + name; }
};

} // namespace test_files
