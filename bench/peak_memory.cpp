// Peak memory of a whole save on a generated file (PositionStore::Read, then ::Write), against its
// size: morvane_peak_memory MEGABYTES [CRLF|LF|CR|UTF-16] [in-place|in-place-at-start], the last
// two with a second hard link, so that the save takes the way in place, and the last with a
// [Fieldbox] at the start, so that nearly the whole file is rewritten.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// `to` as a [Fieldbox] and then `from`, copied a megabyte at a time so that the copy does not
// raise the peak that the save is measured against.
void PrependFieldbox(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    std::FILE* out = std::fopen(to, "wb");
    std::fputs("[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n", out);
    std::vector<char> buffer(1 << 20);
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in)) {
        std::fwrite(buffer.data(), 1, n, out);
    }
    std::fclose(in);
    std::fclose(out);
    std::remove(from);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const Form form = FormNamed(argc > 2 ? argv[2] : "CRLF");
    const std::string_view way = argc > 3 ? argv[3] : "";
    const bool inPlace = way.starts_with("in-place");
    const fs::path dir = fs::temp_directory_path() / ("morvane-peak-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    if (way == "in-place-at-start") {
        morvane::bench::WriteGeneratedIni("body.ini", megabytes << 20, form);
        PrependFieldbox("body.ini", "c5ee.ini");
    } else {
        morvane::bench::WriteGeneratedIni("c5ee.ini", megabytes << 20, form);
    }
    if (inPlace) fs::create_hard_link("c5ee.ini", "link.ini");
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
        "%s file of %zu MB%s: peak memory above the start %.2fx the file's size after Read, %.2fx "
        "after Write%s\n",
        std::string(morvane::bench::FormName(form)).c_str(), megabytes,
        inPlace ? (way == "in-place" ? " in place" : " in place from its start") : "",
        static_cast<double>(afterRead - before) / fileKilobytes,
        static_cast<double>(afterWrite - before) / fileKilobytes, written ? "" : " (write failed)");
    return written ? 0 : 1;
}
