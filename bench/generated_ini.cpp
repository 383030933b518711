// Generation of IDE-like settings files of a given size.
#include "generated_ini.h"

#include <fstream>
#include <string>

namespace morvane::bench {

void WriteGeneratedIni(const std::filesystem::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (int section = 0; written + 4096 < bytes; ++section) {
        std::string chunk = "[Section" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 64; ++key) {
            chunk += "Key" + std::to_string(key) + "=C:\\CLARION5\\LIBSRC\\value" +
                     std::to_string(key) + "\r\n";
        }
        out << chunk;
        written += chunk.size();
    }
    out << "[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n[Last]\r\nk=v\r\n";
}

}  // namespace morvane::bench
