/*
 * Boots a Debian kernel under QEMU to run one shell command, and collects what it left behind. run
 * first calls prepare, which builds the guest once per process. It then makes a RunFolder, writes
 * the command into the folder's exchange share and starts QEMU with that share and the host's
 * root. After QEMU ends or hits the limit, the status, output, console and every other exchange
 * file are read into a GuestRun, and the folder is deleted when run returns.
 */
#include "GuestMachine.h"

#include "testbed/ChildProcess.h"

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* Qemu = "qemu-system-x86_64";
// Fetching the kernel package is about 110 MB.
constexpr auto MakeGuestLimit = 600s;
// How much of the console a failure message shows: its end, where the guest last was.
constexpr std::size_t ConsoleTail = 6000;
// The files through which the guest's init hands over the command and its results.
constexpr const char* CommandFile = "command";
constexpr const char* OutputFile = "output";
constexpr const char* StatusFile = "status";

// A missing or unreadable file gives an empty string, which statusIn takes as no status at all.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.native());
    }
}

// A busybox linked to shared libraries cannot be the guest's init: it has no libraries there.
// Such a program names its loader in a program header of its own kind.
bool isStaticBusybox() {
    const std::string program = readText("/bin/busybox");
    Elf64_Ehdr header{};
    if (program.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, program.data(), sizeof header);
    // Walks the program header table, checking each entry's offset against the file size, so a
    // table that runs past the end counts as not static instead of being read beyond the string.
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry{};
        const std::size_t at = header.e_phoff + i * sizeof entry;
        if (at + sizeof entry > program.size()) {
            return false;
        }
        std::memcpy(&entry, program.data() + at, sizeof entry);
        if (entry.p_type == PT_INTERP) {
            return false;
        }
    }
    return true;
}

// A folder of its own for one run: the share the guest works in, and the console beside it.
class RunFolder {
public:
    RunFolder() {
        fs::create_directories(ORVALIN_VM_RUNS_FOLDER);
        std::string pattern = std::string(ORVALIN_VM_RUNS_FOLDER) + "/run.XXXXXX";
        // mkdtemp replaces the six X's in place and creates the folder, so overlapping runs each
        // get a distinct folder.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder in " ORVALIN_VM_RUNS_FOLDER);
        }
        path_ = pattern;
        fs::create_directory(exchange());
    }
    // Deletes the whole run folder and ignores errors, so a run that throws still leaves nothing
    // behind.
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    fs::path exchange() const { return path_ / "exchange"; }
    fs::path console() const { return path_ / "console"; }
    fs::path qemuLog() const { return path_ / "qemu.log"; }

private:
    fs::path path_;
};

std::vector<std::string> qemuArguments(const RunFolder& folder) {
    const std::string guest = ORVALIN_VM_GUEST_FOLDER;
    // Uses TCG emulation with one CPU and 512 MB; -no-reboot together with panic=-1 makes a kernel
    // panic end QEMU instead of rebooting it. The host's / is shared read-only as hostroot, and
    // the exchange folder is shared writable as exchange.
    return {Qemu,
            "-accel",
            "tcg",
            "-m",
            "512",
            "-smp",
            "1",
            "-nodefaults",
            "-no-user-config",
            "-display",
            "none",
            "-no-reboot",
            "-serial",
            "file:" + folder.console().native(),
            "-kernel",
            guest + "/vmlinuz",
            "-initrd",
            guest + "/initramfs",
            "-append",
            "console=ttyS0 panic=-1 loglevel=4",
            "-virtfs",
            "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,"
            "multidevs=remap",
            "-virtfs",
            "local,path=" + folder.exchange().native() + ",mount_tag=exchange,security_model=none"};
}

std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).native()] = readText(entry.path());
        }
    }
    // Only the three handover files at the top level are dropped, because keys are relative paths;
    // files with those names in subfolders stay.
    for (const char* own : {CommandFile, OutputFile, StatusFile}) {
        files.erase(own);
    }
    return files;
}

std::optional<int> statusIn(const fs::path& file) {
    const std::string text = readText(file);
    if (text.empty()) {
        return std::nullopt;
    }
    // std::stoi skips leading whitespace and stops at the first non-digit, so a status file
    // holding 3 and a newline gives 3; text that starts with no number throws.
    return std::stoi(text);
}

} // namespace

std::string GuestRun::file(const std::string& name) const {
    const auto found = files.find(name);
    return found == files.end() ? std::string() : found->second;
}

std::string GuestRun::describe() const {
    std::string text = "exit status: ";
    text += exitStatus ? std::to_string(*exitStatus) : std::string("none");
    if (timedOut) {
        text += " (killed at its time limit)";
    }
    text += "\n--- the command printed:\n" + output;
    text += "\n--- the guest's console";
    // Only the last ConsoleTail characters are kept: a 10000-character console shows from
    // character 4000 on.
    if (console.size() > ConsoleTail) {
        text += " (its end)";
    }
    text += ":\n";
    text += console.size() > ConsoleTail ? console.substr(console.size() - ConsoleTail) : console;
    return text;
}

void GuestMachine::prepare() {
    // The function-local statics make the build happen once per process. The lock is held for the
    // whole build, so concurrent callers wait instead of building twice, and a failed build leaves
    // made false so the next call tries again.
    static std::mutex mutex;
    static bool made = false;
    const std::lock_guard lock(mutex);
    if (made) {
        return;
    }
    const ToolResult result =
        runTool({"bash", ORVALIN_VM_MAKE_GUEST, ORVALIN_VM_GUEST_FOLDER},
                std::chrono::duration_cast<std::chrono::milliseconds>(MakeGuestLimit));
    if (result.exitCode != 0) {
        throw std::runtime_error("cannot make the guest:\n" + result.output);
    }
    made = true;
}

std::string GuestMachine::unavailableReason() {
    // The checks run in order and the first missing piece is reported; an empty string means
    // everything was found.
    if (!toolExists(Qemu)) {
        return std::string(Qemu) + " not found: the VM tests need Debian's qemu-system-x86";
    }
    for (const char* tool : {"apt-get", "dpkg-deb", "busybox"}) {
        if (!toolExists(tool)) {
            return std::string(tool) + " not found: the VM tests fetch a Debian kernel with "
                                       "apt-get and build their guest with busybox-static";
        }
    }
    if (!isStaticBusybox()) {
        return "/bin/busybox is linked to shared libraries: the VM tests need busybox-static";
    }
    return {};
}

GuestRun GuestMachine::run(const std::string& command, std::chrono::seconds limit) {
    prepare();
    const RunFolder folder;
    writeText(folder.exchange() / CommandFile, command);
    GuestRun run;
    {
        // The braces end the ChildProcess before any result is read.
        ChildProcess qemu(qemuArguments(folder), folder.qemuLog().native());
        run.timedOut =
            !qemu.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    }
    // A guest killed at its limit, or one that never wrote a status, gives nullopt here.
    run.exitStatus = statusIn(folder.exchange() / StatusFile);
    run.output = readText(folder.exchange() / OutputFile);
    // QEMU's own log comes first, then the guest's serial console.
    run.console = readText(folder.qemuLog()) + readText(folder.console());
    run.files = filesIn(folder.exchange());
    return run;
}
