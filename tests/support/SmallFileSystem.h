#pragma once
// A tmpfs of a few megabytes mounted for one test, to see what the program
// does on a nearly full file system. Mounting needs root: a test that cannot
// mount it fails loudly (the constructor throws), it never skips.
#include "Platform.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// A small file system of its own for the data folder, as full as asked.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& mountPoint) : mountPoint_(mountPoint)
    {
        std::filesystem::create_directories(mountPoint_);
        const std::string command = "mount -t tmpfs -o size=8m,mode=1777 tmpfs '" + mountPoint_ + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot mount a small tmpfs (the test needs root): " + command);
    }
    ~SmallFileSystem() { [[maybe_unused]] int rc = std::system(("umount -l '" + mountPoint_ + "'").c_str()); }
    // Leaves about `bytes` free, with a file outside the data folder.
    void leaveFree(std::uint64_t bytes) const
    {
        const auto space = qm::platform::freeSpace(mountPoint_);
        if (!space || *space < bytes)
            throw std::runtime_error("the small file system is already too full");
        std::ofstream filler(mountPoint_ + "/relleno", std::ios::binary);
        const std::string block(4096, 'x');
        for (std::uint64_t written = 0; written + bytes < *space; written += block.size())
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

private:
    std::string mountPoint_;
};

} // namespace testsupport
