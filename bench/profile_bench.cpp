// The store and the settings manager on generated files, each beside its floors in the same run:
// one read() of the file into a buffer of its size, the durable replacement that a save must do,
// and a copy of the file that never leaves the kernel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings_manager.h"
#include "generated_ini.h"
#include "store/position_store.h"

namespace {

namespace fs = std::filesystem;
using morvane::bench::Form;

constexpr std::size_t kChunk = 1 << 16;  // as the store writes

struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// One read() into uninitialised memory of the file's size (a loop only for a short read).
Bytes SizedRead(const char* name) {
    const int fd = ::open(name, O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    Bytes bytes{std::unique_ptr<char[]>(new char[static_cast<std::size_t>(st.st_size)]),
                static_cast<std::size_t>(st.st_size)};
    for (std::size_t done = 0; done < bytes.size;) {
        const ssize_t n = ::read(fd, bytes.data.get() + done, bytes.size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

void FlushDirectory() {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

// Read the file, write a temporary file in the store's chunk size, flush, rename, flush the dir.
void DurableReplace(const char* name) {
    const Bytes bytes = SizedRead(name);
    const int fd = ::open("replace.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < bytes.size;) {
        const ssize_t n = ::write(fd, bytes.data.get() + done, std::min(kChunk, bytes.size - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    ::rename("replace.tmp", name);
    FlushDirectory();
}

// The same replacement with the bytes copied inside the kernel: a bound for any approach.
void KernelCopyReplace(const char* name) {
    const int in = ::open(name, O_RDONLY);
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open("replace.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (auto left = static_cast<std::size_t>(st.st_size); left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
        if (n <= 0) break;
        left -= static_cast<std::size_t>(n);
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    ::rename("replace.tmp", name);
    FlushDirectory();
}

// A scratch directory per file, removed at exit.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("morvane-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(root_);
    }
    ~Scratch() { fs::remove_all(root_); }
    fs::path Directory(const std::string& name) const {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

private:
    fs::path root_;
};

template <typename Body>
void Register(const std::string& name, const fs::path& dir, int repetitions, Body body) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [dir, body](benchmark::State& state) {
                                     fs::current_path(dir);
                                     ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
                                     for (auto _ : state) body();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.3)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

void RegisterIdeFile(const Scratch& scratch, Form form, std::size_t megabytes) {
    const std::string tag =
        std::string(morvane::bench::FormName(form)) + "/" + std::to_string(megabytes);
    const fs::path dir = scratch.Directory(tag);
    morvane::bench::WriteGeneratedIni(dir / "c5ee.ini", megabytes << 20, form);
    const int repetitions = megabytes >= 200 ? 3 : 5;
    Register("FloorRead/" + tag, dir, repetitions,
             [] { benchmark::DoNotOptimize(SizedRead("c5ee.ini")); });
    Register("StoreRead/" + tag, dir, repetitions, [] {
        morvane::ToolboxPosition position;
        benchmark::DoNotOptimize(morvane::PositionStore::Read(position));
    });
    Register("FloorDurable/" + tag, dir, repetitions, [] { DurableReplace("c5ee.ini"); });
    Register("FloorKernelCopy/" + tag, dir, repetitions, [] { KernelCopyReplace("c5ee.ini"); });
    auto value = std::make_shared<int>(0);
    Register("StoreWrite/" + tag, dir, repetitions, [value] {
        benchmark::DoNotOptimize(morvane::PositionStore::Write({++*value, 20, 300, 400}));
    });
}

void RegisterOwnSettings(const Scratch& scratch) {
    const fs::path dir = scratch.Directory("own");
    morvane::bench::WriteGeneratedOwnSettings(dir / "morvane.INI", 10000, 1000000);
    Register("FloorRead/own", dir, 5, [] { benchmark::DoNotOptimize(SizedRead("morvane.INI")); });
    Register("FloorDurable/own", dir, 5, [] { DurableReplace("morvane.INI"); });
    Register("SettingsLoadStore/own", dir, 5, [] {
        morvane::SettingsManager manager;
        manager.Open("morvane.INI");
        benchmark::DoNotOptimize(manager.Close());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold keeps glibc from recycling big buffers between iterations: every
    // iteration then pays for fresh memory, as the program's one read and one write do.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    const fs::path start = fs::current_path();
    {
        const Scratch scratch;
        for (Form form : {Form::Crlf, Form::Lf, Form::Cr}) {
            for (std::size_t megabytes : {1, 10, 50, 200})
                RegisterIdeFile(scratch, form, megabytes);
        }
        RegisterIdeFile(scratch, Form::Utf16, 50);
        RegisterOwnSettings(scratch);
        // Writeback of the new files must not land in the middle of the measurements.
        ::sync();
        benchmark::RunSpecifiedBenchmarks();
        fs::current_path(start);
    }
    benchmark::Shutdown();
}
