// The store and the settings manager on generated files, each beside its floors in the same run:
// reads of the file (into fresh memory, into reused memory, and through a mapping passed over once),
// the durable replacement that a save must do, and a copy of the file that never leaves the kernel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

std::size_t FileSize(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return static_cast<std::size_t>(st.st_size);
}

// read() until the buffer is full or the file ends.
void ReadInto(int fd, char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// One read() into uninitialised memory of the file's size: every page is a fresh one.
std::unique_ptr<char[]> FreshRead(const char* name) {
    const int fd = ::open(name, O_RDONLY);
    const std::size_t size = FileSize(fd);
    std::unique_ptr<char[]> bytes(new char[size]);
    ReadInto(fd, bytes.get(), size);
    ::close(fd);
    return bytes;
}

// One read() into memory that earlier iterations have already touched.
void ReusedRead(const char* name, std::vector<char>& buffer) {
    const int fd = ::open(name, O_RDONLY);
    const std::size_t size = FileSize(fd);
    if (buffer.size() < size) buffer.resize(size);
    ReadInto(fd, buffer.data(), size);
    ::close(fd);
}

// The file mapped as the store maps it, its page tables filled at once.
class Mapping {
public:
    explicit Mapping(const char* name) : fd_(::open(name, O_RDONLY)), size_(FileSize(fd_)) {
        if (size_ > 0) {
            base_ = static_cast<const char*>(
                ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0));
        }
    }
    ~Mapping() {
        if (size_ > 0) ::munmap(const_cast<char*>(base_), size_);
        ::close(fd_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const char* data() const { return base_; }
    std::size_t size() const { return size_; }

private:
    int fd_;
    std::size_t size_;
    const char* base_ = nullptr;
};

// The least that any reader of the text must do: have its bytes and look at each of them once,
// here eight at a time, as the store's scanner looks at them, folding them into one word.
std::uint64_t MappedRead(const char* name) {
    const Mapping map(name);
    std::uint64_t folded = 0;
    std::size_t at = 0;
    for (; at + 8 <= map.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, map.data() + at, 8);
        folded ^= word;
    }
    for (; at < map.size(); ++at) folded ^= static_cast<unsigned char>(map.data()[at]);
    return folded;
}

void FlushDirectory() {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

void FlushAndRename(int out, const char* name) {
    ::fsync(out);
    ::close(out);
    ::rename("replace.tmp", name);
    FlushDirectory();
}

// Map the file, write a temporary file from the mapping in the store's chunk size, flush it,
// rename it over the file, flush the directory.
void DurableReplace(const char* name) {
    const Mapping map(name);
    const int out = ::open("replace.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < map.size();) {
        const ssize_t n = ::write(out, map.data() + done, std::min(kChunk, map.size() - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    FlushAndRename(out, name);
}

// The same replacement with the bytes copied inside the kernel: a bound for any approach.
void KernelCopyReplace(const char* name) {
    const int in = ::open(name, O_RDONLY);
    const int out = ::open("replace.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t left = FileSize(in); left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
        if (n <= 0) break;
        left -= static_cast<std::size_t>(n);
    }
    ::close(in);
    FlushAndRename(out, name);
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
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.3)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

struct SizeCase {
    const char* label;
    std::size_t bytes;
};

void RegisterIdeFile(const Scratch& scratch, Form form, SizeCase size) {
    const std::string tag = std::string(morvane::bench::FormName(form)) + "/" + size.label;
    const fs::path dir = scratch.Directory(tag);
    morvane::bench::WriteGeneratedIni(dir / "c5ee.ini", size.bytes, form);
    const int repetitions = size.bytes >= (std::size_t{200} << 20) ? 3 : 5;
    Register("FloorRead/" + tag, dir, repetitions,
             [] { benchmark::DoNotOptimize(FreshRead("c5ee.ini")); });
    auto buffer = std::make_shared<std::vector<char>>();
    Register("FloorReusedRead/" + tag, dir, repetitions, [buffer] {
        ReusedRead("c5ee.ini", *buffer);
        benchmark::DoNotOptimize(buffer->data());
    });
    Register("FloorMappedRead/" + tag, dir, repetitions,
             [] { benchmark::DoNotOptimize(MappedRead("c5ee.ini")); });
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
    Register("FloorMappedRead/own", dir, 5,
             [] { benchmark::DoNotOptimize(MappedRead("morvane.INI")); });
    Register("FloorDurable/own", dir, 5, [] { DurableReplace("morvane.INI"); });
    Register("SettingsLoadStore/own", dir, 5, [] {
        morvane::SettingsManager manager;
        manager.Open("morvane.INI");
        benchmark::DoNotOptimize(manager.Close());
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold keeps glibc from recycling big buffers between iterations: the store, and
    // the floor that reads into fresh memory, then pay for it every time, as the program's one
    // read does.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    const fs::path start = fs::current_path();
    {
        const Scratch scratch;
        const SizeCase sizes[] = {{"4K", 4 << 10},   {"64K", 64 << 10}, {"1M", 1 << 20},
                                  {"10M", 10 << 20}, {"50M", 50 << 20}, {"200M", 200 << 20}};
        for (Form form : {Form::Crlf, Form::Lf, Form::Cr}) {
            for (const SizeCase& size : sizes) RegisterIdeFile(scratch, form, size);
        }
        RegisterIdeFile(scratch, Form::Utf16, {"50M", 50 << 20});
        RegisterOwnSettings(scratch);
        // Writeback of the new files must not land in the middle of the measurements.
        ::sync();
        benchmark::RunSpecifiedBenchmarks();
        fs::current_path(start);
    }
    benchmark::Shutdown();
}
