// guest_file_map FILE: prints where FILE lies on its device, one stretch a line, as
// "<offset in file> <offset on device> <length>" in bytes. It asks block by block (FIBMAP), which
// every file system with a block map answers, vfat and exfat among them; they give no FIEMAP.
// Needs root.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Stretch {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
};

void print(const Stretch& stretch) {
    if (stretch.length > 0) {
        std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(stretch.logical),
                    static_cast<unsigned long long>(stretch.physical),
                    static_cast<unsigned long long>(stretch.length));
    }
}

int fail(const char* what) {
    std::fprintf(stderr, "guest_file_map: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: guest_file_map FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat file {};
    int blockBytes = 0;
    if (fd < 0 || ::fstat(fd, &file) != 0 || ::ioctl(fd, FIGETBSZ, &blockBytes) != 0) {
        return fail(argv[1]);
    }
    const auto size = static_cast<std::uint64_t>(blockBytes);
    const auto blocks = (static_cast<std::uint64_t>(file.st_size) + size - 1) / size;
    Stretch stretch;
    for (std::uint64_t block = 0; block < blocks; ++block) {
        int mapped = static_cast<int>(block);
        if (::ioctl(fd, FIBMAP, &mapped) != 0) {
            return fail("FIBMAP");
        }
        const std::uint64_t physical = static_cast<std::uint64_t>(mapped) * size;
        if (mapped != 0 && stretch.length > 0 && physical == stretch.physical + stretch.length) {
            stretch.length += size;
            continue;
        }
        print(stretch);
        stretch = mapped == 0 ? Stretch{} : Stretch{block * size, physical, size};
    }
    print(stretch);
    ::close(fd);
    return 0;
}
