// The two ways of saving c5ee.ini on files of 4 KB to 200 MB with [Fieldbox] near the end, each
// beside its floor in the same run: replacement (map the file, write a temporary file from the
// mapping in the store's chunk size, flush, rename, flush the directory) and update in place (map
// the file, find the section from the start, write and flush the journal of the tail, write and
// flush the tail); and the flush of one small write, which all of them pay several times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "generated_ini.h"
#include "store/position_store.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 1 << 16;  // as the store writes

// A scratch directory holding a generated c5ee.ini, as the current directory; a second hard link
// makes every save take the way in place.
class Fixture {
public:
    Fixture(std::size_t bytes, bool inPlace)
        : dir_(fs::temp_directory_path() / ("morvane-ways-" + std::to_string(::getpid()))),
          previous_(fs::current_path()) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        morvane::bench::WriteGeneratedIni("c5ee.ini", bytes);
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

// The file mapped read-only, its page tables filled at once, as the store maps it.
class Mapping {
public:
    explicit Mapping(const char* name) : fd_(::open(name, O_RDONLY)) {
        struct stat st {};
        ::fstat(fd_, &st);
        size_ = static_cast<std::size_t>(st.st_size);
        base_ = static_cast<const char*>(
            ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0));
    }
    ~Mapping() {
        ::munmap(const_cast<char*>(base_), size_);
        ::close(fd_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    std::string_view view() const { return {base_, size_}; }

private:
    int fd_;
    std::size_t size_ = 0;
    const char* base_ = nullptr;
};

// Where the first [Fieldbox] header starts, looked for from the file's start as a reader that
// must take the first one does: a '[' at a line's start, the name without regard to case.
std::size_t FirstSection(std::string_view text) {
    constexpr std::string_view kName = "Fieldbox]";
    for (std::size_t at = text.find('['); at != std::string_view::npos;
         at = text.find('[', at + 1)) {
        const bool lineStart = at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
        if (lineStart && text.size() - at > kName.size() &&
            ::strncasecmp(text.data() + at + 1, kName.data(), kName.size()) == 0)
            return at;
    }
    return text.size();
}

void FlushDirectory() {
    const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY);
    ::fsync(dirFd);
    ::close(dirFd);
}

void FloorReplace(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state) {
        {
            const Mapping map("c5ee.ini");
            const int fd = ::open("c5ee.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            for (std::string_view left = map.view(); !left.empty();) {
                const ssize_t n = ::write(fd, left.data(), std::min(kChunk, left.size()));
                if (n <= 0) break;
                left.remove_prefix(static_cast<std::size_t>(n));
            }
            ::fsync(fd);
            ::close(fd);
        }
        ::rename("c5ee.tmp", "c5ee.ini");
        FlushDirectory();
    }
}

void FloorInPlace(benchmark::State& state) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        const Mapping map("c5ee.ini");
        const std::size_t offset = FirstSection(map.view());
        const std::string_view tail = map.view().substr(offset);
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

// One small write flushed: the unit of every durable step on this machine's disk.
void Flush(benchmark::State& state) {
    Fixture fixture(4 << 10, false);
    const int fd = ::open("c5ee.ini", O_WRONLY);
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pwrite(fd, "[", 1, 0));
        ::fsync(fd);
    }
    ::close(fd);
}

void Save(benchmark::State& state, bool inPlace) {
    Fixture fixture(static_cast<std::size_t>(state.range(0)), inPlace);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(morvane::PositionStore::Write({++value, 20, 300, 400}));
}

void SaveReplace(benchmark::State& state) { Save(state, false); }
void SaveInPlace(benchmark::State& state) { Save(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (const long bytes : {4L << 10, 64L << 10, 1L << 20, 10L << 20, 50L << 20, 200L << 20})
        b->Arg(bytes);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(FloorReplace)->Apply(Sizes);
BENCHMARK(SaveReplace)->Apply(Sizes);
BENCHMARK(FloorInPlace)->Apply(Sizes);
BENCHMARK(SaveInPlace)->Apply(Sizes);
BENCHMARK(Flush)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
