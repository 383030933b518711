// PositionStore::Read and ::Write on 1, 10 and 50 MB files, each beside its floor in the same run:
// a plain read of the file, and a durable replacement of it with the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "generated_ini.h"
#include "profile/file_system.h"
#include "store/position_store.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory holding a generated c5ee.ini of the benchmark's size, as the current directory.
class Fixture {
public:
    explicit Fixture(std::size_t megabytes)
        : dir_(fs::temp_directory_path() / ("morvane-bench-" + std::to_string(::getpid()))),
          previous_(fs::current_path()) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
        morvane::bench::WriteGeneratedIni("c5ee.ini", megabytes << 20);
        // Writeback of the new file must not land in the middle of the measurements.
        ::sync();
    }
    ~Fixture() {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
    fs::path previous_;
};

std::string PlainRead() {
    std::string bytes;
    const int fd = ::open("c5ee.ini", O_RDONLY);
    char chunk[1 << 16];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

void FloorPlainRead(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PlainRead());
}

void StoreRead(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        morvane::ToolboxPosition position;
        benchmark::DoNotOptimize(morvane::PositionStore::Read(position));
    }
}

void FloorDurableReplace(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)));
    const std::string bytes = PlainRead();
    for (auto _ : state) {
        const int fd = ::open("c5ee.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename("c5ee.tmp", "c5ee.ini");
        const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY);
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void StoreWrite(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)));
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(morvane::PositionStore::Write({++value, 20, 300, 400}));
}

}  // namespace

BENCHMARK(FloorPlainRead)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreRead)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDurableReplace)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreWrite)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A fixed threshold keeps glibc from recycling big buffers between iterations: every
    // iteration then pays for fresh memory, as the program's one read and one write do.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
