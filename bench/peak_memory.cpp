// Peak memory of a whole save on a generated file (PositionStore::Read, then ::Write), against its
// size: morvane_peak_memory MEGABYTES [CRLF|LF|CR|UTF-16].
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "generated_ini.h"
#include "store/position_store.h"

namespace {

using morvane::bench::Form;

long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Form FormNamed(std::string_view name) {
    for (Form form : {Form::Crlf, Form::Lf, Form::Cr, Form::Utf16}) {
        if (morvane::bench::FormName(form) == name) return form;
    }
    return Form::Crlf;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const Form form = FormNamed(argc > 2 ? argv[2] : "CRLF");
    const fs::path dir = fs::temp_directory_path() / ("morvane-peak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    morvane::bench::WriteGeneratedIni("c5ee.ini", megabytes << 20, form);
    const double fileKilobytes = static_cast<double>(fs::file_size("c5ee.ini")) / 1024.0;

    const long before = PeakKilobytes();
    morvane::ToolboxPosition position;
    morvane::PositionStore::Read(position);
    const long afterRead = PeakKilobytes();
    const bool written = static_cast<bool>(morvane::PositionStore::Write({1, 2, 3, 4}));
    const long afterWrite = PeakKilobytes();
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);

    std::printf(
        "%s file of %zu MB: peak memory above the start %.2fx the file's size after Read, %.2fx "
        "after Write%s\n",
        std::string(morvane::bench::FormName(form)).c_str(), megabytes,
        static_cast<double>(afterRead - before) / fileKilobytes,
        static_cast<double>(afterWrite - before) / fileKilobytes, written ? "" : " (write failed)");
    return written ? 0 : 1;
}
