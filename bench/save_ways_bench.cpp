// The two ways of saving c5ee.ini on 1, 10 and 50 MB files with [Fieldbox] near the end, each
// beside its floor in the same run: replacement (read the file, write a temporary file, flush,
// rename, flush the directory) and update in place (read the file, write and flush the journal
// of the tail, write and flush the tail).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "generated_ini.h"
#include "store/position_store.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory holding a generated c5ee.ini, as the current directory; a second hard link
// makes every save take the way in place.
class Fixture {
public:
    Fixture(std::size_t megabytes, bool inPlace)
        : dir_(fs::temp_directory_path() / ("morvane-ways-" + std::to_string(::getpid()))),
          previous_(fs::current_path()) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        morvane::bench::WriteGeneratedIni("c5ee.ini", megabytes << 20);
        if (inPlace) fs::create_hard_link("c5ee.ini", "link.ini");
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

std::string PlainRead(const char* name) {
    const int fd = ::open(name, O_RDONLY);
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), 0));
    ::close(fd);
    return bytes;
}

void FlushDirectory() {
    const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(dirFd);
    ::close(dirFd);
}

void FloorReplace(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state) {
        const std::string bytes = PlainRead("c5ee.ini");
        const int fd = ::open("c5ee.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename("c5ee.tmp", "c5ee.ini");
        FlushDirectory();
    }
}

void FloorInPlace(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        const std::string bytes = PlainRead("c5ee.ini");
        const std::size_t offset = bytes.rfind("[Fieldbox]");
        const std::string_view tail = std::string_view(bytes).substr(offset);
        const int journal = ::open(".c5ee.ini.journal", O_WRONLY | O_CREAT | O_EXCL, 0600);
        benchmark::DoNotOptimize(::write(journal, tail.data(), tail.size()));
        ::fsync(journal);
        ::close(journal);
        FlushDirectory();
        const int fd = ::open("c5ee.ini", O_WRONLY);
        benchmark::DoNotOptimize(
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(offset)));
        ::fsync(fd);
        ::close(fd);
        ::unlink(".c5ee.ini.journal");
    }
}

void Save(benchmark::State& state, bool inPlace) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), inPlace);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(morvane::PositionStore::Write({++value, 20, 300, 400}));
}

void SaveReplace(benchmark::State& state) { Save(state, false); }
void SaveInPlace(benchmark::State& state) { Save(state, true); }

}  // namespace

BENCHMARK(FloorReplace)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveReplace)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorInPlace)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveInPlace)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
